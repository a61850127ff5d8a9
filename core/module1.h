#pragma once
// The two values the whole program shares: which tip is on screen and the
// working directory the main window started in. The main window and the
// options window write CurrentIndex; the start-up registration reads StartDir.

#include <QString>

namespace quenrith::Module1 {

// 1-based position of the tip on screen; 0 until the first tip is chosen.
inline qint32 CurrentIndex = 0;

// The working directory as it was when the main window loaded, in native
// separators (no trailing separator except for a root).
inline QString StartDir;

} // namespace quenrith::Module1
