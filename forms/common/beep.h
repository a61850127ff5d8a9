#pragma once
// The program's one sound: the bell a modal window rings when another
// window of the program is used while it is open. Tests count the rings
// instead of hearing them.

namespace quenrith {

void beep();

// Rings since the program started or since the last reset.
int beepCount();
void resetBeepCount();

} // namespace quenrith
