#pragma once
// The program's own pictures, drawn as SVG so they stay sharp at any scale.

#include <QIcon>
#include <QPixmap>

namespace quenrith::artwork {

QIcon programIcon(); // the light bulb; also the executable's icon
QIcon bookIcon();    // the open book
QIcon helpIcon();    // the help window's icon

// The splash banner rendered at `size` logical pixels for a screen with
// the given device pixel ratio.
QPixmap splashBanner(const QSize &size, qreal devicePixelRatio);

// Loads Qt's image plugins on a worker thread, once. A style that draws a
// frame from one of its own pictures (Fusion's group box does) has every
// plugin loaded and asked about it first; done beforehand, the first paint
// of the main window no longer waits for that.
void loadImagePluginsAside();

} // namespace quenrith::artwork
