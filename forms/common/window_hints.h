#pragma once
// What the window manager is told beyond Qt's window flags.

#include <QIcon>

class QWidget;

namespace quenrith {

// An icon with no images, for a window that shows none: without it the
// window takes the program's icon.
QIcon noIcon();

// A title bar with the caption only (no system menu, no icon, no buttons)
// over a sizing border. Qt's flags say so on every platform; on X11 the
// Motif hints then name only moving and resizing, among the functions and
// the decorations both, since Qt leaves the functions open when no button
// is asked for.
void setCaptionOnlyTitleBar(QWidget *window);

// On X11, a dialog of the program's own windows as a whole (transient for
// their group): the window manager keeps it with them, and does not give it
// an icon of its own where it has none. Openbox writes its default icon
// onto any window that has neither an icon nor a window it belongs to.
// Elsewhere nothing changes.
void setProgramDialog(QWidget *window);

} // namespace quenrith
