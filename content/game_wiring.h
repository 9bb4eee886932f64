#pragma once
// Connects the layers of the game where a lower one calls a higher one: the game state's
// refreshes, selection and fish spawning, and the interface's view of the signed-in player.
// Every scene builder calls this before it wakes a game scene (so do tests that build one).

namespace aq {

void WireGameHooks();

} // namespace aq
