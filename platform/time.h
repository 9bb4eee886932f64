#pragma once
// The game clock. The frame loop advances it by the frame time it is stepped with, so
// tests and the headless runner control time exactly.
namespace aq {

class Time {
public:
    static float deltaTime();         // scaled length of the current frame, seconds
    static float unscaledDeltaTime(); // unscaled
    static float time();              // scaled game time at the start of this frame
    static double timeAsDouble();
    static float unscaledTime();
    static float realtimeSinceStartup(); // headless: the sum of unscaled frame times
    static float timeScale();
    static void setTimeScale(float s);
    static long frameCount();
};

} // namespace aq
