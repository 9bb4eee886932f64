#pragma once
// The automation driver's `state` member "tutorial", for every game a driver plays (headless
// and windowed answer the same).
#include <string>
#include <vector>

namespace aq {

class Engine;

// Its step, whether it is finished, the path of the button it waits for (or null), and what
// the overlay shows: while showing, the spotlight [x,y,w,h], the hint and whether a press on
// the dark area moves on. Nothing when the game has neither a tutorial nor an overlay.
void TutorialStateMembers(Engine& engine, std::vector<std::string>& members);

} // namespace aq
