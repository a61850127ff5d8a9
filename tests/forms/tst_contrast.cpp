// Every text of every window against what is really drawn behind it, under
// each look a desktop may give it: Fusion with a light and with a dark
// palette, and the Adwaita-Dark style (adwaita-qt6) with its own palette.
// The WCAG contrast ratio of the text's own pixels to the same pixels drawn
// without the text must reach 4.5.
// Run with QT_QPA_PLATFORMTHEME=gtk3 and a dark GTK theme (an X display is
// needed), the rows are the same windows under that theme's palette, as the
// program gets it at start; tests/forms/gtk_dark.sh runs it so.
// With QUENRITH_SCREENSHOT_DIR set, each window is also saved there as
// main-dark.png, options-light.png, about-adwaita-dark.png and so on.

#include "forms/Form1/Form1.h"
#include "forms/common/focus_ring.h"
#include "forms/frmAbout/frmAbout.h"
#include "forms/frmSplash/frmSplash.h"
#include "forms/frmTip/frmTip.h"
#include "forms/options/options.h"
#include "tests/common/window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QLibraryInfo>
#include <QStyle>
#include <QStyleFactory>
#include <QtTest/QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace quenrith;

namespace {

double luminance(QRgb c)
{
    auto channel = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QPalette darkPalette()
{
    QPalette p;
    p.setColor(QPalette::Window, QColor(45, 45, 48));
    p.setColor(QPalette::WindowText, QColor(220, 220, 220));
    p.setColor(QPalette::Base, QColor(30, 30, 30));
    p.setColor(QPalette::AlternateBase, QColor(45, 45, 48));
    p.setColor(QPalette::Text, QColor(220, 220, 220));
    p.setColor(QPalette::Button, QColor(60, 60, 64));
    p.setColor(QPalette::ButtonText, QColor(220, 220, 220));
    p.setColor(QPalette::BrightText, Qt::white);
    p.setColor(QPalette::ToolTipBase, QColor(60, 60, 64));
    p.setColor(QPalette::ToolTipText, QColor(220, 220, 220));
    p.setColor(QPalette::Highlight, QColor(38, 79, 120));
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(150, 150, 150));
    p.setColor(QPalette::Light, QColor(80, 80, 84));
    p.setColor(QPalette::Midlight, QColor(70, 70, 74));
    p.setColor(QPalette::Mid, QColor(40, 40, 42));
    p.setColor(QPalette::Dark, QColor(25, 25, 27));
    p.setColor(QPalette::Shadow, Qt::black);
    return p;
}

// The program under the GTK platform theme: the palette is the theme's,
// taken as the program starts, and no other look can be put on.
bool underGtkTheme()
{
    return qEnvironmentVariable("QT_QPA_PLATFORMTHEME") == QLatin1String("gtk3");
}

bool isDark(const QPalette &p)
{
    return p.color(QPalette::Window).lightness() < p.color(QPalette::WindowText).lightness();
}

// One text of a window: how to take it away and put it back.
struct Text {
    QWidget *control;
    std::function<void()> hide;
    std::function<void()> show;
};

QList<Text> textsOf(QWidget *window)
{
    QList<Text> texts;
    for (QWidget *w : window->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(window))
            continue;
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->text().isEmpty()) {
            const QString t = l->text();
            texts.append({l, [l] { l->setText(QString()); }, [l, t] { l->setText(t); }});
        } else if (auto *b = qobject_cast<QAbstractButton *>(w); b && !b->text().isEmpty()) {
            const QString t = b->text();
            texts.append({b, [b] { b->setText(QString()); }, [b, t] { b->setText(t); }});
        } else if (auto *g = qobject_cast<QGroupBox *>(w); g && !g->title().isEmpty()) {
            const QString t = g->title();
            texts.append({g, [g] { g->setTitle(QString()); }, [g, t] { g->setTitle(t); }});
        } else if (auto *e = qobject_cast<QLineEdit *>(w); e && !e->text().isEmpty()) {
            const QString t = e->text();
            texts.append({e, [e] { e->setText(QString()); }, [e, t] { e->setText(t); }});
        } else if (auto *p = qobject_cast<QPlainTextEdit *>(w); p && !p->toPlainText().isEmpty()) {
            const QString t = p->toPlainText();
            texts.append({p, [p] { p->setPlainText(QString()); }, [p, t] { p->setPlainText(t); }});
        }
    }
    return texts;
}

} // namespace

class TestContrast : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void textIsReadable_data();
    void textIsReadable();
    void aboutFaceFollowsThePalette_data();
    void aboutFaceFollowsThePalette();
    void focusedButtonStandsOut_data();
    void focusedButtonStandsOut();

private:
    static void addRows(std::initializer_list<const char *> windows);
    static bool putOn(const QString &look);
    QWidget *open(const QString &window);

    std::unique_ptr<WindowFixture> m_fx;
    QPalette m_original;
};

void TestContrast::initTestCase()
{
    if (underGtkTheme()) {
        const QString plugin =
            QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platformthemes/libqgtk3.so");
        if (!QFile::exists(plugin))
            QSKIP("the GTK platform theme (qt6-gtk-platformtheme) is not installed");
        // Nothing is put on: the program takes the theme's palette as it is.
        QVERIFY2(isDark(QApplication::palette()),
                 "the GTK theme gave no dark palette: a dark GTK_THEME and an X display are needed");
    } else {
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    }
    m_original = QApplication::palette();
}

void TestContrast::init()
{
    m_fx = std::make_unique<WindowFixture>();
}

void TestContrast::cleanup()
{
    WindowFixture::closeWindows();
    if (!underGtkTheme() && QApplication::style()->name() != QLatin1String("fusion"))
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(m_original);
    m_fx.reset();
}

// Each window under each look: Fusion's own light palette, Fusion with a
// dark palette, and the Adwaita-Dark style; or the GTK theme's.
void TestContrast::addRows(std::initializer_list<const char *> windows)
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("look");
    const QStringList looks = underGtkTheme() ? QStringList{QStringLiteral("gtk-dark")}
                                              : QStringList{QStringLiteral("light"), QStringLiteral("dark"),
                                                            QStringLiteral("adwaita-dark")};
    for (const char *window : windows) {
        for (const QString &look : looks)
            QTest::addRow("%s, %s", window, qPrintable(look)) << QString::fromLatin1(window) << look;
    }
}

// False when the look's style is not installed.
bool TestContrast::putOn(const QString &look)
{
    if (look == QLatin1String("light")) {
        QApplication::setPalette(QApplication::style()->standardPalette());
    } else if (look == QLatin1String("dark")) {
        QApplication::setPalette(darkPalette());
    } else if (look == QLatin1String("adwaita-dark")) {
        // The style as a desktop sets it (QT_STYLE_OVERRIDE=adwaita-dark),
        // with the palette it brings.
        QStyle *style = QStyleFactory::create(look);
        if (!style)
            return false;
        QApplication::setStyle(style);
        QApplication::setPalette(style->standardPalette());
    }
    return true;
}

QWidget *TestContrast::open(const QString &window)
{
    if (window == QLatin1String("frmTip")) {
        frmTip::randomSource().setOverride([] { return 0.35f; });
        return frmTip::instance();
    }
    if (window == QLatin1String("options"))
        return options::instance();
    if (window == QLatin1String("frmAbout"))
        return frmAbout::instance();
    if (window == QLatin1String("Form1"))
        return Form1::instance();
    return frmSplash::instance();
}

void TestContrast::textIsReadable_data()
{
    addRows({"frmTip", "options", "frmAbout", "Form1", "frmSplash"});
}

void TestContrast::textIsReadable()
{
    QFETCH(QString, window);
    QFETCH(QString, look);
    if (!putOn(look))
        QSKIP("the adwaita-dark style (adwaita-qt6) is not installed");

    QWidget *w = open(window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage shot = w->grab().toImage();
    if (const QString dir = qEnvironmentVariable("QUENRITH_SCREENSHOT_DIR"); !dir.isEmpty()) {
        const QString shown = window == QLatin1String("frmTip")      ? QStringLiteral("main")
                              : window == QLatin1String("frmAbout")  ? QStringLiteral("about")
                              : window == QLatin1String("Form1")     ? QStringLiteral("help")
                              : window == QLatin1String("frmSplash") ? QStringLiteral("splash")
                                                                     : window;
        const QString name = QStringLiteral("%1-%2.png").arg(shown, look);
        QVERIFY(shot.save(QDir(dir).filePath(name)));
    }

    const QList<Text> texts = textsOf(w);
    QVERIFY(!texts.isEmpty());
    double lowest = 21;
    QString lowestName;
    for (const Text &t : texts) {
        const QImage with = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        t.hide();
        const QImage without = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
        t.show();
        const qreal dpr = with.devicePixelRatio();
        const QRect r(QPointF(t.control->mapTo(w, QPoint(0, 0))).toPoint() * dpr, t.control->size() * dpr);
        double best = 0;
        for (int y = std::max(0, r.top()); y <= std::min(r.bottom(), with.height() - 1); ++y) {
            for (int x = std::max(0, r.left()); x <= std::min(r.right(), with.width() - 1); ++x) {
                const QRgb a = with.pixel(x, y), b = without.pixel(x, y);
                if (a != b)
                    best = std::max(best, contrast(a, b));
            }
        }
        QVERIFY2(best >= 4.5, qPrintable(QStringLiteral("%1: contrast %2 against what lies behind it")
                                             .arg(t.control->objectName())
                                             .arg(best, 0, 'f', 2)));
        if (best < lowest) {
            lowest = best;
            lowestName = t.control->objectName();
        }
    }
    qInfo("%d texts, the lowest contrast %.2f (%s)", int(texts.size()), lowest, qPrintable(lowestName));
}

void TestContrast::aboutFaceFollowsThePalette_data()
{
    addRows({"frmAbout"});
}

// Readable text is not enough: a light window with a dark button on a dark
// desktop reads well and still looks broken. On a light palette the face
// is the light grey it always had; on a dark one it is the palette's.
void TestContrast::aboutFaceFollowsThePalette()
{
    QFETCH(QString, look);
    if (!putOn(look))
        QSKIP("the adwaita-dark style (adwaita-qt6) is not installed");
    const QPalette desktop = QApplication::palette();

    QWidget *about = open(QStringLiteral("frmAbout"));
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    const QImage shot = about->grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The face is what most of the window shows.
    QHash<QRgb, int> count;
    for (int y = 0; y < shot.height(); ++y) {
        for (int x = 0; x < shot.width(); ++x)
            ++count[shot.pixel(x, y)];
    }
    QRgb face = 0;
    for (auto it = count.cbegin(); it != count.cend(); ++it) {
        if (it.value() > count.value(face))
            face = it.key();
    }
    const QColor expected = isDark(desktop) ? desktop.color(QPalette::Window) : QColor(240, 240, 240);
    QCOMPARE(QColor(face).name(), expected.name());
}

void TestContrast::focusedButtonStandsOut_data()
{
    addRows({"frmTip"});
}

// The button with the keyboard focus is told at a glance from itself
// unfocused and from the default button (OK): along the ring's path the
// pixels differ from both by 3:1 or more. Saved as main-focus-<look>.png.
void TestContrast::focusedButtonStandsOut()
{
    QFETCH(QString, look);
    if (!putOn(look))
        QSKIP("the adwaita-dark style (adwaita-qt6) is not installed");
    auto *w = static_cast<frmTip *>(open(QStringLiteral("frmTip")));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QPushButton *next = w->ui().cmdNextTip;
    QPushButton *ok = w->ui().cmdOK;
    QVERIFY(ok->isDefault());

    w->ui().TipText->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), w->ui().TipText);
    const QImage unfocused = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    next->setFocus(Qt::TabFocusReason);
    QTRY_COMPARE(QApplication::focusWidget(), next);
    QCoreApplication::processEvents();
    const QImage focused = w->grab().toImage().convertToFormat(QImage::Format_RGB32);
    if (const QString dir = qEnvironmentVariable("QUENRITH_SCREENSHOT_DIR"); !dir.isEmpty())
        QVERIFY(focused.save(QDir(dir).filePath(QStringLiteral("main-focus-%1.png").arg(look))));

    // Points half way across the ring, on each of its four sides.
    const qreal dpr = focused.devicePixelRatio();
    const qreal across = 2 + FocusRing::ringWidth(w) / 2.0;
    const auto ringPoints = [&](QPushButton *b) {
        const QRectF r(QPointF(b->mapTo(w, QPoint(0, 0))), QSizeF(b->size()));
        const QList<QPointF> points{{r.center().x(), r.top() + across},
                                    {r.center().x(), r.bottom() - across},
                                    {r.left() + across, r.center().y()},
                                    {r.right() - across, r.center().y()}};
        QList<QPoint> pixels;
        for (const QPointF &p : points)
            pixels << (p * dpr).toPoint();
        return pixels;
    };
    const QList<QPoint> onNext = ringPoints(next), onOk = ringPoints(ok);
    double againstItself = 21, againstDefault = 21;
    for (int i = 0; i < onNext.size(); ++i) {
        const QRgb ring = focused.pixel(onNext[i]);
        againstItself = std::min(againstItself, contrast(ring, unfocused.pixel(onNext[i])));
        againstDefault = std::min(againstDefault, contrast(ring, focused.pixel(onOk[i])));
    }
    qInfo("the ring against the button unfocused %.2f, against the default button %.2f", againstItself,
          againstDefault);
    QVERIFY2(againstItself >= 3, qPrintable(QString::number(againstItself)));
    QVERIFY2(againstDefault >= 3, qPrintable(QString::number(againstDefault)));
}

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
