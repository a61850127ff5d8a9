#pragma once
// What a later start of the program does to the windows of the copy that
// runs already: the guard in app/ only passes its request on.

#include <QString>

namespace quenrith {

// Brings the program's main window forward (or, before it exists, the
// splash); with neither (only the help left, say), opens the main window.
void bringProgramForward();
// Shows the collection a later start named, then brings the main window
// forward; before the main window is loaded, the collection is the one it
// will read.
void showCollectionFromLaterStart(const QString &path);

} // namespace quenrith
