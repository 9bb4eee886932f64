#pragma once
// The game headless under the automation driver: the game's own scenes started as a guest's
// (menu, game scene, location 0 from the save of the data folder), then commands from standard
// input until `quit` or the end of the input.
#include "app/run_start.h"

#include <iosfwd>

namespace aq {

// The settings as given: without a data folder the run plays in a temporary one and keeps
// nothing; the tutorial runs only when asked (so scripts of single features start on the
// plain game).
// Returns the process exit code.
int RunHeadlessAutomation(const RunSettings& settings, std::istream& in, std::ostream& out);

} // namespace aq
