// The options window: what it shows from the stored values, "+" and "-",
// what "OK, Insh'Allah!" stores and does to the main window and to the
// start-at-login entry, and how it (and the about window) keeps the focus.

#include "forms/common/beep.h"
#include "forms/common/modal_guard.h"
#include "forms/common/twip_layout.h"
#include "forms/common/user_warning.h"
#include "forms/frmAbout/frmAbout.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_text_view.h"
#include "forms/options/options.h"
#include "lifetime/program_lifetime.h"
#include "settings/settings.h"
#include "tests/common/changing_store.h"
#include "tests/common/isolated_env.h"
#include "tests/common/window_fixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest/QTest>

#include <memory>

using namespace quenrith;

namespace {

const QString kShowAtStartup = QStringLiteral("Show Hadith At Startup");
const QString kRandom = QStringLiteral("Random");
const QString kOrder = QStringLiteral("Order");
const QString kStart = QStringLiteral("Start");
const QString kFirstTime = QStringLiteral("FirstTime");

} // namespace

// Drives the options and about windows through real mouse clicks, key presses and accessibility
// actions, then checks the widgets, the settings store, the launcher's requests and the warnings
// that were raised.
class TestOptions : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls init before each test function and each of its data rows, and cleanup after,
    // so every row starts from a new WindowFixture and an empty warning list.
    void init();
    void cleanup();

    // Each slot ending in _data builds the table of rows that the slot of the same name reads with
    // QFETCH or QTEST.
    void loadShowsStoredValues_data();
    void loadShowsStoredValues();
    void loadShowsOneMoment();
    void plusAndMinus_data();
    void plusAndMinus();
    void keysDoNothingSpecial_data();
    void keysDoNothingSpecial();
    void startNumberWithoutAMouse_data();
    void startNumberWithoutAMouse();
    void choosingInOrderShowsTheTip_data();
    void choosingInOrderShowsTheTip();
    void choosingRandomKeepsTheTip();
    void inOrderShowsTheStoredNumber();
    void neitherChoiceLeavesTheMethodLabel();
    void startAtLogin_data();
    void startAtLogin();
    void failuresAreShownToTheUser_data();
    void failuresAreShownToTheUser();
    void worksWithoutTheMainWindow();
    void windowManagerCannotCloseIt();
    void modalWindowKeepsTheFocus_data();
    void modalWindowKeepsTheFocus();
    void closingByOkNeverBeeps_data();
    void closingByOkNeverBeeps();
    void focusAndTabOrder();

private:
    // Returns null when the main window never becomes active, so callers must QVERIFY the result
    // before using it.
    frmTip *loadMain(float r = 0.35f); // 0.35 picks tip 4 of 10
    options *openOptions(frmTip *main);
    void store(const QString &key, const QString &text);
    QString stored(const QString &key) const;

    // Held by pointer so that init can build a fresh fixture for each row and cleanup can destroy
    // it.
    std::unique_ptr<WindowFixture> m_fx;
    // Every text handed to the user-warning receiver during the current row, in the order it
    // arrived.
    QStringList m_warnings;
};

void TestOptions::init()
{
    m_fx = std::make_unique<WindowFixture>();
    m_warnings.clear();
    // Warnings are collected here instead of being shown, so a test can count them and search them
    // for expected words.
    setUserWarningReceiver([this](const QString &text) { m_warnings << text; });
}

void TestOptions::cleanup()
{
    // Windows are closed before the fixture is reset, so no window from one row is still open when
    // the next init builds a new fixture.
    WindowFixture::closeWindows();
    m_fx.reset();
}

frmTip *TestOptions::loadMain(float r)
{
    // The override returns r on every draw until it is replaced, so every random choice the main
    // window makes during the row is fixed.
    frmTip::randomSource().setOverride([r] { return r; });
    frmTip *w = frmTip::instance();
    w->show();
    // Active before anything else opens, as when the user clicks in it.
    return QTest::qWaitForWindowActive(w) ? w : nullptr;
}

// Opens the options window through the main window's button, as the user would; returns null if no
// options window exists after the click or if it never becomes active.
options *TestOptions::openOptions(frmTip *main)
{
    QTest::mouseClick(main->ui().options_btn, Qt::LeftButton);
    options *o = options::existing();
    if (o && !QTest::qWaitForWindowActive(o))
        return nullptr;
    return o;
}

void TestOptions::store(const QString &key, const QString &text)
{
    // On failure, QVERIFY returns only from this helper: the failure is recorded, but the calling
    // test carries on.
    QVERIFY(Settings().write(key, text));
}

QString TestOptions::stored(const QString &key) const
{
    return Settings().read(key, QStringLiteral("<none>"));
}

// Stored box values "0" and "2" give unchecked and grey; any other text, like "7" or "yes", reads
// as checked, the same as nothing stored. When both Random and Order are "True", Order wins.
void TestOptions::loadShowsStoredValues_data()
{
    // clang-format off
    // A null text leaves the key unwritten.
    QTest::addColumn<QString>("showAtStartup");
    QTest::addColumn<QString>("random");
    QTest::addColumn<QString>("order");
    QTest::addColumn<QString>("start");
    QTest::addColumn<int>("box");
    QTest::addColumn<bool>("option1");
    QTest::addColumn<bool>("option2");
    QTest::addColumn<QString>("text1");

    // A default-constructed QString is null, and isNull() in the test is how a row says "leave
    // this key unwritten".
    const QString none;
    QTest::newRow("fresh user") << none << none << none << none << int(Qt::Checked) << true << false << "1";
    QTest::newRow("unchecked") << "0" << none << none << none << int(Qt::Unchecked) << true << false << "1";
    QTest::newRow("grey") << "2" << none << none << none << int(Qt::PartiallyChecked) << true << false << "1";
    QTest::newRow("box 7 reads as checked") << "7" << none << none << none << int(Qt::Checked) << true << false << "1";
    QTest::newRow("box not a number") << "yes" << none << none << none << int(Qt::Checked) << true << false << "1";
    QTest::newRow("in order") << none << "False" << "True" << "3" << int(Qt::Checked) << false << true << "3";
    QTest::newRow("both stored True: order wins") << none << "True" << "True" << none << int(Qt::Checked) << false << true << "1";
    QTest::newRow("neither") << none << "False" << "False" << none << int(Qt::Checked) << false << false << "1";
    QTest::newRow("Start abc") << none << none << none << "abc" << int(Qt::Checked) << true << false << "1";
    // 99999999999 does not fit in 32 bits, so it is treated like unreadable text and the box shows
    // "1". The next two rows show that 0 and negative numbers are not corrected on load.
    QTest::newRow("Start past 32 bits") << none << none << none << "99999999999" << int(Qt::Checked) << true << false << "1";
    QTest::newRow("Start 0 as stored") << none << none << none << "0" << int(Qt::Checked) << true << false << "0";
    QTest::newRow("negative Start as stored") << none << none << none << "-3" << int(Qt::Checked) << true << false << "-3";
    // clang-format on
}

// Writes only the keys that the row gives, then builds the window directly with
// options::instance(), without a main window, and compares the four loaded controls with the row.
void TestOptions::loadShowsStoredValues()
{
    QFETCH(QString, showAtStartup);
    QFETCH(QString, random);
    QFETCH(QString, order);
    QFETCH(QString, start);
    QFETCH(int, box);
    QFETCH(bool, option1);
    QFETCH(bool, option2);
    QFETCH(QString, text1);
    if (!showAtStartup.isNull())
        store(kShowAtStartup, showAtStartup);
    if (!random.isNull())
        store(kRandom, random);
    if (!order.isNull())
        store(kOrder, order);
    if (!start.isNull())
        store(kStart, start);

    // Loading happens when the window is built, so every value must be stored before this call.
    options *o = options::instance();
    o->show();
    const auto &ui = o->ui();
    QCOMPARE(int(ui.chLoadHadith->checkState()), box);
    QCOMPARE(ui.Option1->isChecked(), option1);
    QCOMPARE(ui.Option2->isChecked(), option2);
    QCOMPARE(ui.Text1->text(), text1);
}

// Another copy of the program saves between any two reads: the window
// still shows the options as they were at one moment, whichever it was.
void TestOptions::loadShowsOneMoment()
{
    // Each key gets two texts. Which one a read sees depends on how many reads the store has
    // served, which imitates another copy of the program saving between two reads.
    ChangingStore store;
    store.changing = {{"Show Hadith At Startup", {"0", "2"}},
                      {"Random", {"True", "False"}},
                      {"Order", {"False", "True"}},
                      {"Start", {"2", "7"}}};
    // The scope guard puts the real store back even when a QCOMPARE returns early, so later tests
    // never use this local store after it is gone.
    setSettingsStoreForTesting(&store);
    const auto restore = qScopeGuard([] { setSettingsStoreForTesting(nullptr); });

    // The expected set is chosen from what Random reads as at the current read count. When it is
    // "True", the same moment has the box at "0", Order at "False" and Start at "2"; otherwise the
    // values are "2", "True" and "7".
    for (int open = 1; open <= 2; ++open) { // one moment, then the other
        const qsizetype read = store.reads;
        const bool first = store.textAt(kRandom, read) == QStringLiteral("True");
        options *o = options::instance();
        o->show();
        const auto &ui = o->ui();
        QCOMPARE(int(ui.chLoadHadith->checkState()), int(first ? Qt::Unchecked : Qt::PartiallyChecked));
        QCOMPARE(ui.Option1->isChecked(), first);
        QCOMPARE(ui.Option2->isChecked(), !first);
        QCOMPARE(ui.Text1->text(), first ? QStringLiteral("2") : QStringLiteral("7"));
        // Exactly one read per window load is what makes all four controls come from the same
        // moment.
        QCOMPARE(store.reads, read + 1);
        // Deleting the window makes the next options::instance() call build and load a new one.
        delete o;
    }
}

// Any mouse button steps the number. The steps are clamped only at the 32-bit limits and not at
// the number of tips: 10 plus two presses gives 12. Unreadable text counts as 1, so one "+" gives
// 2.
void TestOptions::plusAndMinus_data()
{
    // clang-format off
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("presses"); // '+' and '-', in order
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<QString>("text1");

    QTest::newRow("- at 1 stays 1") << "1" << "-" << Qt::LeftButton << "1";
    QTest::newRow("+ five times") << "1" << "+++++" << Qt::LeftButton << "6";
    QTest::newRow("right click on +") << "1" << "+" << Qt::RightButton << "2";
    QTest::newRow("middle click on -") << "5" << "-" << Qt::MiddleButton << "4";
    QTest::newRow("+ past the tips") << "10" << "++" << Qt::LeftButton << "12";
    QTest::newRow("+ stays at the largest") << "2147483647" << "+" << Qt::LeftButton << "2147483647";
    QTest::newRow("- stays at the smallest") << "-2147483648" << "-" << Qt::LeftButton << "-2147483648";
    QTest::newRow("+ counts from 1 after abc") << "abc" << "+" << Qt::LeftButton << "2";
    // clang-format on
}

void TestOptions::plusAndMinus()
{
    QFETCH(QString, start);
    QFETCH(QString, presses);
    QFETCH(Qt::MouseButton, button);
    QFETCH(QString, text1);
    store(kStart, start);

    options *o = options::instance();
    o->show();
    for (const QChar c : presses) {
        // Any character other than '+' picks the minus button.
        QPushButton *b = c == u'+' ? o->ui().btn_add : o->ui().btn_sub;
        QTest::mousePress(b, button);
        QTest::mouseRelease(b, button);
    }
    QCOMPARE(o->ui().Text1->text(), text1);
}

// Enter and Esc on each kind of control, and a typed digit in the number box, must not close the
// window, save anything or change the number.
void TestOptions::keysDoNothingSpecial_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("key");

    QTest::newRow("Enter on +") << "btn_add" << int(Qt::Key_Return);
    QTest::newRow("Enter in the check box") << "chLoadHadith" << int(Qt::Key_Return);
    QTest::newRow("Esc in the check box") << "chLoadHadith" << int(Qt::Key_Escape);
    QTest::newRow("Esc in the number") << "Text1" << int(Qt::Key_Escape);
    QTest::newRow("Enter in the number") << "Text1" << int(Qt::Key_Return);
    QTest::newRow("Esc on -") << "btn_sub" << int(Qt::Key_Escape);
    QTest::newRow("a digit in the number") << "Text1" << int(Qt::Key_7);
}

void TestOptions::keysDoNothingSpecial()
{
    QFETCH(QString, control);
    QFETCH(int, key);
    store(kStart, QStringLiteral("5"));
    options *o = options::instance();
    o->show();
    QVERIFY(QTest::qWaitForWindowActive(o));
    auto *w = o->findChild<QWidget *>(control);
    QVERIFY(w);
    w->setFocus();
    QTest::keyClick(w, Qt::Key(key));
    // Runs any pending deleteLater at once, so a window that had scheduled its own deletion would
    // already be gone when existing() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(options::existing());
    QVERIFY(o->isVisible());
    QCOMPARE(o->ui().Text1->text(), QStringLiteral("5"));
    QCOMPARE(stored(kStart), QStringLiteral("5"));
    QCOMPARE(stored(kRandom), QStringLiteral("<none>")); // nothing saved
}

// The keyboard and screen-reader routes must step the number exactly as the mouse does, with the
// same clamping. A held Space counts once: 5 becomes 6, not 8.
void TestOptions::startNumberWithoutAMouse_data()
{
    // clang-format off
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("control");
    // "space", "press" (the accessible action), "up", "down" or "repeat"
    // (Space held down), once each.
    QTest::addColumn<QStringList>("acts");
    QTest::addColumn<QString>("text1");

    QTest::newRow("Space on +") << "5" << "btn_add" << QStringList{"space"} << "6";
    QTest::newRow("Space on -") << "5" << "btn_sub" << QStringList{"space"} << "4";
    QTest::newRow("Space held counts once") << "5" << "btn_add" << QStringList{"space", "repeat", "repeat"} << "6";
    QTest::newRow("Space on - at 1") << "1" << "btn_sub" << QStringList{"space"} << "1";
    QTest::newRow("Press on + twice") << "5" << "btn_add" << QStringList{"press", "press"} << "7";
    QTest::newRow("Press on -") << "5" << "btn_sub" << QStringList{"press"} << "4";
    QTest::newRow("Up in the number") << "5" << "Text1" << QStringList{"up", "up", "up"} << "8";
    QTest::newRow("Down in the number") << "5" << "Text1" << QStringList{"down"} << "4";
    QTest::newRow("Down at 1 stays 1") << "1" << "Text1" << QStringList{"down", "down"} << "1";
    QTest::newRow("Up at the largest") << "2147483647" << "Text1" << QStringList{"up"} << "2147483647";
    QTest::newRow("Up counts from 1 after abc") << "abc" << "Text1" << QStringList{"up"} << "2";
    // clang-format on
}

void TestOptions::startNumberWithoutAMouse()
{
    QFETCH(QString, start);
    QFETCH(QString, control);
    QFETCH(QStringList, acts);
    store(kStart, start);
    options *o = options::instance();
    o->show();
    QVERIFY(QTest::qWaitForWindowActive(o));
    auto *w = o->findChild<QWidget *>(control);
    QVERIFY(w);
    w->setFocus();
    for (const QString &act : acts) {
        if (act == QLatin1String("space")) {
            QTest::keyClick(w, Qt::Key_Space);
        } else if (act == QLatin1String("repeat")) {
            // The fifth argument marks the press as auto-repeated, the way the system sends
            // presses while Space is held, and no release follows it.
            QKeyEvent again(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
            QCoreApplication::sendEvent(w, &again);
        } else if (act == QLatin1String("up")) {
            QTest::keyClick(w, Qt::Key_Up);
        } else if (act == QLatin1String("down")) {
            QTest::keyClick(w, Qt::Key_Down);
        } else {
            // What a screen reader's "press" does.
            QAccessibleInterface *face = QAccessible::queryAccessibleInterface(w);
            QVERIFY(face && face->actionInterface());
            QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
            face->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        }
    }
    // QTEST reads the "text1" column directly, which is why that column is never fetched above.
    QTEST(o->ui().Text1->text(), "text1");
    // Nothing saved or closed on the way.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(options::existing());
    // Stepping changes only the box; the stored Start stays what the row wrote until OK is
    // clicked.
    QCOMPARE(stored(kStart), start);
}

// Start 0 is saved as 1. Starts of 15 and -2 are saved as given, but both fall outside tips 1 to
// 10, so the main window shows tip 1 for each.
void TestOptions::choosingInOrderShowsTheTip_data()
{
    // clang-format off
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("storedStart");
    QTest::addColumn<QString>("shown"); // tip number on screen and in Currentlblv

    QTest::newRow("3") << "3" << "3" << "3";
    QTest::newRow("the last") << "10" << "10" << "10";
    QTest::newRow("past the tips shows 1") << "15" << "15" << "1";
    QTest::newRow("0 becomes 1") << "0" << "1" << "1";
    QTest::newRow("below 1 shows 1") << "-2" << "-2" << "1";
    // clang-format on
}

// With 0.35 the main window opens on tip 4. Choosing in order and clicking OK must save the choice
// and jump the main window to the stored start, with no refusal beep anywhere on the way.
void TestOptions::choosingInOrderShowsTheTip()
{
    QFETCH(QString, start);
    QFETCH(QString, storedStart);
    QFETCH(QString, shown);
    store(kStart, start);
    frmTip *main = loadMain();
    QCOMPARE(tip_text::sayingText(main->ui().TipText), QStringLiteral("Tip 4"));

    options *o = openOptions(main);
    QVERIFY(o);
    // QPointer turns null when its object is destroyed, which is how the test tells that OK
    // deleted the window rather than only hiding it.
    QPointer<options> alive(o);
    QTest::mouseClick(o->ui().Option2, Qt::LeftButton);
    QVERIFY(o->ui().Option2->isChecked());
    QVERIFY(!o->ui().Option1->isChecked());
    QTest::mouseClick(o->ui().Command1, Qt::LeftButton);

    // QTRY_VERIFY keeps processing events while it waits, which gives any deferred deletion a
    // chance to run.
    QTRY_VERIFY(alive.isNull()); // unloaded
    QCOMPARE(stored(kOrder), QStringLiteral("True"));
    QCOMPARE(stored(kRandom), QStringLiteral("False"));
    QCOMPARE(stored(kStart), storedStart);
    QCOMPARE(stored(kShowAtStartup), QStringLiteral("1"));
    // CurrentIndex, the tip text, the source label and Currentlblv must all agree on the same
    // number.
    QCOMPARE(QString::number(main->module1().CurrentIndex), shown);
    const auto &ui = main->ui();
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip ") + shown);
    QCOMPARE(ui.Label3->text(), QStringLiteral("Source ") + shown);
    QCOMPARE(ui.Currentlblv->text(), shown);
    QCOMPARE(ui.Methodlblv->text(), QStringLiteral("By order"));
    QCOMPARE(beepCount(), 0);
}

// Loading in order shows one past the stored start: Start 6 shows 7. Switching to random must save
// the choice and the box's number without moving the tip that is on screen.
void TestOptions::choosingRandomKeepsTheTip()
{
    store(kRandom, QStringLiteral("False"));
    store(kOrder, QStringLiteral("True"));
    store(kStart, QStringLiteral("6"));
    frmTip *main = loadMain();
    const auto &ui = main->ui();
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("7"));
    QCOMPARE(ui.Methodlblv->text(), QStringLiteral("By order"));

    options *o = openOptions(main);
    QVERIFY(o);
    QTest::mouseClick(o->ui().Option1, Qt::LeftButton);
    QVERIFY(!o->ui().Option2->isChecked());
    QTest::mouseClick(o->ui().Command1, Qt::LeftButton);
    QTRY_VERIFY(!options::existing());

    QCOMPARE(stored(kRandom), QStringLiteral("True"));
    QCOMPARE(stored(kOrder), QStringLiteral("False"));
    // The number in the box, as stored, is saved; the tip on screen stays.
    QCOMPARE(stored(kStart), QStringLiteral("6"));
    QCOMPARE(main->module1().CurrentIndex, 7);
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip 7"));
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("7"));
    QCOMPARE(ui.Methodlblv->text(), QStringLiteral("Random"));
}

// Loading shows Start plus one (4 gives 5) and Next moves on to 6. OK in order then shows the
// stored number itself, 4, not the number shown on screen.
void TestOptions::inOrderShowsTheStoredNumber()
{
    store(kRandom, QStringLiteral("False"));
    store(kOrder, QStringLiteral("True"));
    store(kStart, QStringLiteral("4"));
    frmTip *main = loadMain();
    const auto &ui = main->ui();
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("5"));
    QTest::mouseClick(ui.cmdNextTip, Qt::LeftButton);
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("6"));

    // The box holds the stored number, not the tip on screen; OK goes back
    // to it.
    options *o = openOptions(main);
    QVERIFY(o);
    QCOMPARE(o->ui().Text1->text(), QStringLiteral("4"));
    QTest::mouseClick(o->ui().Command1, Qt::LeftButton);
    QTRY_VERIFY(!options::existing());
    QCOMPARE(stored(kStart), QStringLiteral("4"));
    QCOMPARE(main->module1().CurrentIndex, 4);
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip 4"));
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("4"));
}

// With neither option stored, the main window counts in order from 1. The marker text proves that
// OK with neither option picked leaves Methodlblv alone.
void TestOptions::neitherChoiceLeavesTheMethodLabel()
{
    store(kRandom, QStringLiteral("False"));
    store(kOrder, QStringLiteral("False"));
    frmTip *main = loadMain(); // neither: in order from 1
    const auto &ui = main->ui();
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("1"));
    ui.Methodlblv->setText(QStringLiteral("marker"));

    options *o = openOptions(main);
    QVERIFY(o);
    QVERIFY(!o->ui().Option1->isChecked());
    QVERIFY(!o->ui().Option2->isChecked());
    QTest::mouseClick(o->ui().Command1, Qt::LeftButton);
    QTRY_VERIFY(!options::existing());

    QCOMPARE(stored(kRandom), QStringLiteral("False"));
    QCOMPARE(stored(kOrder), QStringLiteral("False"));
    QCOMPARE(ui.Methodlblv->text(), QStringLiteral("marker"));
    QCOMPARE(ui.Currentlblv->text(), QStringLiteral("1"));
    QCOMPARE(tip_text::sayingText(ui.TipText), QStringLiteral("Tip 1"));
}

// modes lists the RegistrationMode values, as integers, that the launcher is asked for: 1 when the
// box ends checked, 0 when it ends unchecked, and none at all when it stays grey. One click moves
// grey or unchecked to checked.
void TestOptions::startAtLogin_data()
{
    QTest::addColumn<QString>("showAtStartup"); // null: never stored
    QTest::addColumn<bool>("clickBox");
    QTest::addColumn<QString>("storedAfter");
    QTest::addColumn<QList<qint32>>("modes");

    QTest::newRow("checked registers") << QString() << false << "1" << QList<qint32>{1};
    QTest::newRow("unchecked blanks") << QString() << true << "0" << QList<qint32>{0};
    QTest::newRow("grey does nothing") << "2" << false << "2" << QList<qint32>{};
    QTest::newRow("grey clicked is checked") << "2" << true << "1" << QList<qint32>{1};
    QTest::newRow("unchecked clicked is checked") << "0" << true << "1" << QList<qint32>{1};
}

void TestOptions::startAtLogin()
{
    QFETCH(QString, showAtStartup);
    QFETCH(bool, clickBox);
    QFETCH(QString, storedAfter);
    QFETCH(QList<qint32>, modes);
    store(kFirstTime, QStringLiteral("False")); // the main window registers nothing
    if (!showAtStartup.isNull())
        store(kShowAtStartup, showAtStartup);
    frmTip *main = loadMain();
    // The registry file is looked for in the fixture's work folder; it must not exist before OK,
    // so finding it later shows that OK wrote it.
    const QString regFile = QDir(m_fx->env.workDir()).filePath(QStringLiteral("Regtemp.reg"));
    QVERIFY(!QFile::exists(regFile));

    options *o = openOptions(main);
    QVERIFY(o);
    if (clickBox)
        QTest::mouseClick(o->ui().chLoadHadith, Qt::LeftButton);
    QTest::mouseClick(o->ui().Command1, Qt::LeftButton);
    QTRY_VERIFY(!options::existing());

    QCOMPARE(stored(kShowAtStartup), storedAfter);
    // The launcher's modes are turned into plain integers so they can be compared with the row's
    // column.
    QList<qint32> asked;
    for (const RegistrationMode mode : std::as_const(m_fx->launcher.modes))
        asked << qint32(mode);
    QCOMPARE(asked, modes);
    if (modes.isEmpty()) {
        QVERIFY(!QFile::exists(regFile));
        return;
    }
    // Exactly one file is handed to the launcher, named by StartDir, a backslash and
    // "Regtemp.reg".
    QCOMPARE(m_fx->launcher.files, QStringList{main->module1().StartDir + QStringLiteral("\\Regtemp.reg")});
    QFile f(regFile);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray bytes = f.readAll();
    // The header holds three CRLFs. Mode 0 adds one line with an empty value, which makes four.
    // Mode 1 adds a value ending in quenrith.exe, with its backslash doubled, followed by a blank
    // line, which makes five.
    const QByteArray header = "REGEDIT4\r\n\r\n"
                              "[HKEY_LOCAL_MACHINE\\Software\\Microsoft\\Windows\\CurrentVersion\\Run]\r\n";
    if (modes.first() == 0) {
        QCOMPARE(bytes, header + "\"Quenrith\"=\"\"\r\n"); // four lines
    } else {
        QVERIFY(bytes.startsWith(header + "\"Quenrith\"=\""));
        QVERIFY(bytes.endsWith("\\\\quenrith.exe\"\r\n\r\n")); // five lines
        QCOMPARE(bytes.count("\r\n"), 5);
    }
    // A launcher that succeeds raises no warning.
    QVERIFY(m_warnings.isEmpty());
}

// warnings is the total raised by the end of the row. A save that fails twice raises one warning
// per OK, which makes two. A save that fails once raises only the first warning, which must
// mention trying again.
void TestOptions::failuresAreShownToTheUser_data()
{
    // clang-format off
    QTest::addColumn<bool>("launcherFails");
    QTest::addColumn<QString>("store"); // "works", "fails", "fails once"
    QTest::addColumn<QStringList>("expected"); // parts of the last warning
    QTest::addColumn<int>("warnings");

    QTest::newRow("launcher fails")
        << true << "works" << QStringList{QStringLiteral("start at login"), QStringLiteral("cannot start")} << 1;
    // The window stays with the reason; the next OK closes it all the same.
    QTest::newRow("settings cannot be saved")
        << false << "fails" << QStringList{QStringLiteral("options could not be saved"), QStringLiteral("Not a directory")}
        << 2;
    // Nothing unsaved is carried out: the start at login stays as stored.
    QTest::newRow("not saved, so the launcher is not asked")
        << true << "fails" << QStringList{QStringLiteral("options could not be saved")} << 2;
    QTest::newRow("saved when tried again") << false << "fails once" << QStringList{QStringLiteral("try again")}
                                            << 1;
    // clang-format on
}

void TestOptions::failuresAreShownToTheUser()
{
    QFETCH(bool, launcherFails);
    QFETCH(QString, store);
    QFETCH(QStringList, expected);
    QFETCH(int, warnings);
    frmTip *main = loadMain();
    m_fx->launcher.fail = launcherFails;
    options *o = openOptions(main);
    QVERIFY(o);
    // Left over from the first run's registration. Clearing it means the later checks see only
    // what OK asks for.
    m_fx->launcher.modes.clear(); // the first run's own registration
    // The settings file's folder is what gets replaced by a plain file further down.
    const QString folder = QFileInfo(Settings().location()).path();
    if (store != QLatin1String("works")) {
#ifdef Q_OS_WIN
        QSKIP("The options live in the registry: there is no folder to block");
#endif
        // A file where the settings folder should be: nothing can be saved.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QDir().mkpath(QFileInfo(folder).path()));
        // Opening for writing creates an empty file at the folder's path. It stays on disk after
        // the QFile goes out of scope, so every later save fails with "Not a directory".
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        // Choices that would change the main window, the index and the
        // start at login, were they saved.
        QTest::mouseClick(o->ui().Option2, Qt::LeftButton);
        QTest::mouseClick(o->ui().btn_add, Qt::LeftButton);
        QTest::mouseClick(o->ui().chLoadHadith, Qt::LeftButton);
        QTest::mouseClick(o->ui().Command1, Qt::LeftButton);
        // Stays open with the reason; nothing else done yet.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(options::existing());
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings[0].contains(QStringLiteral("Not a directory")), qPrintable(m_warnings[0]));
        // Neither the launcher nor the main window is touched while the save has failed:
        // Methodlblv keeps the "Random" it had at load.
        QVERIFY(m_fx->launcher.modes.isEmpty());
        QCOMPARE(main->ui().Methodlblv->text(), QStringLiteral("Random"));
        // Removing the blocking file lets the second OK save.
        if (store == QLatin1String("fails once"))
            QVERIFY(QFile::remove(folder));
    }
    // For rows whose store works, this is the only OK; for the others, it is the retry.
    QTest::mouseClick(o->ui().Command1, Qt::LeftButton);
    QTRY_VERIFY(!options::existing());

    QCOMPARE(m_warnings.size(), warnings);
    for (const QString &part : expected)
        QVERIFY2(m_warnings.last().contains(part), qPrintable(m_warnings.last()));
    // No failure closes the main window.
    QVERIFY(frmTip::existing());
    // The choice made before the failed save is still in the window, so the retry stores it.
    if (store == QLatin1String("fails once"))
        QCOMPARE(stored(kOrder), QStringLiteral("True"));
    if (store == QLatin1String("fails")) {
        // The window closed without saving: everything follows what is stored.
        QCOMPARE(stored(kRandom), QStringLiteral("<none>"));
        QCOMPARE(main->ui().Methodlblv->text(), QStringLiteral("Random"));
        // Tip 4 comes from loadMain's 0.35, so everything on the main window is as it was when it
        // opened.
        QCOMPARE(main->ui().Currentlblv->text(), QStringLiteral("4"));
        QCOMPARE(tip_text::sayingText(main->ui().TipText), QStringLiteral("Tip 4"));
        QCOMPARE(main->module1().CurrentIndex, 4);
        QVERIFY(m_fx->launcher.modes.isEmpty());
    }
}

// Closing the main window with the options window open must leave the program alive, counted by
// ProgramLifetime, until OK closes the options window as well.
void TestOptions::worksWithoutTheMainWindow()
{
    // The main window may be gone while the options stay open.
    frmTip *main = loadMain();
    options *o = openOptions(main);
    QVERIFY(o);
    QVERIFY(main->close()); // the program's own closing is not blocked
    QTRY_VERIFY(!frmTip::existing());
    QVERIFY(ProgramLifetime::liveCount() > 0);

    // Written after the box was loaded, so the open window does not see it.
    store(kStart, QStringLiteral("8"));
    QTest::mouseClick(o->ui().Option2, Qt::LeftButton);
    QTest::mouseClick(o->ui().Command1, Qt::LeftButton);
    QTRY_VERIFY(!options::existing());
    // The number the box showed is what the next main window starts from:
    // "8" was not what the box showed.
    QCOMPARE(stored(kStart), QStringLiteral("1"));
    QCOMPARE(stored(kOrder), QStringLiteral("True"));
    // With the last window gone, nothing keeps the program alive.
    QCOMPARE(ProgramLifetime::liveCount(), 0);
}

// A close that comes from the window manager is refused: the event stays unaccepted, the window
// stays open and visible, and nothing is saved.
void TestOptions::windowManagerCannotCloseIt()
{
    options *o = options::instance();
    o->show();
    QCloseEvent close;
    QSpontaneKeyEvent::setSpontaneous(&close); // as from the window manager
    // Calling notify delivers the event at once, so isAccepted() afterwards reports the window's
    // own decision.
    QCoreApplication::instance()->notify(o, &close);
    QVERIFY(!close.isAccepted());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(options::existing());
    QVERIFY(o->isVisible());
    QCOMPARE(stored(kRandom), QStringLiteral("<none>"));
}

// Each of the seven intrusions is tried against both modal windows, which makes 14 rows. Every
// intrusion except Enter typed into the main window must cost exactly one beep.
void TestOptions::modalWindowKeepsTheFocus_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("intrusion");
    QTest::addColumn<int>("beeps");

    for (const char *window : {"options", "frmAbout"}) {
        const QString w = QString::fromLatin1(window);
        const QByteArray tag = QByteArray(window) + ": ";
        QTest::newRow(tag + "main window activated") << w << "activate" << 1;
        QTest::newRow(tag + "Next clicked") << w << "click Next" << 1;
        QTest::newRow(tag + "OK right-clicked") << w << "right-click OK" << 1;
        QTest::newRow(tag + "close box of the main window") << w << "close box" << 1;
        QTest::newRow(tag + "Enter typed into the main window") << w << "Enter" << 0;
        // A screen reader's Press is refused as a click is.
        QTest::newRow(tag + "Next pressed by a screen reader") << w << "press Next" << 1;
        QTest::newRow(tag + "OK pressed by a screen reader") << w << "press OK" << 1;
    }
}

void TestOptions::modalWindowKeepsTheFocus()
{
    QFETCH(QString, window);
    QFETCH(QString, intrusion);
    QFETCH(int, beeps);
    frmTip *main = loadMain();
    QVERIFY(main);
    QPushButton *opener = window == QLatin1String("options") ? main->ui().options_btn : main->ui().About_btn;
    QTest::mouseClick(opener, Qt::LeftButton);
    QWidget *modal =
        window == QLatin1String("options") ? static_cast<QWidget *>(options::existing()) : frmAbout::existing();
    QVERIFY(modal);
    QVERIFY(QTest::qWaitForWindowActive(modal));
    QCOMPARE(beepCount(), 0);
    // Set after the modal window has opened, so if Next slipped through, the main window would
    // move from tip 4 to tip 10, and the checks below would catch it.
    frmTip::randomSource().setOverride([] { return 0.95f; }); // Next would show tip 10

    if (intrusion == QLatin1String("activate")) {
        main->activateWindow();
    } else if (intrusion == QLatin1String("click Next")) {
        QTest::mouseClick(main->ui().cmdNextTip, Qt::LeftButton);
    } else if (intrusion == QLatin1String("right-click OK")) {
        QTest::mouseClick(main->ui().cmdOK, Qt::RightButton);
    } else if (intrusion.startsWith(QLatin1String("press "))) {
        QPushButton *button = intrusion.endsWith(QLatin1String("Next")) ? main->ui().cmdNextTip : main->ui().cmdOK;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(button);
        QVERIFY(iface && iface->actionInterface());
        QVERIFY(iface->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
        iface->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    } else if (intrusion == QLatin1String("close box")) {
        QCloseEvent close;
        QSpontaneKeyEvent::setSpontaneous(&close); // as from the window manager
        QCoreApplication::instance()->notify(main, &close);
    } else {
        QTest::keyClick(main, Qt::Key_Return);
    }

    QTRY_COMPARE(beepCount(), beeps);
    // After any intrusion, the modal window must be active again.
    QTRY_COMPARE(QApplication::activeWindow(), modal);
    QTest::qWait(150);            // longer than a pressed button takes to click
    QCOMPARE(beepCount(), beeps); // once, and no tug of war after
    // Runs any pending deletion, so a main window that had scheduled its own deletion would be
    // gone before existing() is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(frmTip::existing());
    QCOMPARE(tip_text::sayingText(main->ui().TipText), QStringLiteral("Tip 4"));
    QCOMPARE(main->ui().Currentlblv->text(), QStringLiteral("4"));
    // The guard must still name the modal window as the one that holds the focus.
    QCOMPARE(ModalGuard::keeper(), modal);
}

void TestOptions::closingByOkNeverBeeps_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("options") << "options";
    QTest::newRow("about") << "frmAbout";
}

// Closing either modal window with its own OK button must release the guard without a beep and
// leave the main window fully usable: with 0.95, Next goes to tip 10.
void TestOptions::closingByOkNeverBeeps()
{
    QFETCH(QString, window);
    frmTip *main = loadMain();
    QVERIFY(main);
    const bool isOptions = window == QLatin1String("options");
    QTest::mouseClick(isOptions ? main->ui().options_btn : main->ui().About_btn, Qt::LeftButton);
    QWidget *modal = isOptions ? static_cast<QWidget *>(options::existing()) : frmAbout::existing();
    QVERIFY(modal);
    QVERIFY(QTest::qWaitForWindowActive(modal));
    QPointer<QWidget> alive(modal);

    // The two windows name their OK buttons differently, so the button is found by its object
    // name.
    QTest::mouseClick(
        modal->findChild<QPushButton *>(isOptions ? QStringLiteral("Command1") : QStringLiteral("cmdOK")),
        Qt::LeftButton);
    QTRY_VERIFY(alive.isNull());
    // Activated by hand, so the check below waits for the main window to be active again, and not
    // merely for the modal window to be gone.
    main->activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), main);
    QVERIFY(!ModalGuard::keeper());

    // The main window is usable again.
    frmTip::randomSource().setOverride([] { return 0.95f; });
    QTest::mouseClick(main->ui().cmdNextTip, Qt::LeftButton);
    QCOMPARE(main->ui().Currentlblv->text(), QStringLiteral("10"));
    QCOMPARE(beepCount(), 0);
}

// The window opens with the focus on the check box, and the two frames never take the focus.
void TestOptions::focusAndTabOrder()
{
    options *o = options::instance();
    o->show();
    QVERIFY(QTest::qWaitForWindowActive(o));
    const auto &ui = o->ui();
    QCOMPARE(QApplication::focusWidget(), ui.chLoadHadith);
    QCOMPARE(ui.Frame1->focusPolicy(), Qt::NoFocus);
    QCOMPARE(ui.Frame2->focusPolicy(), Qt::NoFocus);
    QVERIFY(!ui.temptext->isVisible());
    // temptext is hidden but still last in the chain: nextInFocusChain follows the chain as it is
    // set, whether or not a widget is visible.
    const QList<QWidget *> order = {ui.chLoadHadith, ui.Command1, ui.Option1, ui.Option2,
                                    ui.Text1,        ui.btn_add,  ui.btn_sub, ui.temptext};
    // Compares each neighbouring pair, seven checks for eight widgets.
    for (int i = 0; i + 1 < order.size(); ++i)
        QCOMPARE(order[i]->nextInFocusChain(), order[i + 1]);
}

// QTEST_MAIN builds the application and runs the private slots in the order they are declared. The
// moc include is needed because the Q_OBJECT class is defined in this .cpp file.
QTEST_MAIN(TestOptions)
#include "tst_options.moc"
