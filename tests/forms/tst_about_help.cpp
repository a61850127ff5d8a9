// The about and help windows: their texts, looks and keys, how the main
// window's buttons open them, and how long they live.

#include "core/module1.h"
#include "forms/Form1/Form1.h"
#include "forms/common/artwork.h"
#include "forms/common/beep.h"
#include "forms/common/modal_guard.h"
#include "forms/common/twip_layout.h"
#include "forms/frmAbout/frmAbout.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_text_view.h"
#include "forms/options/options.h"
#include "lifetime/program_lifetime.h"
#include "tests/common/isolated_env.h"
#include "tests/common/window_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScopeGuard>
#include <QScrollBar>
#include <QSet>
#include <QTextCursor>
#include <QTextBlock>
#include <QWindow>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

using namespace quenrith;

namespace {

// The scale a window was laid out at, from its client width in twips.
double scaleOf(const QWidget *window, int clientTwips)
{
    // Widget width is the client area without the window frame, and a twip is a fifteenth of a
    // pixel at scale 1. For example, a client 5730 twips wide is 382 pixels at scale 1.0, so a
    // width of 573 pixels gives a scale of 1.5.
    return window->width() * 15.0 / clientTwips;
}

} // namespace

// Each test function gets a fresh WindowFixture from init, and cleanup closes every window before
// dropping it. Slots ending in _data supply the rows that the slot of the same name reads with
// QFETCH.
class TestAboutHelp : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void captions_data();
    void captions();
    void everyControlHasAnAccessibleName_data();
    void everyControlHasAnAccessibleName();
    void accessibleTreeHoldsTogether_data();
    void accessibleTreeHoldsTogether();
    void helpText();
    void helpShowsItsWholeText();
    void everyCaptionFits_data();
    void everyCaptionFits();
    void windowLooks_data();
    void windowLooks();
    void aboutPlacedFromTheScreenCorner();
    void helpCentred();
    void etchedSeparator_data();
    void etchedSeparator();
    void aboutIcon();
    void keys_data();
    void keys();
    void buttonCreatesOnceAndShowsAgain_data();
    void buttonCreatesOnceAndShowsAgain();
    void helpIsIndependent();
    void windowOutlivesTheMainWindow_data();
    void windowOutlivesTheMainWindow();

private:
    // The random override is installed before frmTip::instance(), so the first tip shown comes
    // from r rather than from chance.
    frmTip *loadMain(float r = 0.35f); // 0.35 picks tip 4 of 10
    // Maps a window's object name to its instance, creating the window if needed.
    QWidget *create(const QString &window);

    // Re-created for every test function and destroyed at cleanup, so no test inherits another's
    // fixture.
    std::unique_ptr<WindowFixture> m_fx;
};

void TestAboutHelp::init()
{
    m_fx = std::make_unique<WindowFixture>();
}

void TestAboutHelp::cleanup()
{
    // The windows are closed while the fixture still exists, and the fixture is destroyed only
    // afterwards.
    WindowFixture::closeWindows();
    m_fx.reset();
}

frmTip *TestAboutHelp::loadMain(float r)
{
    // The override returns the same r on every draw until it is replaced, as helpIsIndependent
    // does.
    frmTip::randomSource().setOverride([r] { return r; });
    frmTip *w = frmTip::instance();
    w->show();
    return w;
}

QWidget *TestAboutHelp::create(const QString &window)
{
    if (window == QLatin1String("frmAbout"))
        return frmAbout::instance();
    if (window == QLatin1String("Form1"))
        return Form1::instance();
    // Any name other than the two above yields the options window, so a misspelt name in a data
    // row would silently test options; captions guards against this by comparing object names.
    return options::instance();
}

void TestAboutHelp::captions_data()
{
    // clang-format off
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control"); // empty: the window's own caption
    QTest::addColumn<QString>("text");

    QTest::newRow("about caption") << "frmAbout" << "" << "About Quenrith!";
    QTest::newRow("about Label1") << "frmAbout" << "Label1" << "Bismillah Rahman Rahim";
    QTest::newRow("about lblTitle") << "frmAbout" << "lblTitle" << "Quenrith";
    QTest::newRow("about lblVersion") << "frmAbout" << "lblVersion" << "Version  1.0";
    QTest::newRow("about cmdOK") << "frmAbout" << "cmdOK" << "OK";
    QTest::newRow("help caption") << "Form1" << "" << "Help!";
    QTest::newRow("help Command1") << "Form1" << "Command1" << "OK";
    QTest::newRow("options caption") << "options" << "" << "Quenrith options";
    QTest::newRow("options Frame1") << "options" << "Frame1" << "Startup";
    QTest::newRow("options chLoadHadith") << "options" << "chLoadHadith" << "Load when windows starts";
    QTest::newRow("options temptext") << "options" << "temptext" << "This text box is for internal use";
    QTest::newRow("options Command1") << "options" << "Command1" << "OK, Insh'Allah!";
    QTest::newRow("options Frame2") << "options" << "Frame2" << "Hadith Seek";
    QTest::newRow("options Option1") << "options" << "Option1" << "Show Hadiths Randomly";
    QTest::newRow("options Option2") << "options" << "Option2" << "Show Hadiths in Oder Starting from Hadith #";
    QTest::newRow("options btn_add") << "options" << "btn_add" << "+";
    QTest::newRow("options btn_sub") << "options" << "btn_sub" << "-";
    // clang-format on
}

void TestAboutHelp::captions()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(QString, text);
    QWidget *w = create(window);
    // Catches a data row whose window name fell through create's fallback to options.
    QCOMPARE(w->objectName(), window);
    if (control.isEmpty()) {
        QCOMPARE(w->windowTitle(), text);
        return;
    }
    // findChild searches all descendants, not only direct children, so controls inside frames are
    // found too.
    QObject *c = w->findChild<QObject *>(control);
    QVERIFY2(c, qPrintable(control));
    // Labels must also be plain text, so characters that look like markup show as typed. Group
    // boxes keep their caption in title().
    if (auto *label = qobject_cast<QLabel *>(c)) {
        QCOMPARE(label->text(), text);
        QCOMPARE(label->textFormat(), Qt::PlainText);
    } else if (auto *group = qobject_cast<QGroupBox *>(c)) {
        QCOMPARE(group->title(), text);
    } else {
        // Buttons and line edits expose their caption through the "text" property, so one lookup
        // covers both.
        QCOMPARE(c->property("text").toString(), text); // buttons and text boxes
    }
}

void TestAboutHelp::helpText()
{
    // The help as designed, one entry per line, with the empty strings as blank lines.
    const QStringList lines = {
        QStringLiteral("Assalamu Alaikum!"),
        QString(),
        QString(),
        QStringLiteral("Here's some help ...."),
        QString(),
        QStringLiteral("OK Button: This will exit Quenrith."),
        QString(),
        QStringLiteral("Next Button: This will display the next hadith (or another random hadith if chosen)"),
        QString(),
        QStringLiteral("About Button: Information on the program and author."),
        QString(),
        QStringLiteral("Options Button: This brings up the options menu."),
        QString(),
        QStringLiteral("In the options menu, you have the choice to make the program Start everytime you "),
        QStringLiteral("enter windows and you can choose to have the hadiths displayed randomly or in "),
        QStringLiteral("order (that they were enterd into the Quenrith's database)."),
    };
    Form1 *help = Form1::instance();
    // Held with CR LF after every line, the last too; the keys after it.
    QCOMPARE(help->text(), lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + Form1::keysText());
    // The static text and the shown window's text must agree, so either can be used.
    QCOMPARE(Form1::helpText(), help->text());
    // Because the keys text ends with CR LF, the whole help text does too, which is why the
    // document ends with an empty block.
    QVERIFY(Form1::keysText().endsWith(QStringLiteral("\r\n")));

    // Shown one line per paragraph, and an empty one after the last CR LF.
    const QTextDocument *doc = help->ui().Text1->document();
    // Each CR LF starts a new paragraph. For example, "a\r\nb\r\n" has two CR LF and three blocks:
    // "a", "b" and an empty one.
    QCOMPARE(doc->blockCount(), help->text().count(QStringLiteral("\r\n")) + 1);
    for (int i = 0; i < lines.size(); ++i)
        QCOMPARE(doc->findBlockByNumber(i).text(), lines.at(i));
    QCOMPARE(doc->lastBlock().text(), QString());
    // CR LF becomes a paragraph break and is never shown as a literal character.
    QVERIFY(!help->ui().Text1->toPlainText().contains(u'\r'));

    QVERIFY(help->ui().Text1->isReadOnly());
    // The scroll bar is shown even when nothing needs scrolling.
    QCOMPARE(help->ui().Text1->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestAboutHelp::helpShowsItsWholeText()
{
    // The help as designed down to its last line, with nothing to scroll;
    // the keys after it are scrolled to.
    Form1 *help = Form1::instance();
    help->show();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    QPlainTextEdit *box = help->ui().Text1;
    // The box must open scrolled to the top.
    QCOMPARE(box->verticalScrollBar()->value(), 0);
    // Every design line ends in CR LF, so the count equals the number of lines. With 16 lines,
    // block 15 is the last design line.
    const int designLines = int(Form1::designText().count(QStringLiteral("\r\n")));
    QTextCursor designEnd(box->document()->findBlockByNumber(designLines - 1));
    designEnd.movePosition(QTextCursor::EndOfBlock);
    QCOMPARE(designEnd.block().text(),
             QStringLiteral("order (that they were enterd into the Quenrith's database)."));
    // cursorRect is in viewport coordinates, so a bottom inside the viewport height means the line
    // is visible without scrolling.
    QVERIFY2(box->cursorRect(designEnd).bottom() < box->viewport()->height(),
             qPrintable(QStringLiteral("the design's end at %1 in a box %2 high")
                            .arg(box->cursorRect(designEnd).bottom())
                            .arg(box->viewport()->height())));
    // After scrolling to the maximum, the very end of the text, past the keys, must be in view.
    box->verticalScrollBar()->setValue(box->verticalScrollBar()->maximum());
    QTextCursor end(box->document());
    end.movePosition(QTextCursor::End);
    QVERIFY2(box->cursorRect(end).bottom() < box->viewport()->height(),
             qPrintable(QStringLiteral("the end at %1 in a box %2 high")
                            .arg(box->cursorRect(end).bottom())
                            .arg(box->viewport()->height())));
}

void TestAboutHelp::everyCaptionFits_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("about") << "frmAbout";
    QTest::newRow("help") << "Form1";
    QTest::newRow("options") << "options";
}

void TestAboutHelp::everyCaptionFits()
{
    QFETCH(QString, window);
    QWidget *w = create(window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Counting the checked controls keeps the test from passing vacuously when no control matches
    // the filter.
    int checked = 0;
    const auto controls = w->findChildren<QWidget *>();
    for (QWidget *c : controls) {
        if (!c->isVisible())
            continue;
        // Only controls that draw a caption are checked; text boxes and other controls are
        // skipped.
        if (!qobject_cast<QLabel *>(c) && !qobject_cast<QAbstractButton *>(c) && !qobject_cast<QGroupBox *>(c))
            continue;
        // Each caption must fit the size the control actually has on screen, and the control must
        // lie wholly inside its parent.
        QVERIFY2(TwipLayout::captionFits(c, c->size()), qPrintable(c->objectName()));
        QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), qPrintable(c->objectName()));
        ++checked;
    }
    QVERIFY(checked > 0);
}

void TestAboutHelp::windowLooks_data()
{
    // clang-format off
    QTest::addColumn<QString>("window");
    // The window type is held as an int and compared with the flags masked by Qt::WindowType_Mask,
    // which drops the hint bits.
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("closeBox");
    QTest::addColumn<bool>("fixedSize");
    QTest::addColumn<bool>("icon");

    QTest::newRow("options: no close box, sizing border") << "options" << int(Qt::Window) << false << false << false;
    QTest::newRow("about: tool window, no task-bar entry") << "frmAbout" << int(Qt::Tool) << true << true << true;
    QTest::newRow("help") << "Form1" << int(Qt::Window) << true << true << true;
    // clang-format on
}

void TestAboutHelp::windowLooks()
{
    QFETCH(QString, window);
    QFETCH(int, type);
    QFETCH(bool, closeBox);
    QFETCH(bool, fixedSize);
    QFETCH(bool, icon);
    // As the program runs: every window that sets no icon of its own
    // would show the program's.
    const QIcon before = QApplication::windowIcon();
    QApplication::setWindowIcon(artwork::programIcon());
    // The guard restores the old icon on every return, including the early return of a failed
    // QCOMPARE.
    auto restore = qScopeGuard([&before] { QApplication::setWindowIcon(before); });
    QWidget *w = create(window);
    const Qt::WindowFlags flags = w->windowFlags();
    QCOMPARE(int(flags & Qt::WindowType_Mask), type);
    // Without CustomizeWindowHint the window system uses its default title-bar buttons, and the
    // hint bits checked below would not decide them.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(flags.testFlag(Qt::WindowCloseButtonHint), closeBox);
    // The system menu and the close box must come and go together.
    QCOMPARE(flags.testFlag(Qt::WindowSystemMenuHint), closeBox);
    // A window is fixed-size exactly when its minimum and maximum sizes are equal.
    QCOMPARE(w->minimumSize() == w->maximumSize(), fixedSize);
    // QWidget::windowIcon falls back to the application icon set above, so a row expecting no icon
    // needs a window that sets an empty icon of its own.
    QCOMPARE(!w->windowIcon().pixmap(QSize(32, 32)).isNull(), icon);
    QVERIFY(!w->parentWidget()); // no window owns another
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
}

void TestAboutHelp::aboutPlacedFromTheScreenCorner()
{
    frmAbout *about = frmAbout::instance();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    // The twip positions are converted at the window's own scale. At s = 1.0 the window must sit
    // at 156, 129 pixels and be 215 pixels high, within a pixel of rounding.
    const double s = scaleOf(about, 5730);
    // Measured from the corner of the whole screen, not from its available area.
    const QPoint corner = QGuiApplication::primaryScreen()->geometry().topLeft();
    const QPoint at = about->geometry().topLeft() - corner;
    QVERIFY2(std::abs(at.x() - 2340 * s / 15) <= 1, qPrintable(QString::number(at.x())));
    QVERIFY2(std::abs(at.y() - 1935 * s / 15) <= 1, qPrintable(QString::number(at.y())));
    QVERIFY(std::abs(about->height() - 3225 * s / 15) <= 1);
}

void TestAboutHelp::helpCentred()
{
    Form1 *help = Form1::instance();
    help->show();
    QVERIFY(QTest::qWaitForWindowExposed(help));
    // Placed by its size before the window system adds a frame, so the
    // centre may be off by the frame's width and a pixel of rounding.
    const QMargins frame = help->windowHandle()->frameMargins();
    // Unlike the about window, the help window is centred on the available area, which leaves out
    // panels and task bars.
    const QPoint off = help->geometry().center() - QGuiApplication::primaryScreen()->availableGeometry().center();
    const QRect g = help->geometry();
    const QString where = QStringLiteral("%1,%2 (%3,%4 %5x%6)")
                              .arg(off.x())
                              .arg(off.y())
                              .arg(g.x())
                              .arg(g.y())
                              .arg(g.width())
                              .arg(g.height());
    // The allowance is the wider of the frame's two sides plus one pixel of rounding.
    QVERIFY2(std::abs(off.x()) <= std::max(frame.left(), frame.right()) + 1, qPrintable(where));
    QVERIFY2(std::abs(off.y()) <= std::max(frame.top(), frame.bottom()) + 1, qPrintable(where));
}

void TestAboutHelp::etchedSeparator_data()
{
    QTest::addColumn<bool>("dark");
    QTest::newRow("light desktop") << false;
    QTest::newRow("dark desktop") << true;
}

void TestAboutHelp::etchedSeparator()
{
    QFETCH(bool, dark);
    const QPalette before = QApplication::palette();
    // The about window is deleted before the palette is restored, so the next row creates it
    // afresh under its own palette.
    const auto restore = qScopeGuard([&] {
        delete frmAbout::existing();
        QApplication::setPalette(before);
    });
    if (dark)
        QApplication::setPalette(QPalette(QColor(53, 53, 53))); // white text on dark grey

    frmAbout *about = frmAbout::instance();
    about->show();
    QVERIFY(QTest::qWaitForWindowExposed(about));
    const auto &ui = about->ui();
    // The object names keep the indexed form, while the ui members use _0 and _1 in its place.
    QCOMPARE(ui.Line1_0->objectName(), QStringLiteral("Line1(0)"));
    QCOMPARE(ui.Line1_1->objectName(), QStringLiteral("Line1(1)"));

    // What is drawn, from the left of the white line to the end of both: on
    // a light face grey, then white two pixels high; on a dark face the
    // same in its own shades, a stroke darker than the face over one
    // lighter, but no white stripe across the dark window.
    const QImage image = about->grab().toImage();
    // The grabbed image is in device pixels, so the helper below scales logical coordinates by
    // this ratio before reading a pixel.
    const qreal dpr = image.devicePixelRatio();
    const int y = ui.Line1_1->y();
    const QColor face = QApplication::palette().color(QPalette::Window);
    const QColor text = QApplication::palette().color(QPalette::WindowText);
    // Three columns are sampled: the left end of the white line, the window's middle and the right
    // end.
    for (const int x : {ui.Line1_0->x(), about->width() / 2, ui.Line1_0->geometry().right()}) {
        const auto at = [&](int px, int py) { return image.pixelColor(int(px * dpr), int(py * dpr)); };
        if (!dark) {
            // On the light palette the exact shades are required: grey 128, then two rows of
            // white, then anything but white.
            QCOMPARE(at(x, y).rgb(), QColor(128, 128, 128).rgb());
            QCOMPARE(at(x, y + 1).rgb(), QColor(Qt::white).rgb());
            QCOMPARE(at(x, y + 2).rgb(), QColor(Qt::white).rgb());
            QVERIFY(at(x, y + 3).rgb() != QColor(Qt::white).rgb());
            continue;
        }
        const QString where =
            QStringLiteral("at %1: %2 %3 %4 %5 on the face %6")
                .arg(x)
                .arg(at(x, y).name(), at(x, y + 1).name(), at(x, y + 2).name(), at(x, y + 3).name(), face.name());
        // On the dark palette the shades come from the palette, so only their order is checked.
        QVERIFY2(at(x, y).lightness() < face.lightness(), qPrintable(where));
        for (const int below : {y + 1, y + 2}) {
            QVERIFY2(at(x, below).lightness() > face.lightness(), qPrintable(where));
            // Lighter than the face but darker than the white text, so the two rows cannot be a
            // white stripe.
            QVERIFY2(at(x, below).lightness() < text.lightness(), qPrintable(where));
        }
        // Just below the separator the pixel must be the plain face colour again.
        QVERIFY2(at(x, y + 3) == face, qPrintable(where));
    }
    // The separator lies above the button row and across the window.
    QVERIFY(y < ui.cmdOK->y());
    // The white line starts at most a pixel to the right of Label1's left edge, and the grey one
    // starts further right still.
    QVERIFY(ui.Line1_1->x() < ui.Label1->x() + 2);
    QVERIFY(ui.Line1_0->x() > ui.Line1_1->x());
}

void TestAboutHelp::aboutIcon()
{
    frmAbout *about = frmAbout::instance();
    const QLabel *pic = about->ui().picIcon;
    // 32 pixels at scale 1, rounded to the nearest pixel. At s = 1.5 this gives int(48.5) = 48; at
    // s = 1.25, int(40.5) = 40.
    const int side = int(32 * scaleOf(about, 5730) + 0.5);
    QCOMPARE(pic->size(), QSize(side, side));
    // On a high-density screen the pixmap holds more device pixels but keeps the same logical
    // size.
    QCOMPARE(pic->pixmap().deviceIndependentSize().toSize(), QSize(side, side));
    // The program's icon, not another picture.
    const QImage expected =
        artwork::programIcon().pixmap(QSize(side, side), pic->pixmap().devicePixelRatio()).toImage();
    QCOMPARE(pic->pixmap().toImage(), expected);
    QVERIFY(!about->ui().lblDescription->text().isEmpty());
    QVERIFY(about->ui().lblDescription->text().startsWith(
        QStringLiteral("Assalamu Alaikum,  I hope that this little program will benefit you.  "
                       "Please check for updated version at ")));
    QVERIFY(about->ui().lblDescription->text().endsWith(frmAbout::webAddress()));
    // The disclaimer must include an e-mail style contact.
    QVERIFY(about->ui().lblDisclaimer->text().contains(u'@'));
}

void TestAboutHelp::keys_data()
{
    // clang-format off
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("focused"); // the control focused when it opens
    QTest::addColumn<int>("key");
    QTest::addColumn<bool>("closes");

    QTest::newRow("about: Enter") << "frmAbout" << "cmdOK" << int(Qt::Key_Return) << true;
    QTest::newRow("about: keypad Enter") << "frmAbout" << "cmdOK" << int(Qt::Key_Enter) << true;
    QTest::newRow("about: Esc") << "frmAbout" << "cmdOK" << int(Qt::Key_Escape) << true;
    QTest::newRow("about: Space") << "frmAbout" << "cmdOK" << int(Qt::Key_Space) << true;
    // In the help window the text box holds the focus, so neither Enter nor Esc reaches a button
    // that would close it.
    QTest::newRow("help: Enter") << "Form1" << "Text1" << int(Qt::Key_Return) << false;
    QTest::newRow("help: Esc") << "Form1" << "Text1" << int(Qt::Key_Escape) << false;
    // clang-format on
}

void TestAboutHelp::keys()
{
    QFETCH(QString, window);
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(bool, closes);
    QWidget *w = create(window);
    // The QPointer becomes null once the window is deleted, which WA_DeleteOnClose does on close.
    QPointer<QWidget> alive(w);
    w->show();
    // Waiting for activation lets the focus settle before it is checked.
    QVERIFY(QTest::qWaitForWindowActive(w));
    QVERIFY(QApplication::focusWidget());
    QCOMPARE(QApplication::focusWidget()->objectName(), focused);

    QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
    if (closes) {
        // Deletion is deferred, so the check is polled until the window is gone.
        QTRY_VERIFY(alive.isNull());
    } else {
        // Any pending deleteLater is run now, so a window that was wrongly closed shows up as
        // deleted here instead of passing by timing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!alive.isNull());
        QVERIFY(w->isVisible());
    }
    // No key may ring the bell.
    QCOMPARE(beepCount(), 0);
}

void TestAboutHelp::buttonCreatesOnceAndShowsAgain_data()
{
    // clang-format off
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::newRow("Options") << "options_btn" << "options";
    QTest::newRow("About") << "About_btn" << "frmAbout";
    QTest::newRow("Help!") << "btnHelp" << "Form1";
    // clang-format on
}

void TestAboutHelp::buttonCreatesOnceAndShowsAgain()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    frmTip *main = loadMain();
    QVERIFY(QTest::qWaitForWindowActive(main));
    auto *b = main->findChild<QPushButton *>(button);
    QVERIFY(b);
    // The baseline of live windows, with the main window already open.
    const int live = ProgramLifetime::liveCount();

    QTest::mouseClick(b, Qt::LeftButton);
    QWidget *first = nullptr;
    // The last top-level widget with the name is kept; the count below checks that there is
    // exactly one.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->objectName() == window)
            first = w;
    }
    QVERIFY(first);
    QVERIFY(first->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(first));
    // The first press creates exactly one new live window.
    QCOMPARE(ProgramLifetime::liveCount(), live + 1);

    // Out of sight (say, behind others); the next press brings it back.
    first->hide();
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
    QTest::mouseClick(b, Qt::LeftButton);
    QVERIFY(first->isVisible());
    QTRY_COMPARE(QApplication::activeWindow(), first);
    // The second press shows the same window again and creates none.
    QCOMPARE(ProgramLifetime::liveCount(), live + 1);
    int windows = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        windows += w->objectName() == window;
    QCOMPARE(windows, 1);
    QCOMPARE(beepCount(), 0);
}

void TestAboutHelp::helpIsIndependent()
{
    frmTip *main = loadMain();
    QVERIFY(QTest::qWaitForWindowActive(main));
    QTest::mouseClick(main->ui().btnHelp, Qt::LeftButton);
    Form1 *help = Form1::existing();
    QVERIFY(help);
    QVERIFY(QTest::qWaitForWindowActive(help));

    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
    // From here on every draw returns 0.95, which makes the next tip 10, as the checks below
    // expect.
    frmTip::randomSource().setOverride([] { return 0.95f; });
    QTest::mouseClick(main->ui().cmdNextTip, Qt::LeftButton);
    QCOMPARE(main->ui().Currentlblv->text(), QStringLiteral("10"));
    QCOMPARE(tip_text::sayingText(main->ui().TipText), QStringLiteral("Tip 10"));
    // The short wait gives any delayed activation of the help window time to happen before
    // checking that the main window stays active.
    QTest::qWait(50);
    QCOMPARE(QApplication::activeWindow(), main);
    QVERIFY(help->isVisible());
    QCOMPARE(beepCount(), 0);
    // No modal window is in charge: the help window blocks nothing.
    QVERIFY(!ModalGuard::keeper());
}

void TestAboutHelp::windowOutlivesTheMainWindow_data()
{
    // clang-format off
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("ok");
    QTest::newRow("help") << "btnHelp" << "Form1" << "Command1";
    QTest::newRow("about") << "About_btn" << "frmAbout" << "cmdOK";
    // clang-format on
}

void TestAboutHelp::windowOutlivesTheMainWindow()
{
    QFETCH(QString, button);
    QFETCH(QString, window);
    QFETCH(QString, ok);
    frmTip *main = loadMain();
    QTest::mouseClick(main->findChild<QPushButton *>(button), Qt::LeftButton);
    QWidget *w =
        window == QLatin1String("Form1") ? static_cast<QWidget *>(Form1::existing()) : frmAbout::existing();
    QVERIFY(w);
    QPointer<QWidget> alive(w);

    if (window == QLatin1String("Form1"))
        QTest::mouseClick(main->ui().cmdOK, Qt::LeftButton); // as the user closes it
    else
        main->close(); // the about window holds the focus; only the program can close it
    // The main window's close may be processed later, so this check is polled.
    QTRY_VERIFY(!frmTip::existing());
    QVERIFY(!alive.isNull());
    QVERIFY(w->isVisible());
    // The program keeps running while any of its windows is still live.
    QVERIFY(ProgramLifetime::liveCount() > 0); // the program keeps running

    QTest::mouseClick(w->findChild<QPushButton *>(ok), Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());
    // Closing the last window brings the live count to zero.
    QCOMPARE(ProgramLifetime::liveCount(), 0); // and now it ends
}

void TestAboutHelp::everyControlHasAnAccessibleName_data()
{
    QTest::addColumn<QString>("window");
    // The main window is in the list too; tests reach it through loadMain because create does not
    // know it.
    for (const char *window : {"frmTip", "options", "frmAbout", "Form1"})
        QTest::newRow(window) << QString::fromLatin1(window);
}

void TestAboutHelp::everyControlHasAnAccessibleName()
{
    // What a screen reader announces: every control that takes the focus or
    // shows something, whether it names itself by its caption or was given
    // a name.
    QFETCH(QString, window);
    QWidget *w = window == QLatin1String("frmTip") ? loadMain() : create(window);
    w->show();
    const auto controls = w->findChildren<QWidget *>();
    for (QWidget *c : controls) {
        // A control counts if it takes the focus or shows text. Hidden and unnamed ones are
        // skipped, such as the internal parts of a scroll area.
        const bool interesting = c->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel *>(c)
                                 || qobject_cast<QLineEdit *>(c) || qobject_cast<QPlainTextEdit *>(c);
        if (!interesting || !c->isVisibleTo(w) || c->objectName().isEmpty())
            continue;
        QAccessibleInterface *face = QAccessible::queryAccessibleInterface(c);
        QVERIFY2(face, qPrintable(c->objectName()));
        const QString name = face->text(QAccessible::Name);
        // A name made only of spaces counts as empty.
        QVERIFY2(!name.trimmed().isEmpty(), qPrintable(c->objectName()));
        // Said as words: a caption's trailing space is no part of its name.
        QVERIFY2(name == name.trimmed(), qPrintable(c->objectName() + QLatin1String(": '") + name + u'\''));
    }
}

void TestAboutHelp::accessibleTreeHoldsTogether_data()
{
    // The same four windows as the name test.
    everyControlHasAnAccessibleName_data();
}

void TestAboutHelp::accessibleTreeHoldsTogether()
{
    // A reader walks down by children and back up by parents: each object
    // has as its parent the one that lists it, at the place that one says,
    // and every control the user can reach is somewhere in the tree.
    QFETCH(QString, window);
    QWidget *w = window == QLatin1String("frmTip") ? loadMain() : create(window);
    w->show();
    // A stack: takeLast walks the tree depth first, starting from the window itself.
    QList<QAccessibleInterface *> todo{QAccessible::queryAccessibleInterface(w)};
    QSet<QObject *> reached;
    while (!todo.isEmpty()) {
        QAccessibleInterface *parent = todo.takeLast();
        reached.insert(parent->object());
        for (int i = 0; i < parent->childCount(); ++i) {
            QAccessibleInterface *child = parent->child(i);
            // A listed child that has no interface fails here, naming its parent.
            QVERIFY2(child, qPrintable(parent->text(QAccessible::Name)));
            const QString where =
                parent->text(QAccessible::Name) + QLatin1String(" > ") + child->text(QAccessible::Name);
            // Going down to a child and back up must return to the same parent.
            QVERIFY2(child->parent() == parent, qPrintable(where));
            // The child's reported index must match the position it was listed at.
            QVERIFY2(parent->indexOfChild(child) == i, qPrintable(where));
            todo << child;
        }
    }
    const auto controls = w->findChildren<QWidget *>();
    for (QWidget *c : controls) {
        // Every visible, named control that takes the focus must have been reached from the
        // window's root.
        if (c->focusPolicy() != Qt::NoFocus && c->isVisibleTo(w) && !c->objectName().isEmpty())
            QVERIFY2(reached.contains(c), qPrintable(c->objectName()));
    }
}

// QTEST_MAIN builds the application object and runs every private slot. The moc include is needed
// because the Q_OBJECT class is declared in this file.
QTEST_MAIN(TestAboutHelp)
#include "tst_about_help.moc"
