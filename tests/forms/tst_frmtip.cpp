// The main window: what it shows at load, Next, OK and the close box, the
// order method's memory, and the keyboard.

#include "forms/common/control_factory.h"
#include "forms/common/twip_layout.h"
#include "forms/common/user_warning.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_context_menu.h"
#include "forms/frmTip/tip_picture.h"
#include "forms/frmTip/tip_text_view.h"
#include "lifetime/program_lifetime.h"
#include "lifetime/session_end.h"
#include "settings/settings.h"
#include "tests/common/changing_store.h"
#include "tests/common/isolated_env.h"
#include "tests/common/window_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QElapsedTimer>
#include <QFile>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextDocument>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QTest>

#include <cmath>
#include <memory>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace quenrith;

namespace {

// Ends the main window as a row says: "ok" its OK, "close" the close box,
// anything else the end of the session.
bool endTheWindow(frmTip *w, const QString &end)
{
    // "ok" clicks OK and returns true whatever that click led to. "close" hands back close()'s own
    // result, so a window that refuses to close shows up as false. Any other value calls
    // endSession and returns true.
    if (end == QLatin1String("ok"))
        w->ui().cmdOK->click();
    else if (end == QLatin1String("close"))
        return w->close();
    else
        endSession();
    return true;
}

// The columns of `label` that its text inks: the first and the last.
std::pair<int, int> inkedColumns(QLabel *label)
{
    // Untouched pixels keep alpha 0 because the image starts transparent. A pixel counts as ink
    // only if it is not transparent and also differs from the top-left pixel, which holds the
    // label's background if the label paints one.
    QImage image(label->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    label->render(&image);
    int first = -1, last = -1;
    // Columns are scanned from left to right, and the first inked pixel found in a column settles
    // it, so `first` ends as the leftmost inked column and `last` as the rightmost. Both stay -1
    // when nothing is inked.
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qAlpha(image.pixel(x, y)) > 0 && image.pixel(x, y) != image.pixel(0, 0)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
        }
    }
    return {first, last};
}

// The WCAG contrast ratio of two colours.
// Draws the windows in `name`'s style and standard palette until the end of
// the scope, closing the main window before the old look comes back.
class StyleForTest
{
public:
    // QStyleFactory::create gives null for a style name it does not know. In that case nothing is
    // changed and installed() reports false, so the caller can skip. The old style's name and
    // palette are taken before anything is switched.
    explicit StyleForTest(const QString &name)
        : m_style(QStyleFactory::create(name)), m_before(QApplication::style()->name()),
          m_palette(QApplication::palette())
    {
        if (!m_style)
            return;
        QApplication::setStyle(m_style);
        // The palette is set after the style so that the windows use that style's own standard
        // colours rather than the previous ones.
        QApplication::setPalette(m_style->standardPalette());
    }
    // With no style installed there is nothing to undo. Otherwise the old style is restored by its
    // name, so QApplication creates a fresh instance of it.
    ~StyleForTest()
    {
        if (!m_style)
            return;
        delete frmTip::existing();
        QApplication::setStyle(m_before);
        QApplication::setPalette(m_palette);
    }
    // The pointer turns into a bool: false only when the style name was unknown.
    bool installed() const { return m_style; }

private:
    // Null when the name was unknown. Once passed to QApplication::setStyle, the application owns
    // it.
    QStyle *m_style;
    QString m_before;
    QPalette m_palette;
};

// Each channel is scaled to 0..1 and linearised: values up to 0.04045 are divided by 12.92, larger
// ones go through the 2.4 power curve. The weighted sum is a luminance from 0 to 1. The ratio puts
// the lighter colour on top, so argument order does not matter. It runs from 1 for equal colours
// to 21 for black on white: (1 + 0.05) / (0 + 0.05) = 21.
double contrast(QRgb a, QRgb b)
{
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double s = v / 255.0;
            return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

} // namespace

// Each test slot runs between init and cleanup with a fresh WindowFixture. Each `_data` slot fills
// the rows its test runs once per row.
class TestFrmTip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void freshUserWithTenTips();
    void okEndsTheFirstRun();
    void closeBoxKeepsRegistering_data();
    void closeBoxKeepsRegistering();
    void positionStoredWhenTheWindowUnloads_data();
    void positionStoredWhenTheWindowUnloads();
    void randomMethodStoresNoPosition();
    void eachActionReadsTheOptionsOnce();
    void orderMethod_data();
    void orderMethod();
    void missingFile();
    void emptyFile();
    void unreadableFileSaysWhy();
    void lineWithoutSourceEmptiesTheLabels();
    void tipTextIsShownAsWritten_data();
    void tipTextIsShownAsWritten();
    void caretAfterTheSplit_data();
    void caretAfterTheSplit();
    void shownPart_data();
    void shownPart();
    void hugeTipIsCutNotFrozen();
    void longSourceFits_data();
    void longSourceFits();
    void narratorAndSourceApart_data();
    void narratorAndSourceApart();
    void valueFramesStandApart_data();
    void valueFramesStandApart();
    void tipTextCannotBeEdited();
    void escAndEnterPressOk_data();
    void escAndEnterPressOk();
    void enterPressesTheFocusedButton();
    void focusAndTabOrder();
    void firstFocusIsShown();
    void buttonsReadAsQtReadsThem_data();
    void buttonsReadAsQtReadsThem();
    void everyCaptionFits();
    void registrationFailureDoesNotStopTheLoad();
    void unusableOptionsFile_data();
    void unusableOptionsFile();
    void failedSaveAtUnloadIsShown_data();
    void failedSaveAtUnloadIsShown();

private:
    // Writes `data` as the collection unless it is null; a null array leaves the file as it is. It
    // then fixes the random source to return `r`. It returns nullptr only when writing fails.
    // QByteArray("") is not null, so it writes an empty file.
    frmTip *load(const QByteArray &data, float r = 0.0f);
    // A new Settings on each call, so every read sees what the window has stored by then.
    Settings settings() const { return Settings(Settings::applicationName()); }

    // Recreated by init and reset by cleanup, so no test sees another's files.
    std::unique_ptr<WindowFixture> m_fx;
};

void TestFrmTip::init()
{
    // Each test writes its own collection, if any.
    m_fx = std::make_unique<WindowFixture>(QByteArray());
}

void TestFrmTip::cleanup()
{
    // Windows are closed while the fixture still exists, before its environment goes.
    WindowFixture::closeWindows();
    m_fx.reset();
}

frmTip *TestFrmTip::load(const QByteArray &data, float r)
{
    // writeData is called only for non-null data, thanks to the short-circuit.
    if (!data.isNull() && !m_fx->writeData(data))
        return nullptr;
    // The override is set before instance(), so the tip chosen at load already follows `r`.
    frmTip::randomSource().setOverride([r] { return r; });
    frmTip *w = frmTip::instance();
    w->show();
    return w;
}

void TestFrmTip::freshUserWithTenTips()
{
    frmTip *w = load(tenTips(), 0.35f); // floor(0.35 * 10 + 1) = 4
    QVERIFY(w);
    const auto &ui = w->ui();
    // The saying, source, narrator and number all come from the same line, tip 4 of 10.
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip 4"));
    QCOMPARE(ui.Label3->text(), QStringLiteral("Source 4"));
    QCOMPARE(ui.Label2->text(), QStringLiteral("Narrator 4"));
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("4"));
    QCOMPARE(ui.Totallblv->text(), QStringLiteral("10"));
    QCOMPARE(ui.Methodlblv->text(), QStringLiteral("Random"));
    QCOMPARE(w->windowTitle(), QStringLiteral("Quenrith Version 1.0"));

    // First run: registered for the working directory.
    QCOMPARE(m_fx->launcher.modes, QList<RegistrationMode>{RegistrationMode::Register});
    // The start directory is stored with native separators.
    QCOMPARE(w->module1().StartDir, QDir::toNativeSeparators(m_fx->env.workDir()));
    QFile reg(m_fx->env.workDir() + QStringLiteral("/Regtemp.reg"));
    QVERIFY(reg.open(QIODevice::ReadOnly));
    // The registration file must end with the quoted path to the executable, two backslashes
    // before its name, followed by an empty CRLF line.
    QVERIFY(reg.readAll().endsWith("\\\\quenrith.exe\"\r\n\r\n"));

    // floor(0.95 * 10 + 1) = 10, the last tip, so Next shows tip 10.
    frmTip::randomSource().setOverride([] { return 0.95f; });
    ui.cmdNextTip->click();
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("10"));
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip 10"));
}

void TestFrmTip::okEndsTheFirstRun()
{
    // With the default r of 0, the load shows tip 1.
    frmTip *w = load(tenTips());
    QPointer<frmTip> guard(w);
    w->ui().cmdOK->click();
    // The window is destroyed later, not during the click, so the QPointer is polled until it
    // clears.
    QTRY_VERIFY(guard.isNull()); // unloaded
    // OK ends the first run. Order stays off and no Start is written, because the method was
    // random.
    QCOMPARE(settings().read(QStringLiteral("FirstTime"), {}), QStringLiteral("False"));
    QVERIFY(!settings().order());
    QCOMPARE(settings().read(QStringLiteral("Start"), QStringLiteral("<none>")), QStringLiteral("<none>"));

    // Reloading without new data keeps the file. With FirstTime now False, nothing registers.
    m_fx->launcher.modes.clear();
    load(QByteArray());
    QVERIFY(m_fx->launcher.modes.isEmpty());
}

void TestFrmTip::closeBoxKeepsRegistering_data()
{
    QTest::addColumn<QString>("show"); // "Show Hadith At Startup" as stored
    QTest::addColumn<bool>("registers");

    // Absent, "1", "2" and a non-number all register again; only "0" does not.
    QTest::newRow("absent") << QString() << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow("2") << "2" << true;
    QTest::newRow("not a number") << "abc" << true;
    // The user turned start at login off: it stays off.
    QTest::newRow("0") << "0" << false;
}

void TestFrmTip::closeBoxKeepsRegistering()
{
    // Closed with the close box, so the first run is not over.
    QFETCH(QString, show);
    // A null `show` means the key is never written.
    QFETCH(bool, registers);
    if (!show.isNull())
        QVERIFY(settings().write(QStringLiteral("Show Hadith At Startup"), show));
    frmTip *w = load(tenTips());
    QVERIFY(w->close());
    // QTRY waits for the deferred deletion after close().
    QTRY_VERIFY(!frmTip::existing());
    QVERIFY(settings().firstTime());

    // A second load, with registration calls cleared, shows whether this one registers again.
    m_fx->launcher.modes.clear();
    load(QByteArray());
    QCOMPARE(m_fx->launcher.modes,
             registers ? QList<RegistrationMode>{RegistrationMode::Register} : QList<RegistrationMode>{});
}

void TestFrmTip::positionStoredWhenTheWindowUnloads_data()
{
    QTest::addColumn<QString>("end"); // how the window goes

    QTest::newRow("OK") << "ok";
    QTest::newRow("close box") << "close";
    QTest::newRow("end of the session") << "session";
}

void TestFrmTip::positionStoredWhenTheWindowUnloads()
{
    // Only the unload stores the position: a tip shown is not a save.
    QFETCH(QString, end);
    // Order on and random off: with Start 4 the load shows 5, two Nexts reach 7, and back returns
    // to 6.
    Settings s = settings();
    QVERIFY(s.setOrder(true));
    QVERIFY(s.setRandom(false));
    QVERIFY(s.setStart(4));
    frmTip *w = load(tenTips());
    QCOMPARE(w->ui().Currentlblv->text(), QStringLiteral("5"));
    w->ui().cmdNextTip->click();
    w->ui().cmdNextTip->click();
    w->actions()->back();
    QCOMPARE(w->ui().Currentlblv->text(), QStringLiteral("6"));
    // Showing tips wrote nothing yet: Start is still 4.
    QCOMPARE(s.read(QStringLiteral("Start"), {}), QStringLiteral("4"));

    QVERIFY(endTheWindow(w, end));
    QTRY_VERIFY(!frmTip::existing());
    // The unload wrote the tip last shown, 6.
    QCOMPARE(s.read(QStringLiteral("Start"), {}), QStringLiteral("6"));
}

// Another copy of the program saves "Random" between any two reads: the
// load and each press of Next still follow one value, never both ways of
// choosing a tip, nor neither.
void TestFrmTip::eachActionReadsTheOptionsOnce()
{
    // A fixed FirstTime keeps the load from registering. "Random" is given as a list of values
    // that the store hands out across reads. `reads` counts the reads, and textAt tells what a
    // given read saw.
    ChangingStore store;
    store.values = {{"FirstTime", "False"}};
    store.changing = {{"Random", {"True", "False"}}};
    // The scope guard puts the real store back on every exit, including a failed QCOMPARE, which
    // returns early from the test.
    setSettingsStoreForTesting(&store);
    const auto restore = qScopeGuard([] { setSettingsStoreForTesting(nullptr); });

    // With r = 0.75: floor(0.75 * 10 + 1) = 8.
    frmTip *w = load(tenTips(), 0.75f); // at random: tip 8; in order from 0: tip 1
    const auto &ui = w->ui();
    // Which value the load read is not fixed here, so the method label decides which tip is
    // expected.
    const bool randomAtLoad = ui.Methodlblv->text() == QStringLiteral("Random");
    QCOMPARE(ui.Currentlblv->text(), randomAtLoad ? QStringLiteral("8") : QStringLiteral("1"));
    // The load read the options exactly once.
    QCOMPARE(store.reads, 1);

    for (int press = 1; press <= 4; ++press) {
        // The read count before a press indexes the value that this press will read.
        const qsizetype read = store.reads;
        const int before = ui.Currentlblv->text().toInt();
        ui.cmdNextTip->click();
        const bool random = store.textAt(QStringLiteral("Random"), read) == QStringLiteral("True");
        // At random, r still gives 8. In order, the next tip wraps: from 10, 10 % 10 + 1 = 1.
        QCOMPARE(ui.Currentlblv->text(), QString::number(random ? 8 : before % 10 + 1));
        // Each press reads the options once more, never twice.
        QCOMPARE(store.reads, read + 1);
    }
}

void TestFrmTip::randomMethodStoresNoPosition()
{
    Settings s = settings();
    QVERIFY(s.setStart(4));
    // r = 0.05 gives tip 1 at random. Under the random method the close box leaves Start at 4.
    frmTip *w = load(tenTips(), 0.05f);
    w->ui().cmdNextTip->click();
    QVERIFY(w->close());
    QCOMPARE(s.read(QStringLiteral("Start"), {}), QStringLiteral("4"));
}

void TestFrmTip::orderMethod_data()
{
    // clang-format off
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("next");

    // Values past the end, zero, negative and INT_MAX all restart at 1, and INT_MAX then moves on
    // to 2 without overflowing. A non-number gives 2, then 3.
    QTest::newRow("Start 4") << "4" << "5" << "6";
    QTest::newRow("Start 10 wraps") << "10" << "1" << "2";
    QTest::newRow("Start 9") << "9" << "10" << "1";
    QTest::newRow("Start past the end") << "500" << "1" << "2";
    QTest::newRow("Start 0") << "0" << "1" << "2";
    QTest::newRow("negative Start") << "-5" << "1" << "2";
    QTest::newRow("largest Start") << "2147483647" << "1" << "2";
    QTest::newRow("Start not a number") << "abc" << "2" << "3";
    // clang-format on
}

void TestFrmTip::orderMethod()
{
    QFETCH(QString, start);
    QFETCH(QString, first);
    QFETCH(QString, next);
    Settings s = settings();
    QVERIFY(s.setOrder(true));
    QVERIFY(s.setRandom(false));
    // setStartText writes the raw text, so non-numbers and out-of-range values reach the window
    // exactly as stored.
    QVERIFY(s.setStartText(start));

    frmTip *w = load(tenTips());
    const auto &ui = w->ui();
    QCOMPARE(ui.Methodlblv->text(), QStringLiteral("By order"));
    QCOMPARE(ui.Currentlblv->text(), first);
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip ") + first);
    ui.cmdNextTip->click();
    QCOMPARE(ui.Currentlblv->text(), next);
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip ") + next);

    w->close(); // the close box stores the tip last shown
    // The close stored `next`, the tip shown last.
    QCOMPARE(s.read(QStringLiteral("Start"), {}), next);
}

void TestFrmTip::missingFile()
{
    frmTip *w = load(QByteArray());
    const auto &ui = w->ui();
    // The message uses CRLF line breaks.
    QString message = frmTip::notFoundMessage();
    QCOMPARE(message, QStringLiteral("That the hadith.dat file was not found? \r\n\r\nCreate a text file named "
                                     "hadith.dat using NotePad with 1 tip per line. Then place it in the "
                                     "same directory as the application. "));
    // The text view holds line breaks as "\n", so the message is converted before comparing.
    message.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QCOMPARE(tip_text::sayingText(ui.TipText), message);
    QCOMPARE(ui.Totallblv->text(), QStringLiteral("0"));
    // With no file, the current number is a row of question marks and the total is 0.
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("???????"));
    QCOMPARE(ui.Label2->text(), QStringLiteral("Loading..."));
    QCOMPARE(ui.Label3->text(), QStringLiteral("Loading.."));

    // Next still moves the number to 1 and keeps the same message.
    ui.cmdNextTip->click();
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("1"));
    QCOMPARE(tip_text::sayingText(ui.TipText), message);
}

void TestFrmTip::emptyFile()
{
    // A non-null empty array writes an empty file. That is a different case from a missing file:
    // it shows the loading text and number 1.
    frmTip *w = load(QByteArray(""));
    const auto &ui = w->ui();
    QCOMPARE(ui.Totallblv->text(), QStringLiteral("0"));
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Loading Hadith....\n"));
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("1"));
    QCOMPARE(ui.Label2->text(), QStringLiteral("Loading..."));
}

void TestFrmTip::unreadableFileSaysWhy()
{
#ifdef Q_OS_UNIX
    // Permission bits do not stop root from reading, so this check would not hold.
    if (::geteuid() == 0)
        QSKIP("root reads every file");
    QFile f(m_fx->dataFile);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("secret\r\n");
    f.close();
    // Only write permission is left to the owner: the file exists but cannot be read.
    QVERIFY(QFile::setPermissions(m_fx->dataFile, QFileDevice::WriteOwner));
    // Null data, so the prepared file is not overwritten.
    frmTip *w = load(QByteArray());
    const QString text = tip_text::sayingText(w->ui().TipText);
    // The message begins with a fixed sentence and names the file with native separators.
    QVERIFY2(text.startsWith(QStringLiteral("The hadith.dat file could not be read: ")), qPrintable(text));
    QVERIFY(text.contains(QDir::toNativeSeparators(m_fx->dataFile)));
    QCOMPARE(w->ui().Totallblv->text(), QStringLiteral("0"));
#else
    QSKIP("needs POSIX permissions");
#endif
}

void TestFrmTip::lineWithoutSourceEmptiesTheLabels()
{
    Settings s = settings();
    // Random off, so Next goes from the first line to the second.
    QVERIFY(s.setRandom(false));
    // A line is split into saying, "$" source and "*" narrator. The second line has no marks.
    frmTip *w = load("first$src*nar\r\nno marks here\r\n");
    const auto &ui = w->ui();
    QCOMPARE(ui.Label3->text(), QStringLiteral("src"));
    ui.cmdNextTip->click();
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("no marks here"));
    // The labels are emptied rather than keeping the first line's source and narrator.
    QCOMPARE(ui.Label3->text(), QString());
    QCOMPARE(ui.Label2->text(), QString());
}

void TestFrmTip::tipTextIsShownAsWritten_data()
{
    // clang-format off
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("saying");
    QTest::addColumn<QString>("source");
    QTest::addColumn<QString>("narrator");

    // Each row's bytes are split at "$" and "*" into the three expected strings.
    QTest::newRow("arabic, right to left")
        << QByteArray("\xD8\xA7\xD9\x84\xD8\xAF\xD9\x8A\xD9\x86 \xD8\xA7\xD9\x84\xD9\x86\xD8\xB5\xD9\x8A\xD8\xAD\xD8\xA9"
                      "$\xD9\x85\xD8\xB3\xD9\x84\xD9\x85 55*\xD8\xAA\xD9\x85\xD9\x8A\xD9\x85")
        << QStringLiteral("الدين النصيحة") << QStringLiteral("مسلم 55") << QStringLiteral("تميم");
    // Tags must come through literally in all three places, not as formatting.
    QTest::newRow("markup stays text")
        << QByteArray("<b>bold</b>$<img src=x>*<i>n</i>") << QStringLiteral("<b>bold</b>")
        << QStringLiteral("<img src=x>") << QStringLiteral("<i>n</i>");
    // A "&" is shown as written, not taken as a keyboard shortcut marker.
    QTest::newRow("ampersand is not an access key")
        << QByteArray("a & b$Q&A*T&T") << QStringLiteral("a & b") << QStringLiteral("Q&A") << QStringLiteral("T&T");
    QTest::newRow("windows-1252 file") << QByteArray("caf\xE9$s\x92s*\x80") << QStringLiteral("café")
                                       << QStringLiteral("s’s") << QStringLiteral("€");
    // clang-format on
}

void TestFrmTip::tipTextIsShownAsWritten()
{
    QFETCH(QByteArray, line);
    frmTip *w = load(line);
    const auto &ui = w->ui();
    QTEST(tip_text::sayingText(ui.TipText), "saying");
    QTEST(ui.Label3->text(), "source");
    QTEST(ui.Label2->text(), "narrator");
    // Plain text format is what keeps markup and "&" literal in the labels.
    QCOMPARE(ui.Label3->textFormat(), Qt::PlainText);
    QCOMPARE(ui.Label2->textFormat(), Qt::PlainText);
    // A saying in a right-to-left script is laid out from the right.
    const bool rtl = QTest::currentDataTag() == QLatin1String("arabic, right to left");
    // The first line of the first block: in right-to-left text its right edge sits at the viewport
    // width less the document margin, otherwise its left edge sits at the margin. Two pixels of
    // slack are allowed.
    const QTextBlock saying = ui.TipText->document()->firstBlock();
    const QRectF first = saying.layout()->lineAt(0).naturalTextRect();
    const qreal margin = ui.TipText->document()->documentMargin();
    const qreal width = ui.TipText->viewport()->width();
    if (rtl)
        QVERIFY2(qAbs(first.right() - (width - margin)) <= 2, qPrintable(QString::number(first.right())));
    else
        QVERIFY2(qAbs(first.left() - margin) <= 2, qPrintable(QString::number(first.left())));
}

void TestFrmTip::caretAfterTheSplit_data()
{
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<int>("nexts"); // Next presses after the load
    QTest::addColumn<int>("caret");

    // After the split the caret sits after the first character, position 1. With an empty saying
    // it sits at 0.
    QTest::newRow("after the first character") << QByteArray("Saying$s*n\r\n") << 0 << 1;
    QTest::newRow("empty saying") << QByteArray("$s*n\r\n") << 0 << 0;
    // A line without "$" is shown whole, and the caret stays where the new
    // text put it: at the start, also after a line that moved it.
    QTest::newRow("no $") << QByteArray("No marks here\r\n") << 0 << 0;
    QTest::newRow("no $ after a split line") << QByteArray("Saying$s*n\r\nNo marks*here\r\n") << 1 << 0;
}

void TestFrmTip::caretAfterTheSplit()
{
    QFETCH(QByteArray, data);
    QFETCH(int, nexts);
    // Random off, so each Next reaches the following line.
    QVERIFY(settings().setRandom(false));
    frmTip *w = load(data);
    for (int i = 0; i < nexts; ++i)
        w->ui().cmdNextTip->click();
    QTEST(w->ui().TipText->textCursor().position(), "caret");
    // The caret is set without selecting anything.
    QVERIFY(!w->ui().TipText->textCursor().hasSelection());
}

void TestFrmTip::shownPart_data()
{
    // clang-format off
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("shown");

    // `limit` counts UTF-16 units, ellipsis included. "abcd" with limit 3 keeps two characters
    // plus "…" for 3 units. "abc" fits whole.
    QTest::newRow("short") << "abc" << 3 << "abc";
    QTest::newRow("empty") << "" << 3 << "";
    QTest::newRow("one over") << "abcd" << 3 << QStringLiteral("ab…");
    // The moon is a surrogate pair of 2 units. "a" plus the pair plus "…" would take 4 units over
    // a limit of 3, and the pair is never split, so only "a…" is left.
    QTest::newRow("no half character") << QStringLiteral("a🌙b") << 3 << QStringLiteral("a…");
    // With limit 4: "a" (1) + pair (2) + "…" (1) = 4 units.
    QTest::newRow("pair before the cut") << QStringLiteral("a🌙🌙") << 4 << QStringLiteral("a🌙…");
    // With limit 3: pair (2) + "…" (1) = 3 units.
    QTest::newRow("whole character kept")
        << QStringLiteral("🌙🌙") << 3 << QStringLiteral("🌙…");
    // clang-format on
}

void TestFrmTip::shownPart()
{
    QFETCH(QString, text);
    QFETCH(int, limit);
    QTEST(frmTip::shownPart(text, limit), "shown");
}

void TestFrmTip::hugeTipIsCutNotFrozen()
{
    // Eight megabytes in one line: the window must come up at once.
    const QByteArray saying(8 << 20, 'x');
    const QByteArray source(100000, 's');
    QElapsedTimer timer;
    timer.start();
    frmTip *w = load(saying + "$" + source + "*n\r\n");
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // The whole load, up to the window being exposed, must take less than 5000 ms.
    QVERIFY2(timer.elapsed() < 5000, qPrintable(QString::number(timer.elapsed())));
    const QString shown = tip_text::sayingText(w->ui().TipText);
    // The saying is cut to exactly kMaxShownSaying characters, the last one being "…".
    QCOMPARE(shown.size(), frmTip::kMaxShownSaying);
    QVERIFY(shown.endsWith(u'\u2026'));
    QCOMPARE(fullText(w->ui().Label3).size(), frmTip::kMaxShownLabel);
    QVERIFY(w->ui().Label3->text().endsWith(u'\u2026'));
    // The short narrator is not cut.
    QCOMPARE(w->ui().Label2->text(), QStringLiteral("n"));
}

// A source too long for its label: first a smaller size of the same font,
// then cut with "…" at its logical end; drawn inside the label either way,
// and whole in the tooltip and for a screen reader.
void TestFrmTip::longSourceFits_data()
{
    QTest::addColumn<QString>("word");  // repeated to the length asked for
    QTest::addColumn<double>("widths"); // the text's width at the label's own size, in label widths
    QTest::addColumn<QString>("shown"); // "whole", "smaller" or "cut"

    QTest::newRow("fits") << "Source" << 0.5 << "whole";
    QTest::newRow("a little too long") << "Collection" << 1.08 << "smaller";
    QTest::newRow("far too long") << "Collection" << 4.0 << "cut";
    QTest::newRow("far too long, right to left") << QStringLiteral("مصدر") << 4.0 << "cut";
}

void TestFrmTip::longSourceFits()
{
    QFETCH(QString, word);
    QFETCH(double, widths);
    QFETCH(QString, shown);

    // A first load only measures the label's own font and the room inside it.
    frmTip *w = load(QByteArray("S$x*n\r\n"));
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QLabel *label = w->ui().Label3;
    const QFont own = label->font();
    const qreal room = label->contentsRect().width();
    // Builds "word 1 word 2 …" until its width in the own font reaches `widths` times the room,
    // then chops characters while the text would still be at or over that width without its last
    // one. The text thus ends right at the target, for example half the room for "fits".
    QString text = word + u' ' + QString::number(1);
    for (int i = 2; QFontMetricsF(own).horizontalAdvance(text) < widths * room; ++i)
        text += u' ' + word + u' ' + QString::number(i);
    while (QFontMetricsF(own).horizontalAdvance(text.chopped(1)) >= widths * room)
        text.chop(1);
    // Chopping can leave a trailing space; trimming drops it.
    text = text.trimmed();
    // The measuring window is deleted so that load builds a new window with the measured text.
    delete w;
    w = load((QStringLiteral("S$") + text + QStringLiteral("*n\r\n")).toUtf8());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    label = w->ui().Label3;

    // The size asked for; the screen may round it to whole pixels.
    const qreal points = label->font().pointSizeF();
    // "whole" keeps the own size; "smaller" goes below it but not below kMinFittedPoints; "cut"
    // uses kMinFittedPoints and ends in "…".
    if (shown == QStringLiteral("whole")) {
        QCOMPARE(label->text(), text);
        QCOMPARE(QFontInfo(label->font()).pointSizeF(), QFontInfo(own).pointSizeF());
    } else if (shown == QStringLiteral("smaller")) {
        QCOMPARE(label->text(), text);
        QVERIFY2(points < QFontInfo(own).pointSizeF() && points >= kMinFittedPoints,
                 qPrintable(QString::number(points)));
    } else {
        QVERIFY2(label->text().endsWith(u'\u2026'), qPrintable(label->text()));
        // The logical start is kept, for either direction.
        QVERIFY2(text.startsWith(label->text().chopped(1)), qPrintable(label->text()));
        QCOMPARE(points, kMinFittedPoints);
    }
    // Painted inside the label: the end of the text runs into no edge.
    const auto [first, last] = inkedColumns(label);
    // Right-to-left text is cut at its left edge, so its ink must start after column 0.
    // Left-to-right ink must end before the last column.
    const bool rtl = text.isRightToLeft();
    QVERIFY2(first >= 0 && (rtl ? first > 0 : last < label->width() - 1),
             qPrintable(QStringLiteral("ink from %1 to %2 of %3").arg(first).arg(last).arg(label->width())));
    // The tooltip and the screen reader's value both carry the whole text, even when the label
    // shows it cut.
    QCOMPARE(label->toolTip(), text);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(label);
    QVERIFY(iface);
    QCOMPARE(iface->text(QAccessible::Value), text);
}

void TestFrmTip::narratorAndSourceApart_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<QByteArray>("line");

    // Each text runs to the edge the other one starts from: a long narrator
    // on the left, or an Arabic source drawn from the right and cut at its
    // left end.
    const QByteArray english = "Saying 3$Source 3*" + QByteArray("Narrator 3 ").repeated(12).trimmed() + "\r\n";
    const QByteArray arabic = (QStringLiteral("القول 3$") + QStringLiteral("المصدر 3 ").repeated(12).trimmed()
                               + QStringLiteral("*الراوي 3\r\n"))
                                  .toUtf8();
    // Three styles in two directions make six rows.
    for (const char *style : {"fusion", "windows", "adwaita-dark"}) {
        QTest::addRow("%s, left to right", style) << QString::fromLatin1(style) << english;
        QTest::addRow("%s, right to left", style) << QString::fromLatin1(style) << arabic;
    }
}

// Side by side, the narrator and the source must not read as one line:
// between the two texts as painted, a line is drawn across their height,
// whether the style draws frames or not.
void TestFrmTip::narratorAndSourceApart()
{
    QFETCH(QString, style);
    QFETCH(QByteArray, line);
    // The style stays in place to the end of the test, so the window is deleted before the old
    // style returns.
    const StyleForTest look(style);
    if (!look.installed())
        QSKIP("the style is not installed (adwaita-dark: adwaita-qt6)");

    frmTip *w = load(line);
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Grabs are converted to RGB32 so that pixels compare the same way in both shots.
    const auto shot = [w] { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage with = shot();
    // Widget coordinates are multiplied by this ratio to land on image pixels.
    const qreal dpr = with.devicePixelRatio();
    QLabel *narrator = w->ui().Label2;
    QLabel *source = w->ui().Label3;
    const QString narratorText = narrator->text(), sourceText = source->text();
    // A second shot with both labels empty. The pixels that differ between the two shots are the
    // texts' ink. The texts are put back afterwards.
    narrator->setText(QString());
    source->setText(QString());
    const QImage bare = shot();
    narrator->setText(narratorText);
    source->setText(sourceText);

    // Where each label's text inks the window.
    const auto inked = [&](QLabel *label) {
        // The label's rectangle in window coordinates, scaled to image pixels.
        const QRect r(QPointF(label->mapTo(w, QPoint(0, 0))).toPoint() * dpr, label->size() * dpr);
        QRect ink;
        for (int y = r.top(); y <= r.bottom(); ++y) {
            for (int x = r.left(); x <= r.right(); ++x) {
                if (with.pixel(x, y) != bare.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    };
    const QRect left = inked(narrator), right = inked(source);
    QVERIFY(!left.isEmpty() && !right.isEmpty());
    // The narrator's ink must end strictly left of where the source's begins.
    QVERIFY2(left.right() < right.left(), "the narrator's text runs into the source's");

    // The strongest line between them: a column that stands out, in every
    // row of the two texts, from what lies behind each text's near end.
    const int top = std::min(left.top(), right.top()), bottom = std::max(left.bottom(), right.bottom());
    // `best` starts at 1, the lowest possible ratio, so no gap between the texts leaves it at 1
    // and fails. `weakest` starts at 21, the highest ratio. Each column keeps its lowest contrast
    // over all rows, measured against the bare background at both texts' near ends, and the
    // strongest of those columns wins.
    double best = 1;
    for (int x = left.right() + 1; x < right.left(); ++x) {
        double weakest = 21;
        for (int y = top; y <= bottom; ++y) {
            const QRgb at = with.pixel(x, y);
            weakest = std::min(
                {weakest, contrast(at, bare.pixel(left.right(), y)), contrast(at, bare.pixel(right.left(), y))});
        }
        best = std::max(best, weakest);
    }
    // Logs the width of the gap and the best ratio found, which helps judge a failure.
    qInfo("%d pixels between the texts; the strongest line between them %.2f", right.left() - left.right() - 1,
          best);
    // Fusion's own frame, faint as it is, reaches 1.2 on its light face.
    QVERIFY2(best >= 1.15,
             qPrintable(
                 QStringLiteral("no line between the narrator and the source: at best %1").arg(best, 0, 'f', 2)));
}

void TestFrmTip::valueFramesStandApart_data()
{
    QTest::addColumn<QString>("style");
    // One row per style.
    for (const char *style : {"fusion", "windows", "adwaita-dark"})
        QTest::addRow("%s", style) << QString::fromLatin1(style);
}

// The number, total and method frames lie one under the other, their
// places overlapping a little: what each draws (its border, its value) must
// still end above where the next one's begins.
void TestFrmTip::valueFramesStandApart()
{
    QFETCH(QString, style);
    const StyleForTest look(style);
    if (!look.installed())
        QSKIP("the style is not installed (adwaita-dark: adwaita-qt6)");
    frmTip *w = load(tenTips());
    QVERIFY(QTest::qWaitForWindowExposed(w));
    const auto shot = [w] { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage all = shot();
    // A frame is hidden for one shot and shown again. Every pixel that differs is part of what it
    // draws, and their bounding rectangle is its drawn area.
    const auto drawnBy = [&](QWidget *frame) {
        frame->hide();
        const QImage without = shot();
        frame->show();
        QRect ink;
        for (int y = 0; y < all.height(); ++y) {
            for (int x = 0; x < all.width(); ++x) {
                if (all.pixel(x, y) != without.pixel(x, y))
                    ink |= QRect(x, y, 1, 1);
            }
        }
        return ink;
    };
    const auto &ui = w->ui();
    // Frame3, Frame4 and Frame5 hold the number, the total and the method.
    const QRect current = drawnBy(ui.Frame3), total = drawnBy(ui.Frame4), method = drawnBy(ui.Frame5);
    QVERIFY(!current.isEmpty() && !total.isEmpty() && !method.isEmpty());
    qInfo("drawn rows: %d-%d, %d-%d, %d-%d", current.top(), current.bottom(), total.top(), total.bottom(),
          method.top(), method.bottom());
    // The bounds are strict, so even one shared row fails.
    QVERIFY2(current.bottom() < total.top(), "the number's frame runs into the total's");
    QVERIFY2(total.bottom() < method.top(), "the total's frame runs into the method's");
}

void TestFrmTip::tipTextCannotBeEdited()
{
    frmTip *w = load("Saying$s*n\r\n");
    QPlainTextEdit *text = w->ui().TipText;
    // Typed keys and Backspace leave the saying unchanged, yet it stays selectable by mouse and
    // keyboard.
    text->setFocus();
    QTest::keyClicks(text, "xyz");
    QTest::keyClick(text, Qt::Key_Backspace);
    QCOMPARE(tip_text::sayingText(text), QStringLiteral("Saying"));
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByMouse);
    QVERIFY(text->textInteractionFlags() & Qt::TextSelectableByKeyboard);
    // The vertical scroll bar is always shown.
    QCOMPARE(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
}

void TestFrmTip::escAndEnterPressOk_data()
{
    // The key is stored as an int and cast back to Qt::Key when sent.
    QTest::addColumn<int>("key");
    QTest::newRow("Esc") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
}

void TestFrmTip::escAndEnterPressOk()
{
    QFETCH(int, key);
    frmTip *w = load(tenTips());
    QVERIFY(QTest::qWaitForWindowActive(w));
    QPointer<frmTip> guard(w);
    // The key goes to the picture, which holds the focus when the window opens.
    QTest::keyClick(w->ui().Picture1, Qt::Key(key));
    QTRY_VERIFY(guard.isNull());
    // FirstTime is cleared, so either key ended the window as OK does.
    QVERIFY(!settings().firstTime());
}

void TestFrmTip::enterPressesTheFocusedButton()
{
    // Random off, so the load shows 1 and each Next adds one.
    QVERIFY(settings().setRandom(false));
    frmTip *w = load(tenTips());
    QVERIFY(QTest::qWaitForWindowActive(w));
    const auto &ui = w->ui();
    QTest::mouseClick(ui.cmdNextTip, Qt::LeftButton);
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("2"));
    // The mouse click gave Next the focus.
    QCOMPARE(QApplication::focusWidget(), ui.cmdNextTip);
    // Return presses the focused Next (3), not OK: the window remains.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("3"));
    QVERIFY(frmTip::existing());
    // Esc still presses OK.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!frmTip::existing());
}

void TestFrmTip::focusAndTabOrder()
{
    frmTip *w = load(tenTips());
    QVERIFY(QTest::qWaitForWindowActive(w));
    const auto &ui = w->ui();
    // The picture holds the focus at open.
    QCOMPARE(QApplication::focusWidget(), ui.Picture1);
    const QList<QWidget *> expected{static_cast<QWidget *>(ui.TipText),
                                    ui.options_btn,
                                    ui.About_btn,
                                    ui.cmdNextTip,
                                    ui.cmdOK,
                                    ui.btnHelp,
                                    ui.Picture1};
    // Seven Tab presses go through the list and back round to the picture. Object names are
    // compared so that a failure names the widget.
    for (QWidget *next : expected) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget()->objectName(), next->objectName());
    }
}

void TestFrmTip::firstFocusIsShown()
{
    // The picture holds the focus when the window opens; it must look so.
    frmTip *w = load(tenTips());
    QVERIFY(QTest::qWaitForWindowActive(w));
    QWidget *picture = w->ui().Picture1;
    QCOMPARE(QApplication::focusWidget(), picture);
    // The same picture grabbed with and without focus.
    const QImage focused = picture->grab().toImage();
    w->ui().cmdNextTip->setFocus();
    // Waits until the focus has really moved before the second grab.
    QTRY_VERIFY(!picture->hasFocus());
    const QImage unfocused = picture->grab().toImage();
    QCOMPARE(focused.size(), unfocused.size());
    // Pixels that change with the focus, outside the book in the corner.
    int changed = 0;
    // The top-left area, up to `book` rows and a quarter of the width, is left out of the count.
    const int book = w->ui().Picture1->contentsRect().top() + picture->height() / 4;
    for (int y = 0; y < focused.height(); ++y)
        for (int x = 0; x < focused.width(); ++x)
            changed += (y > book || x > picture->width() / 4) && focused.pixel(x, y) != unfocused.pixel(x, y);
    // More changed pixels than half the width are needed, for example 51 on a picture 100 wide.
    QVERIFY2(changed > picture->width() / 2, qPrintable(QString::number(changed)));
}

void TestFrmTip::everyCaptionFits()
{
    frmTip *w = load(tenTips());
    // All descendants, not only direct children.
    const auto controls = w->findChildren<QWidget *>();
    int checked = 0;
    for (QWidget *c : controls) {
        // Only labels, buttons and group boxes carry captions.
        if (!qobject_cast<QLabel *>(c) && !qobject_cast<QAbstractButton *>(c) && !qobject_cast<QGroupBox *>(c))
            continue;
        if (c->objectName() == QLatin1String("Label2") || c->objectName() == QLatin1String("Label3"))
            continue; // these show data of any length
        if (c->objectName() == QLatin1String("tipNoticeText"))
            continue; // for screen readers, never drawn
        // The caption must fit the control at its current size.
        QVERIFY2(TwipLayout::captionFits(c, c->size()), qPrintable(c->objectName()));
        // Inside its parent too.
        QVERIFY2(c->parentWidget()->rect().contains(c->geometry()), qPrintable(c->objectName()));
        ++checked;
    }
    // At least 15 captions must be checked, so the loop cannot pass by finding few or none.
    QVERIFY(checked >= 15);
}

void TestFrmTip::registrationFailureDoesNotStopTheLoad()
{
    // The launcher is made to fail. The exact warning must appear, since QTest reports an expected
    // message that never came.
    m_fx->launcher.fail = true;
    QTest::ignoreMessage(QtWarningMsg, "quenrith: could not register to start at login: cannot start");
    // With r = 0 the load still goes on and shows tip 1.
    frmTip *w = load(tenTips(), 0.0f);
    QCOMPARE(w->ui().Currentlblv->text(), QStringLiteral("1"));
}

void TestFrmTip::unusableOptionsFile_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    // Each kind of unusable file must name its own reason in the warning.
    QTest::newRow("a folder") << "folder" << "it is not a regular file";
    QTest::newRow("a named pipe") << "fifo" << "it is not a regular file";
    QTest::newRow("over 1 MB") << "huge" << "it is larger than 1 MB";
    QTest::newRow("mode 000") << "unreadable" << "Permission denied";
    // clang-format on
}

void TestFrmTip::unusableOptionsFile()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    // Root reads a file of mode 000, so that row would not fail as expected.
    if (kind == QLatin1String("unreadable") && ::geteuid() == 0)
        QSKIP("root reads a file of mode 000");
    QStringList told;
    // Warnings are collected instead of shown; the guard removes the receiver on every exit.
    setUserWarningReceiver([&told](const QString &text) { told << text; });
    const auto restore = qScopeGuard([] { setUserWarningReceiver({}); });

    // A first run that would register and continue from tip 3, if read.
    const QString path = settings().location();
    // Spaces in the key are written as %20, as the options file stores them. Had these options
    // been read, they would give order from tip 3 and a registration.
    const QByteArray options = "[Options]\nFirstTime=True\nShow%20Hadith%20At%20Startup=1\n"
                               "Order=True\nRandom=False\nStart=3\n";
    // The folder that holds the options file is created first.
    QVERIFY(QDir().mkpath(QFileInfo(path).absolutePath()));
    if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    } else if (kind == QLatin1String("fifo")) {
        // A named pipe at the options path, with owner read and write.
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
    } else {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        QVERIFY(f.write(options) == options.size());
        if (kind == QLatin1String("huge"))
            QVERIFY(f.write(QByteArray(Settings::kMaxFileSize, ';')) == Settings::kMaxFileSize);
        f.close();
        if (kind == QLatin1String("unreadable"))
            QVERIFY(f.setPermissions({}));
    }

    // The default random method with r = 0.35 gives floor(0.35 * 10 + 1) = 4.
    frmTip *w = load(tenTips(), 0.35f);
    QVERIFY(w);
    // The tips, with the default options.
    QCOMPARE(w->ui().Methodlblv->text(), QStringLiteral("Random"));
    QCOMPARE(tip_text::sayingText(w->ui().TipText), QStringLiteral("Tip 4"));
    // Whether the user wants to start at login is not known: nothing changes.
    QVERIFY(m_fx->launcher.modes.isEmpty());
    // Said once, naming the file and the reason.
    QTRY_COMPARE(told.size(), 1);
    QVERIFY2(told[0].contains(QDir::toNativeSeparators(path)), qPrintable(told[0]));
    QVERIFY2(told[0].contains(reason), qPrintable(told[0]));
    // After a short wait there is still exactly one warning: it is not repeated.
    QTest::qWait(50);
    QCOMPARE(told.size(), 1);
    w->close();
    // Owner read and write come back, so the path can be used again after the test.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
#else
    QSKIP("the registry");
#endif
}

void TestFrmTip::failedSaveAtUnloadIsShown_data()
{
    QTest::addColumn<QString>("end");
    QTest::addColumn<QStringList>("said"); // parts of the one warning; none: no warning

    // OK saves the options and the position, so both failures are named. The close box saves only
    // the position. The end of the session warns nothing.
    QTest::newRow("OK") << "ok"
                        << QStringList{"options could not be saved", "hadith shown could not be saved",
                                       "Is a directory"};
    QTest::newRow("close box") << "close" << QStringList{"hadith shown could not be saved", "Is a directory"};
    QTest::newRow("end of the session") << "session" << QStringList{};
}

void TestFrmTip::failedSaveAtUnloadIsShown()
{
#ifdef Q_OS_UNIX
    QFETCH(QString, end);
    QFETCH(QStringList, said);
    QStringList told;
    setUserWarningReceiver([&told](const QString &text) { told << text; });
    const auto restore = qScopeGuard([] { setUserWarningReceiver({}); });
    Settings s = settings();
    QVERIFY(s.setOrder(true));
    QVERIFY(s.setRandom(false));
    QVERIFY(s.setStart(4));
    frmTip *w = load(tenTips());
    // The options can be read but no longer saved.
    QVERIFY(QDir().mkdir(s.location() + QStringLiteral(".lock")));
    // One "could not save" warning for every end, and a second one for OK.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^quenrith: could not save .*")));
    if (end == QLatin1String("ok"))
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("^quenrith: could not save .*")));
    QVERIFY(endTheWindow(w, end));
    QTRY_VERIFY(!frmTip::existing());
    // Exactly one warning when parts are expected, otherwise none.
    QCOMPARE(told.size(), said.isEmpty() ? 0 : 1);
    for (const QString &part : said)
        QVERIFY2(told[0].contains(part), qPrintable(told[0]));
    // The failed save left Start at 4.
    QCOMPARE(s.start(), 4);
#else
    QSKIP("a folder in the lock file's place");
#endif
}

// The program describes the window's buttons itself, so that a screen
// reader's Press can be refused while a modal window keeps the focus; a
// reader hears them as Qt describes the same button anywhere else.
void TestFrmTip::buttonsReadAsQtReadsThem_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("enabled");
    // Five enabled buttons, plus Next disabled.
    for (const char *name : {"cmdOK", "cmdNextTip", "options_btn", "About_btn", "btnHelp"})
        QTest::newRow(name) << QString::fromLatin1(name) << true;
    QTest::newRow("cmdNextTip, disabled") << "cmdNextTip" << false;
}

void TestFrmTip::buttonsReadAsQtReadsThem()
{
    QFETCH(QString, button);
    QFETCH(bool, enabled);
    frmTip *w = load(tenTips());
    QVERIFY(w);
    auto *ours = w->findChild<QPushButton *>(button);
    QVERIFY(ours);
    // Lives on the stack and owns the twin button.
    QWidget elsewhere; // not one of the program's windows
    // The twin copies the text, accessible name, tooltip and default flag of the program's button,
    // so their descriptions can be compared.
    auto *twin = new QPushButton(ours->text(), &elsewhere);
    twin->setAccessibleName(ours->accessibleName());
    twin->setToolTip(ours->toolTip());
    twin->setDefault(ours->isDefault());
    // Both are enabled or disabled alike.
    ours->setEnabled(enabled);
    twin->setEnabled(enabled);

    QAccessibleInterface *a = QAccessible::queryAccessibleInterface(ours);
    QAccessibleInterface *b = QAccessible::queryAccessibleInterface(twin);
    // Both need an action interface, or the comparisons below would fail on a null.
    QVERIFY(a && b && a->actionInterface() && b->actionInterface());
    QCOMPARE(a->role(), b->role());
    for (const QAccessible::Text t :
         {QAccessible::Name, QAccessible::Description, QAccessible::Accelerator, QAccessible::Help})
        QCOMPARE(a->text(t), b->text(t));
    QCOMPARE(a->state().defaultButton, b->state().defaultButton);
    QCOMPARE(a->state().disabled, b->state().disabled);
    QCOMPARE(a->state().focusable, b->state().focusable);
    // The same action names, and the same key bindings for Press.
    QCOMPARE(a->actionInterface()->actionNames(), b->actionInterface()->actionNames());
    const QString press = QAccessibleActionInterface::pressAction();
    QCOMPARE(a->actionInterface()->keyBindingsForAction(press), b->actionInterface()->keyBindingsForAction(press));
    // Pressed with no other window open, it clicks as Qt's does (Next
    // stands for all: the others open or close windows).
    if (button == QLatin1String("cmdNextTip")) {
        QSignalSpy clicked(ours, &QPushButton::clicked);
        // Press must show the button pressed when it is enabled. After the wait it has clicked
        // once, or not at all when it is disabled.
        a->actionInterface()->doAction(press);
        QCOMPARE(a->state().pressed, enabled);
        QTest::qWait(150); // longer than a pressed button takes to click
        QCOMPARE(clicked.size(), enabled ? 1 : 0);
    }
}

// Creates the application and runs every slot, each `_data` row once.
QTEST_MAIN(TestFrmTip)
#include "tst_frmtip.moc"
