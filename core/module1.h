#pragma once
// The two values the program's windows share: which tip is on screen and the
// working directory the main window started in. The main window owns the one
// object; the options window and the context menu move the tip through the
// main window, and the start-at-login registration is given the directory.

#include <QString>

namespace quenrith {

struct Module1 {
    // 1-based position of the tip on screen; 0 until the first tip is chosen.
    qint32 CurrentIndex = 0;
    // The working directory as it was when the main window loaded, in native
    // separators (no trailing separator except for a root).
    QString StartDir;
};

} // namespace quenrith
