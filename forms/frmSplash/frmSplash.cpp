#include "forms/frmSplash/frmSplash.h"

#include "forms/common/artwork.h"
#include "forms/common/control_factory.h"
#include "forms/common/twip_layout.h"
#include "forms/common/window_hints.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPainter>

namespace quenrith {

namespace {

// Drawn straight over the banner.
QLabel *bannerLabel(QWidget *parent, const char *name, const QString &text)
{
    QLabel *label = makeLabel(parent, name, text, Qt::black);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

} // namespace

frmSplash::frmSplash(QWidget *parent) : Form(parent, Qt::Window | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frmSplash"));
    setWindowTitle(QString());
    setWindowIcon(noIcon()); // the banner is all it shows
    setAccessibleName(QStringLiteral("Quenrith is starting"));
    setFocusPolicy(Qt::StrongFocus); // no control takes the focus: keys come here

    TwipLayout layout(this);
    layout.setClientSize(7425, 3375);
    Controls &c = m_ui;
    c.Label1 = bannerLabel(this, "Label1", QStringLiteral("Version 1.0b"));
    layout.place(c.Label1, 3195, 1590, 945, 270);
    c.Label2 = bannerLabel(this, "Label2", QStringLiteral("Now loading..."));
    layout.place(c.Label2, 3165, 2325, 1095, 270);
    c.Label3 = bannerLabel(this, "Label3", webSiteLine());
    layout.place(c.Label3, 60, 3150, 3690, 255);
    c.Label4 = bannerLabel(this, "Label4", creditLine());
    layout.place(c.Label4, 5850, 3135, 1560, 195);
    m_scale = layout.apply();

    centreOnScreen(this);
}

QString frmSplash::webSiteLine()
{
    return QStringLiteral("Updated versions: quenrith.example.org");
}

QString frmSplash::creditLine()
{
    return QStringLiteral("by the Quenrith team");
}

void frmSplash::keyPressEvent(QKeyEvent *event)
{
    // Any key that types a character; Shift or Alt alone does not.
    if (!event->text().isEmpty()) {
        unload();
        return;
    }
    Form::keyPressEvent(event);
}

void frmSplash::paintEvent(QPaintEvent *)
{
    // The banner is one pixel wider than the window and drawn from the top
    // left, so its last column falls outside.
    if (m_banner.isNull() || m_banner.devicePixelRatio() != devicePixelRatioF()) {
        const QSize banner(int(496 * m_scale + 0.5), int(225 * m_scale + 0.5));
        m_banner = artwork::splashBanner(banner, devicePixelRatioF());
    }
    QPainter p(this);
    p.drawPixmap(0, 0, m_banner);
    p.setPen(QColor(64, 64, 64));
    p.drawRect(rect().adjusted(0, 0, -1, -1)); // the single fixed border
}

} // namespace quenrith
