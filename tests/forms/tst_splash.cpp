// The splash and the program's start: the wait, an early key, the mouse.

#include "forms/common/twip_layout.h"
#include "forms/frmSplash/frmSplash.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_text_view.h"
#include "forms/start/program_start.h"
#include "lifetime/program_lifetime.h"
#include "tests/common/isolated_env.h"
#include "tests/common/window_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QtTest/QTest>

#include <memory>

using namespace quenrith;

// Tests the program's start: ProgramStart::waitSeconds turns a time of day in seconds into how
// long the splash stays up, and start() shows frmSplash, then the tip window once that wait is
// over. A key that types text closes the splash early, but the program keeps running and the tip
// window still comes when the wait ends. Mouse clicks leave the splash up. Each test builds a
// fresh WindowFixture in init() and closes every window in cleanup().
class TestSplash : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void waitSeconds_data();
    void waitSeconds();
    void mainWindowComesAfterTheWait();
    void characterKeyClosesTheSplashEarly_data();
    void characterKeyClosesTheSplashEarly();
    void mouseDoesNothing();
    void layout();

private:
    std::unique_ptr<WindowFixture> m_fx;
};

void TestSplash::init()
{
    // The collection holds one line: the saying "One" with source "s" and narrator "n". This is
    // what the tip window must show once the wait ends.
    m_fx = std::make_unique<WindowFixture>("One$s*n\r\n");
}

void TestSplash::cleanup()
{
    // Windows are closed while the fixture still exists, and only then is the fixture released.
    WindowFixture::closeWindows();
    m_fx.reset();
}

// Each row's wait is the rounded time plus 3, minus the time. For example, 10.6 rounds to 11, and
// 11 + 3 − 10.6 = 3.4. Halves round to even: 10.5 gives 10 + 3 − 10.5 = 2.5, while 11.5 gives 12 +
// 3 − 11.5 = 3.5. For 86399.9, 86400 + 3 − 86399.9 = 3.1.
void TestSplash::waitSeconds_data()
{
    QTest::addColumn<double>("now");
    QTest::addColumn<double>("wait");

    QTest::newRow("10.6 s: shown at 14.0 s") << 10.6 << 3.4;
    QTest::newRow("whole second") << 20.0 << 3.0;
    QTest::newRow("half to even, down") << 10.5 << 2.5;
    QTest::newRow("half to even, up") << 11.5 << 3.5;
    QTest::newRow("just past a half") << 10.51 << 3.49;
    QTest::newRow("midnight") << 0.0 << 3.0;
    QTest::newRow("last second of the day") << 86399.9 << 3.1;
    QTest::newRow("past 86396.5") << 86397.0 << 3.0;
}

void TestSplash::waitSeconds()
{
    QFETCH(double, now);
    QFETCH(double, wait);
    // The result is compared within 1e-9, so sums like 11 + 3 − 10.6 pass despite floating-point
    // error.
    QVERIFY2(qAbs(ProgramStart::waitSeconds(now) - wait) < 1e-9,
             qPrintable(QString::number(ProgramStart::waitSeconds(now))));
}

void TestSplash::mainWindowComesAfterTheWait()
{
    ProgramStart start([] { return 100.8; }); // 0.2 s to 103.0 s... rounded: 101 + 3 - 100.8
    QSignalSpy shown(&start, &ProgramStart::mainWindowShown);
    QElapsedTimer clock;
    clock.start();
    start.start();
    QVERIFY(frmSplash::existing() && frmSplash::existing()->isVisible());
    QVERIFY(!frmTip::existing()); // not loaded before the wait is over

    // A 5000 ms timeout leaves room beyond the expected 3.2 s wait.
    QVERIFY(shown.wait(5000));
    const qint64 elapsed = clock.elapsed();
    // Never early; late only by what a busy machine adds.
    QVERIFY2(elapsed >= 3150 && elapsed < 6000, qPrintable(QString::number(elapsed)));
    QVERIFY(frmTip::existing() && frmTip::existing()->isVisible());
    QTRY_VERIFY(!frmSplash::existing());
    QCOMPARE(tip_text::sayingText(frmTip::existing()->ui().TipText), QStringLiteral("One"));
}

void TestSplash::characterKeyClosesTheSplashEarly_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("letter") << int(Qt::Key_A) << "a";
    QTest::newRow("space") << int(Qt::Key_Space) << " ";
    QTest::newRow("Esc") << int(Qt::Key_Escape) << "\x1b";
    QTest::newRow("Enter") << int(Qt::Key_Return) << "\r";
}

void TestSplash::characterKeyClosesTheSplashEarly()
{
    QFETCH(int, key);
    QFETCH(QString, text);
    // 50.7 rounds to 51, and 51 + 3 − 50.7 = 2.3 s.
    ProgramStart start([] { return 50.7; }); // waits 2.3 s
    QSignalSpy shown(&start, &ProgramStart::mainWindowShown);
    start.start();
    QWidget *splash = frmSplash::existing();
    QVERIFY(QTest::qWaitForWindowExposed(splash));

    // Shift alone types nothing and leaves the splash up.
    QTest::keyClick(splash, Qt::Key_Shift);
    QVERIFY(frmSplash::existing());

    // The event is sent directly with its text, so the splash sees the same key event for Esc and
    // Enter as for a letter.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(splash, &press);
    QTRY_VERIFY(!frmSplash::existing());
    // The program is still starting, with no window of its own.
    QVERIFY(ProgramLifetime::liveCount() > 0);
    QVERIFY(!frmTip::existing());
    QVERIFY(shown.wait(5000));
    QVERIFY(frmTip::existing()->isVisible());
}

void TestSplash::mouseDoesNothing()
{
    // The splash is created and shown without a ProgramStart, so no wait or tip window is
    // involved.
    frmSplash *splash = frmSplash::instance();
    splash->show();
    QVERIFY(QTest::qWaitForWindowExposed(splash));
    QTest::mouseClick(splash, Qt::LeftButton);
    QTest::mouseClick(splash, Qt::RightButton);
    QTest::mouseDClick(splash, Qt::LeftButton);
    QVERIFY(frmSplash::existing());
    QVERIFY(splash->isVisible());
}

void TestSplash::layout()
{
    frmSplash *splash = frmSplash::instance();
    // 7425 x 3375 twips, scaled alike in both directions.
    QVERIFY(splash->width() >= 495 && splash->height() >= 225);
    // 7425 / 3375 = 2.2, so the width must stay about 2.2 times the height at any scale.
    QVERIFY(qAbs(double(splash->width()) / splash->height() - 7425.0 / 3375.0) < 0.02);
    QVERIFY(splash->windowFlags() & Qt::FramelessWindowHint);
    const QStringList texts{QStringLiteral("Version 1.0b"), QStringLiteral("Now loading..."),
                            frmSplash::webSiteLine(), frmSplash::creditLine()};
    for (int i = 0; i < 4; ++i) {
        // Labels are looked up by object name, Label1 to Label4, in the order of the texts above.
        auto *label = splash->findChild<QLabel *>(QStringLiteral("Label%1").arg(i + 1));
        QVERIFY(label);
        QCOMPARE(label->text(), texts[i]);
        QVERIFY2(TwipLayout::captionFits(label, label->size()), qPrintable(label->objectName()));
        QVERIFY(splash->rect().contains(label->geometry()));
        QCOMPARE(label->focusPolicy(), Qt::NoFocus);
    }
}

QTEST_MAIN(TestSplash)
#include "tst_splash.moc"
