#pragma once
// The headless run: the game starts as a player's would (menu, loading scene, game scene,
// location through the scene loader), resumes the saved progress of the data folder, buys a
// few objects when the game is new, prints the resource bar at every income tick and saves
// at quit.
#include "app/run_start.h"

#include <iosfwd>

namespace aq {

struct DemoOptions {
    RunSettings run;
    float seconds = 60.f;
};

// Returns the process exit code.
int RunHeadlessDemo(const DemoOptions& options, std::ostream& out);

} // namespace aq
