#pragma once
// The standard streams at the start. A launcher may start the program with
// stdin, stdout or stderr closed; the next file or connection opened would
// then take that number, and what is written to the stream would go into
// it: a warning into the X connection (no window, no end on SIGTERM),
// printed tips into an event descriptor.

#include <cstdio>

namespace quenrith {

// Opens each closed standard stream on the null device, read-only: a read
// finds the end, a write still fails as on the closed stream (so --print to
// a closed stdout fails rather than claiming success). First thing in main,
// before anything opens a file. On Windows, where a program with windows
// starts with no console, the streams it was not given go to the console of
// the program that started it, if there is one (a command prompt).
void makeStandardStreamsValid();

// The output and the error output, as made valid above: stdout and stderr,
// except on Windows where they were found on the starter's console.
std::FILE *outputStream();
std::FILE *errorStream();

// Whether what is written to the error output reaches anyone: on Windows
// not when started from Explorer or a shortcut, with no console and no
// redirection; always elsewhere.
bool errorOutputIsSeen();

} // namespace quenrith
