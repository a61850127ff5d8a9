// Build-time tool: draws the program's SVG icon as PNG or ICO.
//   quenrith_render_icon <drawing.svg> <out.png> <size>|<width>x<height>
//   quenrith_render_icon <drawing.svg> <out.ico> <size>...
// A .png gets one size; a .ico gets every size given, in that order.

#include "packaging/render_icon/icon_render.h"

#include <QGuiApplication>
#include <QSaveFile>
#include <QTextStream>

#include <cstdio>

namespace {

int fail(const QString &text)
{
    QTextStream(stderr) << "quenrith_render_icon: " << text << '\n';
    return 1;
}

} // namespace

int main(int argc, char *argv[])
{
    // Drawings with text need fonts, and so a GUI application; no window is
    // shown, so it never needs a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(1);
    if (args.size() < 3)
        return fail(QStringLiteral("usage: quenrith_render_icon <drawing.svg> <out.png|out.ico> <size>..."));
    const QString &svg = args.at(0);
    const QString &outPath = args.at(1);
    const bool ico = outPath.endsWith(QLatin1String(".ico"), Qt::CaseInsensitive);
    if (!ico && !outPath.endsWith(QLatin1String(".png"), Qt::CaseInsensitive))
        return fail(QStringLiteral("%1: the name must end in .png or .ico").arg(outPath));
    if (!ico && args.size() != 3)
        return fail(QStringLiteral("a .png holds exactly one size"));

    QList<QImage> images;
    for (const QString &arg : args.mid(2)) {
        // "48" or, for a .png, "496x225".
        const QStringList sides = arg.split(u'x');
        bool ok = sides.size() == 1 || (sides.size() == 2 && !ico);
        QSize size;
        if (ok)
            size.setWidth(sides.first().toInt(&ok));
        if (ok)
            size.setHeight(sides.last().toInt(&ok));
        if (!ok)
            return fail(QStringLiteral("%1: not a size").arg(arg));
        QString error;
        const QImage image = quenrith::icons::renderSvg(svg, size, &error);
        if (image.isNull())
            return fail(error);
        images.append(image);
    }

    QSaveFile out(outPath);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    QString error;
    if (ico) {
        if (!quenrith::icons::writeIco(&out, images, &error))
            return fail(error);
    } else if (!images.first().save(&out, "png")) {
        return fail(QStringLiteral("%1: cannot write PNG").arg(outPath));
    }
    if (!out.commit())
        return fail(QStringLiteral("%1: %2").arg(outPath, out.errorString()));
    return 0;
}
