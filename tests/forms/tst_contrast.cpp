// Every text of every window against what is really drawn behind it, under
// a light and a dark palette: the WCAG contrast ratio of the text's own
// pixels to the same pixels drawn without the text must reach 4.5.
// With QUENRITH_SCREENSHOT_DIR set, each window is also saved there as
// main-dark.png, options-light.png and so on.

#include "Form1.h"
#include "frmAbout.h"
#include "frmSplash.h"
#include "frmTip.h"
#include "options.h"
#include "window_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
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

private:
    QWidget *open(const QString &window);

    std::unique_ptr<WindowFixture> m_fx;
    QPalette m_original;
};

void TestContrast::initTestCase()
{
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    m_original = QApplication::palette();
}

void TestContrast::init() { m_fx = std::make_unique<WindowFixture>(); }

void TestContrast::cleanup()
{
    delete frmSplash::existing();
    delete Form1::existing();
    delete frmAbout::existing();
    delete options::existing();
    delete frmTip::existing();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::setPalette(m_original);
    m_fx.reset();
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
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("dark");
    for (const char *window : {"frmTip", "options", "frmAbout", "Form1", "frmSplash"}) {
        QTest::addRow("%s, light", window) << QString::fromLatin1(window) << false;
        QTest::addRow("%s, dark", window) << QString::fromLatin1(window) << true;
    }
}

void TestContrast::textIsReadable()
{
    QFETCH(QString, window);
    QFETCH(bool, dark);
    QApplication::setPalette(dark ? darkPalette() : QApplication::style()->standardPalette());

    QWidget *w = open(window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const QImage shot = w->grab().toImage();
    if (const QString dir = qEnvironmentVariable("QUENRITH_SCREENSHOT_DIR"); !dir.isEmpty()) {
        const QString shown = window == QLatin1String("frmTip")     ? QStringLiteral("main")
                              : window == QLatin1String("frmAbout") ? QStringLiteral("about")
                              : window == QLatin1String("Form1")    ? QStringLiteral("help")
                              : window == QLatin1String("frmSplash") ? QStringLiteral("splash")
                                                                      : window;
        const QString name = QStringLiteral("%1-%2.png").arg(shown, dark ? "dark" : "light");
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
        const QRect r(QPointF(t.control->mapTo(w, QPoint(0, 0))).toPoint() * dpr,
                      t.control->size() * dpr);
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

QTEST_MAIN(TestContrast)
#include "tst_contrast.moc"
