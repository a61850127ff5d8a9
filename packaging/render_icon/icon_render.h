#pragma once
// Pictures for the desktop and for Windows, drawn at build time from the
// program's SVG icon: one PNG per size for the hicolor theme, and a .ico
// holding every size for the Windows executable.

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

class QIODevice;

namespace quenrith::icons {

// The drawing at `size` x `size` pixels on a transparent background, or a
// null image (and `error` set) when the file is missing or not valid SVG.
QImage renderSvg(const QString &svgPath, int size, QString *error);
// The same at `size` pixels, stretched to fill it.
QImage renderSvg(const QString &svgPath, const QSize &size, QString *error);

// One .ico holding all `images`, in the given order, each stored as Qt's ico
// writer stores a single image (32-bit with alpha). ICO allows at most 256
// pixels a side and 65535 images; anything else fails with `error` set and
// nothing written.
bool writeIco(QIODevice *out, const QList<QImage> &images, QString *error);

} // namespace quenrith::icons
