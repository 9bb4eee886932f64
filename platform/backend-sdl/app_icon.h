// The game's icon, drawn in code: an orange fish on a round patch of water. The window sets it,
// and the build renders it to the installed PNGs in each size.
#pragma once

#include <cstdint>
#include <vector>

namespace aq {

// n x n RGBA pixels, rows top to bottom, transparent outside the round patch.
std::vector<std::uint8_t> AppIconPixels(int n);

} // namespace aq
