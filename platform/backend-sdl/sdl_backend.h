#pragma once
// The windowed backend: an SDL2 window with an OpenGL 3.3 core context, the 3D scene under
// the widget tree (drawn with Dear ImGui), and SDL input fed to the engine's Input.
//
// The frame loop is the caller's, one call at a time, so a test or a driver can step it:
//
//   while (window->PollEvents()) {      // input for this frame
//       engine.Step(window->FrameTime());
//       window->Draw();                 // draw and present (vsync paces the loop)
//   }
//
// The interface is laid out in portrait layout pixels (Screen's size, origin bottom left);
// the window shows that layout scaled to fit, centred, whatever the window's shape and the
// display's pixel density.
#include "platform/input.h"
#include "platform/math.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace aq {

class Engine;

struct WindowOptions {
    std::string title = "Aquarium";
    int layoutWidth = 720; // a phone's portrait proportions
    int layoutHeight = 1280;
    bool vsync = true;
    // Empty: the system's bold DejaVu Sans (through fontconfig), else fonts-dejavu-core's file.
    std::filesystem::path font;
};

class SdlBackend {
public:
    // Null, with the reason in `error`, when no window can be made (no display, no GL 3.3).
    static std::unique_ptr<SdlBackend> Open(Engine& engine, const WindowOptions& options, std::string* error);
    ~SdlBackend();
    SdlBackend(const SdlBackend&) = delete;
    SdlBackend& operator=(const SdlBackend&) = delete;

    // Takes the window's events and feeds this frame's input; false once the player closed the
    // window (or Close was called).
    bool PollEvents();
    // Seconds since the previous call (the first call: one 60 Hz frame), limited to 0.1 s so a
    // stall does not leap the game forward.
    float FrameTime();
    // Draws the current state and presents it.
    void Draw();
    // Draws the current state and writes it as a PNG; false with the reason on failure.
    bool Screenshot(const std::filesystem::path& png, std::string* error = nullptr);

    // ---- drivers: the mouse as a script moves it, in layout pixels; applied in order by the
    // next PollEvents calls, one event per frame.
    void QueueMouse(Vector2 layoutPoint, bool down);
    // A key pressed and released now, as the keyboard gives it (Esc included).
    void PressKey(KeyCode key);
    void Close() { closing_ = true; }

    // Window pixels per layout pixel, as drawn now.
    float layoutScale() const;

    struct Impl; // opaque: SDL, GL and ImGui stay out of this header

private:
    explicit SdlBackend(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
    bool closing_ = false;
};

} // namespace aq
