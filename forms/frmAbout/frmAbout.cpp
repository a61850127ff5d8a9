#include "forms/frmAbout/frmAbout.h"

#include "forms/common/control_factory.h"

#include "forms/common/artwork.h"
#include "forms/common/modal_guard.h"
#include "forms/common/twip_layout.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

namespace quenrith {

namespace {

// One stroke of the etched separator: a filled strip of one colour.
QWidget *makeLine(QWidget *parent, const char *name)
{
    auto *line = new QWidget(parent);
    line->setObjectName(QLatin1StringView(name));
    line->setAutoFillBackground(true);
    return line;
}

void setLineColour(QWidget *line, const QColor &colour)
{
    QPalette pal;
    pal.setColor(QPalette::Window, colour);
    line->setPalette(pal);
}

} // namespace

frmAbout::frmAbout(QWidget *parent)
    // A tool window has no task-bar entry; it has no parent, so it is not
    // the main window's and outlives it.
    : Form(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                       | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("About Quenrith!"));
    setWindowIcon(artwork::bookIcon());
    setAutoFillBackground(true);
    new ModalGuard(this);
    buildControls();
    applyFace();
}

frmAbout::~frmAbout() = default;

void frmAbout::applyFace()
{
    // On a light desktop: the light grey face under black text the window
    // has always had. On a dark one, the desktop's own face and text, as
    // the button has: a light window would glare on the dark desktop.
    const QPalette desktop = QApplication::palette(this);
    const bool dark =
        desktop.color(QPalette::Window).lightness() < desktop.color(QPalette::WindowText).lightness();
    QPalette pal;
    if (!dark) {
        pal.setColor(QPalette::Window, QColor(240, 240, 240));
        pal.setColor(QPalette::WindowText, Qt::black);
    }
    setPalette(pal); // with no colour set, everything follows the desktop
    // The etched separator: a dark stroke over a light one, in the face's
    // own shades when the face is dark.
    setLineColour(m_ui.Line1_1, dark ? desktop.color(QPalette::Dark) : QColor(128, 128, 128));
    setLineColour(m_ui.Line1_0, dark ? desktop.color(QPalette::Light) : QColor(Qt::white));
}

void frmAbout::showEvent(QShowEvent *event)
{
    Form::showEvent(event);
    // Windows shows a tool window without activating it, which would leave
    // Enter and Esc with the main window; the about window takes the focus
    // as soon as it is on screen.
    QMetaObject::invokeMethod(this, &QWidget::activateWindow, Qt::QueuedConnection);
}

QString frmAbout::webAddress()
{
    return QStringLiteral("quenrith.example.org");
}

QString frmAbout::descriptionText()
{
    return QStringLiteral("Assalamu Alaikum,  I hope that this little program will benefit you.  "
                          "Please check for updated version at ")
           + webAddress();
}

QString frmAbout::disclaimerText()
{
    return QStringLiteral("Written by the Quenrith team. Contact: team@quenrith.example.org");
}

void frmAbout::buildControls()
{
    Controls &c = m_ui;
    TwipLayout layout(this);
    layout.setClientSize(5730, 3225);

    c.Label1 = makeLabel(this, "Label1", QStringLiteral("Bismillah Rahman Rahim"));
    layout.place(c.Label1, 90, 90, 1875, 255);
    c.lblTitle = makeLabel(this, "lblTitle", QStringLiteral("Quenrith"));
    layout.place(c.lblTitle, 2235, 390, 1410, 240);
    c.lblVersion = makeLabel(this, "lblVersion", QStringLiteral("Version  1.0"));
    layout.place(c.lblVersion, 2430, 675, 1065, 225);

    c.picIcon = new QLabel(this);
    c.picIcon->setObjectName(QStringLiteral("picIcon"));
    c.picIcon->setAccessibleName(QStringLiteral("Quenrith"));
    layout.place(c.picIcon, 4755, 195, 480, 480);

    c.lblDescription = makeLabel(this, "lblDescription", descriptionText());
    c.lblDescription->setWordWrap(true);
    c.lblDescription->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout.place(c.lblDescription, 960, 1290, 3885, 645);

    c.Line1_0 = makeLine(this, "Line1(0)");
    c.Line1_1 = makeLine(this, "Line1(1)");

    c.cmdOK = makeButton(this, "cmdOK", QStringLiteral("OK"));
    layout.place(c.cmdOK, 4245, 2625, 1260, 345);

    c.lblDisclaimer = makeLabel(this, "lblDisclaimer", disclaimerText());
    c.lblDisclaimer->setWordWrap(true);
    c.lblDisclaimer->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Cut at the window's bottom edge (3225), where the label's last
    // 225 twips would lie outside: its text must fit what is seen.
    layout.place(c.lblDisclaimer, 255, 2625, 3870, 600);

    const double scale = layout.apply();

    // The icon at its own 32 x 32, grown with the window.
    const int icon = int(32 * scale + 0.5);
    c.picIcon->resize(icon, icon);
    c.picIcon->setPixmap(artwork::programIcon().pixmap(QSize(icon, icon), devicePixelRatioF()));

    // The etched separator: a grey line, and a white one two pixels wide
    // one pixel lower. Line widths are pixels, not twips.
    const int y = layout.px(2445);
    c.Line1_1->setGeometry(layout.px(90), y, layout.px(5654) - layout.px(90) + 1, 1);
    c.Line1_0->setGeometry(layout.px(105), y + 1, layout.px(5654) - layout.px(105) + 1, 2);

    const std::initializer_list<QWidget *> noFocus = {c.Label1,         c.lblTitle,      c.lblVersion, c.picIcon,
                                                      c.lblDescription, c.lblDisclaimer, c.Line1_0,    c.Line1_1};
    for (QWidget *w : noFocus)
        w->setFocusPolicy(Qt::NoFocus);
    c.cmdOK->setFocus();

    setDefaultButton(c.cmdOK);
    setCancelButton(c.cmdOK);
    connect(c.cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);

    // The client area at a fixed place from the screen's top left.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QPoint at = screen->geometry().topLeft() + QPoint(layout.px(2340), layout.px(1935));
        setGeometry(QRect(at, size()));
    }
}

void frmAbout::cmdOK_Click()
{
    unload();
}

} // namespace quenrith
