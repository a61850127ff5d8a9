#pragma once
// The terminal mode: tips printed to stdout, for a terminal greeting or a
// status bar. It reads the collection the window would read and nothing
// else: no window, no display, no settings read or written.

#include "terminal/command_line.h"

#include <cstdio>
#include <functional>

namespace quenrith {

class TipList;

// The text --print writes for `list`: with `all`, every tip that is not
// blank, one paragraph each with an empty line between; else the tip at the
// 1-based `pick` among those tips. Each paragraph is the saying and its
// attribution line, and ends in "\n". Empty when the list has no such tip.
QString printedTips(const TipList &list, bool all, qint32 pick);

// How many tips of `list` are not blank.
qint32 printableCount(const TipList &list);

// Writes `text` to `stream` (UTF-8; to a Windows console, as text) and
// flushes it; false when the stream would not take it.
bool writeText(std::FILE *stream, const QString &text);

// Runs a terminal mode (print, help or version): writes to `out`, and any
// error to `err` prefixed with the program's name. Returns the exit code, 0
// or 1. `programDir` is where the collection lies by default; `random` gives
// values in [0, 1).
int runInTerminal(const CommandLine &commandLine, const QString &programDir, std::FILE *out, std::FILE *err,
                  const std::function<float()> &random);

} // namespace quenrith
