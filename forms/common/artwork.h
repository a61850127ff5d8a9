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

} // namespace quenrith::artwork
