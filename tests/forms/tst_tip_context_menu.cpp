// The main window's keys and context menu beyond its buttons: back and
// forward through the tips shown, copying a tip with its narrator and
// source, and the size of the saying's text.

#include "forms/Form1/Form1.h"
#include "forms/common/user_warning.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_announcer.h"
#include "forms/frmTip/tip_context_menu.h"
#include "forms/frmTip/tip_picture.h"
#include "forms/frmTip/tip_text_view.h"
#include "lifetime/program_lifetime.h"
#include "settings/settings.h"
#include "tests/common/window_fixture.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextCursor>
#include <QWheelEvent>
#include <QDir>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QtTest/QTest>

#include <memory>

using namespace quenrith;

class TestTipContextMenu : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void backAndForward_data();
    void backAndForward();
    void backspaceInTheTextBoxDoesNothing();
    void closingStoresTheTipOnScreen();
    void optionsChoiceIsInTheHistory();
    void lineWithoutSource_data();
    void lineWithoutSource();

    void copyWithAttribution();
    void copyOfAHugeTip_data();
    void copyOfAHugeTip();
    void ctrlCCopiesOnlyTheSelection();
    void nothingToCopyWithoutTips();

    void textSize_data();
    void textSize();
    void textSizeChangesNotTheWindow();
    void failedTextSizeSaveSaysWhy_data();
    void failedTextSizeSaveSaysWhy();

    void contextMenu_data();
    void contextMenu();
    void shiftF10OpensTheMenu_data();
    void shiftF10OpensTheMenu();
    void f1OpensTheHelp();
    void helpNamesEveryKey();
    void newSayingAnnounced_data();
    void newSayingAnnounced();
    void newSayingToldWhenTheWindowIsBack();

private:
    // In order, the first tip is the one after `start`.
    frmTip *load(bool inOrder = true, const QString &start = QStringLiteral("0"));
    QString shown() const { return tip_text::sayingText(frmTip::existing()->ui().TipText); }
    QString number() const { return frmTip::existing()->ui().Currentlblv->text(); }
    Settings settings() const { return Settings(Settings::applicationName()); }

    std::unique_ptr<WindowFixture> m_fx;
};

void TestTipContextMenu::init()
{
    m_fx = std::make_unique<WindowFixture>();
    QGuiApplication::clipboard()->clear();
}

void TestTipContextMenu::cleanup()
{
    WindowFixture::closeWindows();
    m_fx.reset();
}

frmTip *TestTipContextMenu::load(bool inOrder, const QString &start)
{
    if (inOrder)
        settings().saveOptions({StartAtLogin::On, false, true, start});
    frmTip::randomSource().setOverride([] { return 0.35f; }); // tip 4 at random
    frmTip *w = frmTip::instance();
    w->show();
    w->activateWindow();
    if (!QTest::qWaitForWindowActive(w))
        return nullptr;
    w->ui().Picture1->setFocus();
    // The first saying told to screen readers, as the window came.
    if (w->tips().count() > 0 && !QTest::qWaitFor([w] { return w->announcer()->notice()->isVisible(); }))
        return nullptr;
    return w;
}

// Keys: "n" clicks Next, "<" Alt+Left, ">" Alt+Right, "b" Backspace; each
// step's tip follows in `numbers`. In order from 0, the first tip is 1.
void TestTipContextMenu::backAndForward_data()
{
    // clang-format off
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("numbers");

    QTest::newRow("nothing to go back to") << "< b >" << "1 1 1";
    QTest::newRow("back and forward") << "n n < < > >" << "2 3 2 1 2 3";
    QTest::newRow("backspace goes back") << "n n b b" << "2 3 2 1";
    QTest::newRow("forward past the last stays") << "n < > > >" << "2 1 2 2 2";
    // Next keeps its rules: in order, the one after the tip on screen; the
    // new tip follows it in the list, in place of the ones ahead.
    QTest::newRow("next after going back") << "n n n < < n < < >" << "2 3 4 3 2 3 2 1 2";
    // clang-format on
}

void TestTipContextMenu::backAndForward()
{
    QFETCH(QString, keys);
    QFETCH(QString, numbers);
    frmTip *w = load();
    QVERIFY(w);
    QCOMPARE(number(), QStringLiteral("1"));

    QStringList seen;
    for (const QString &key : keys.split(u' ')) {
        if (key == u"n")
            w->ui().cmdNextTip->click();
        else if (key == u"<")
            QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        else if (key == u">")
            QTest::keyClick(w, Qt::Key_Right, Qt::AltModifier);
        else if (key == u"b")
            QTest::keyClick(w, Qt::Key_Backspace);
        seen << number();
        // What the window shows agrees with the number.
        QCOMPARE(shown(), QStringLiteral("Tip ") + number());
        QCOMPARE(w->ui().Label2->text(), QStringLiteral("Narrator ") + number());
        QCOMPARE(QString::number(w->module1().CurrentIndex), number());
    }
    QCOMPARE(seen.join(u' '), numbers);
}

void TestTipContextMenu::backspaceInTheTextBoxDoesNothing()
{
    frmTip *w = load();
    QVERIFY(w);
    w->ui().cmdNextTip->click();
    QCOMPARE(number(), QStringLiteral("2"));
    w->ui().TipText->setFocus();
    QTRY_VERIFY(w->ui().TipText->hasFocus());
    QTest::keyClick(w->ui().TipText, Qt::Key_Backspace);
    QCOMPARE(number(), QStringLiteral("2"));
    QCOMPARE(shown(), QStringLiteral("Tip 2"));
    // Alt+Left still works there.
    QTest::keyClick(w->ui().TipText, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(number(), QStringLiteral("1"));
}

void TestTipContextMenu::closingStoresTheTipOnScreen()
{
    frmTip *w = load();
    QVERIFY(w);
    w->ui().cmdNextTip->click();
    w->ui().cmdNextTip->click();
    QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(number(), QStringLiteral("2"));
    w->close();
    QCOMPARE(settings().start(), 2);
}

void TestTipContextMenu::optionsChoiceIsInTheHistory()
{
    frmTip *w = load();
    QVERIFY(w);
    // What the options window does on OK with the in-order choice.
    w->showTip(7);
    QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
    QCOMPARE(number(), QStringLiteral("1"));
    QTest::keyClick(w, Qt::Key_Right, Qt::AltModifier);
    QCOMPARE(number(), QStringLiteral("7"));
}

// A line without "$" is a saying alone: it is a step back and forward like
// any other, and is copied as shown, with no attribution line.
void TestTipContextMenu::lineWithoutSource_data()
{
    // clang-format off
    QTest::addColumn<QString>("start"); // the stored number; in order, the first tip is the next
    QTest::addColumn<QString>("keys");  // as in backAndForward
    QTest::addColumn<QString>("numbers");
    QTest::addColumn<QString>("copied"); // Ctrl+Shift+C at the end

    const QString alone = QStringLiteral("Saying 2 alone");
    QTest::newRow("back to it") << "0" << "n n <" << "2 3 2" << alone;
    QTest::newRow("forward to it") << "0" << "n < >" << "2 1 2" << alone;
    QTest::newRow("back past it") << "0" << "n n < <" << "2 3 2 1" << "Saying 1\nNarrated by Narrator 1 (Source 1)";
    QTest::newRow("shown first") << "1" << "" << "" << alone;
    QTest::newRow("shown first, then back to it") << "1" << "n <" << "3 2" << alone;
    // clang-format on
}

void TestTipContextMenu::lineWithoutSource()
{
    QFETCH(QString, start);
    QFETCH(QString, keys);
    QFETCH(QString, numbers);
    QFETCH(QString, copied);
    QVERIFY(m_fx->writeData("Saying 1$Source 1*Narrator 1\r\n"
                            "Saying 2 alone\r\n"
                            "Saying 3$Source 3*Narrator 3\r\n"));
    frmTip *w = load(true, start);
    QVERIFY(w);
    QCOMPARE(number(), QString::number(start.toInt() + 1));

    QStringList seen;
    for (const QString &key : keys.split(u' ', Qt::SkipEmptyParts)) {
        if (key == u"n")
            w->ui().cmdNextTip->click();
        else if (key == u"<")
            QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
        else if (key == u">")
            QTest::keyClick(w, Qt::Key_Right, Qt::AltModifier);
        seen << number();
        QCOMPARE(shown(),
                 number() == u"2" ? QStringLiteral("Saying 2 alone") : QStringLiteral("Saying ") + number());
    }
    QCOMPARE(seen.join(u' '), numbers);
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), copied);
}

void TestTipContextMenu::copyWithAttribution()
{
    frmTip *w = load(false);
    QVERIFY(w);
    QCOMPARE(number(), QStringLiteral("4"));
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tip 4\nNarrated by Narrator 4 (Source 4)"));

    // The whole saying, not the part the window shows of a huge one.
    delete w;
    const QString longSaying(frmTip::kMaxShownSaying + 10, u'x');
    QVERIFY(m_fx->writeData(longSaying.toUtf8() + "$S*N\r\n"));
    w = load(false);
    QVERIFY(w);
    QVERIFY(shown().size() < longSaying.size());
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), longSaying + QStringLiteral("\nNarrated by N (S)"));
}

// A line up to the limit is copied whole; a longer one is refused and
// said, rather than held in memory several times over.
void TestTipContextMenu::copyOfAHugeTip_data()
{
    QTest::addColumn<qsizetype>("lineBytes");
    QTest::addColumn<bool>("copied");

    QTest::newRow("at the limit") << frmTip::kMaxCopiedBytes << true;
    QTest::newRow("one byte over") << frmTip::kMaxCopiedBytes + 1 << false;
}

void TestTipContextMenu::copyOfAHugeTip()
{
    QFETCH(qsizetype, lineBytes);
    QFETCH(bool, copied);
    const QByteArray attribution("$S*N");
    const QByteArray saying(lineBytes - attribution.size(), 'x');
    QVERIFY(m_fx->writeData(saying + attribution + "\r\n"));
    QStringList told;
    setUserWarningReceiver([&told](const QString &text) { told << text; });
    const auto restore = qScopeGuard([] { setUserWarningReceiver({}); });
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    frmTip *w = load(false);
    QVERIFY(w);

    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    if (copied) {
        QVERIFY(told.isEmpty());
        QCOMPARE(QGuiApplication::clipboard()->text(),
                 QString::fromLatin1(saying) + QStringLiteral("\nNarrated by N (S)"));
    } else {
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
        QCOMPARE(told.size(), 1);
        QVERIFY2(told.constFirst().startsWith(QStringLiteral("This hadith is too long to copy: it takes 16.0 MB, "
                                                             "and at most 16 MB are copied.")),
                 qPrintable(told.constFirst()));
    }
}

void TestTipContextMenu::ctrlCCopiesOnlyTheSelection()
{
    frmTip *w = load(false);
    QVERIFY(w);
    QPlainTextEdit *box = w->ui().TipText;
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    QTextCursor cursor = box->textCursor();
    cursor.setPosition(0);
    cursor.setPosition(3, QTextCursor::KeepAnchor);
    box->setTextCursor(cursor);
    QTest::keyClick(box, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("Tip"));
}

void TestTipContextMenu::nothingToCopyWithoutTips()
{
    m_fx.reset();
    m_fx = std::make_unique<WindowFixture>(QByteArray()); // no collection
    QGuiApplication::clipboard()->setText(QStringLiteral("before"));
    frmTip *w = load(false);
    QVERIFY(w);
    QTest::keyClick(w, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("before"));
    QVERIFY(!w->findChild<QAction *>(QStringLiteral("actCopyWithAttribution"))->isEnabled());
    // Back and forward have nothing to step through either.
    QTest::keyClick(w, Qt::Key_Left, Qt::AltModifier);
    QVERIFY(shown().startsWith(QStringLiteral("That the hadith.dat file was not found?")));
}

// Stored: the "Text Size" text before the window opens (null: absent).
// Steps: "+" Ctrl+plus, "=" Ctrl+=, "-" Ctrl+minus, "0" Ctrl+0, "w<n>" a
// Ctrl+wheel turn of n eighths of a degree, "s<n>" a plain wheel turn.
// Size: the points expected, "d+<n>"/"d-<n>" against the default font, "d"
// the default font itself. Saved: the text stored afterwards, the same
// forms, or null for no key.
void TestTipContextMenu::textSize_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("size");
    QTest::addColumn<QString>("saved");

    QTest::newRow("absent: the default font") << QString() << "" << "d" << QString();
    QTest::newRow("stored 14") << "14" << "" << "14" << "14";
    QTest::newRow("stored with spaces") << " 12 " << "" << "12" << " 12 ";
    QTest::newRow("not a number: the default") << "big" << "" << "d" << "big";
    QTest::newRow("too small: the default") << "2" << "" << "d" << "2";
    QTest::newRow("too large: the default") << "1000" << "" << "d" << "1000";
    QTest::newRow("a fraction: the default") << "10.5" << "" << "d" << "10.5";
    QTest::newRow("larger") << QString() << "+" << "d+1" << "d+1";
    QTest::newRow("Ctrl+= is larger too") << QString() << "= =" << "d+2" << "d+2";
    QTest::newRow("smaller") << QString() << "-" << "d-1" << "d-1";
    QTest::newRow("larger from stored") << "20" << "+ +" << "22" << "22";
    QTest::newRow("not past the largest") << "72" << "+" << "72" << "72";
    QTest::newRow("not past the smallest") << "6" << "- -" << "6" << "6";
    QTest::newRow("Ctrl+0: the default again, key removed") << "20" << "0" << "d" << QString();
    QTest::newRow("Ctrl+0 after a change") << QString() << "+ + 0" << "d" << QString();
    QTest::newRow("Ctrl+wheel up one notch") << "10" << "w120" << "11" << "11";
    QTest::newRow("Ctrl+wheel down two notches") << "10" << "w-240" << "8" << "8";
    QTest::newRow("half notches add up") << "10" << "w60 w60" << "11" << "11";
    QTest::newRow("a plain wheel scrolls, no size") << "10" << "s120 s-120" << "10" << "10";
    // clang-format on
}

void TestTipContextMenu::textSize()
{
    QFETCH(QString, stored);
    QFETCH(QString, steps);
    QFETCH(QString, size);
    QFETCH(QString, saved);

    if (!stored.isNull())
        QVERIFY(settings().write(QStringLiteral("Text Size"), stored));
    frmTip *w = load(false);
    QVERIFY(w);
    QPlainTextEdit *box = w->ui().TipText;
    const int defaultPoints = w->font().pointSize();
    QVERIFY(defaultPoints > 6);

    for (const QString &step : steps.split(u' ', Qt::SkipEmptyParts)) {
        if (step == u"+")
            QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
        else if (step == u"=")
            QTest::keyClick(w, Qt::Key_Equal, Qt::ControlModifier);
        else if (step == u"-")
            QTest::keyClick(w, Qt::Key_Minus, Qt::ControlModifier);
        else if (step == u"0")
            QTest::keyClick(w, Qt::Key_0, Qt::ControlModifier);
        else {
            const int delta = step.mid(1).toInt();
            const Qt::KeyboardModifiers mods = step.startsWith(u'w') ? Qt::ControlModifier : Qt::NoModifier;
            const QPointF at(10, 10);
            QWheelEvent wheel(at, box->viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(box->viewport(), &wheel);
        }
    }

    auto resolve = [defaultPoints](const QString &text) {
        if (text == u"d")
            return QString::number(defaultPoints);
        if (text.startsWith(u'd'))
            return QString::number(defaultPoints + text.mid(1).toInt());
        return text;
    };
    QCOMPARE(QString::number(box->font().pointSize()), resolve(size));
    if (size == u"d")
        QCOMPARE(box->font(), w->font());
    // Only the saying's text: the labels and buttons keep theirs.
    QCOMPARE(w->ui().Label2->font(), w->font());
    QCOMPARE(w->ui().cmdNextTip->font(), w->font());

    const QString after = settings().read(QStringLiteral("Text Size"), QString());
    if (saved.isNull())
        QVERIFY2(after.isNull(), qPrintable(after));
    else
        QCOMPARE(after, resolve(saved));

    // The next window starts with what was saved.
    delete w;
    w = load(false);
    QVERIFY(w);
    const qint32 points = settings().textSize();
    QCOMPARE(w->ui().TipText->font().pointSize(), points ? points : defaultPoints);
}

void TestTipContextMenu::textSizeChangesNotTheWindow()
{
    frmTip *w = load(false);
    QVERIFY(w);
    const QSize windowSize = w->size();
    const QRect boxGeometry = w->ui().TipText->geometry();
    for (int i = 0; i < 10; ++i)
        QTest::keyClick(w, Qt::Key_Plus, Qt::ControlModifier);
    QCOMPARE(w->size(), windowSize);
    QCOMPARE(w->ui().TipText->geometry(), boxGeometry);
}

void TestTipContextMenu::failedTextSizeSaveSaysWhy_data()
{
    QTest::addColumn<int>("key");

    QTest::newRow("larger") << int(Qt::Key_Plus);
    QTest::newRow("smaller") << int(Qt::Key_Minus);
    QTest::newRow("normal") << int(Qt::Key_0);
}

void TestTipContextMenu::failedTextSizeSaveSaysWhy()
{
#ifdef Q_OS_WIN
    QSKIP("the registry");
#else
    QFETCH(int, key);
    frmTip *w = load(false);
    QVERIFY(w);
    // A folder where the options file goes: it cannot be saved.
    QVERIFY(QDir().mkpath(settings().location()));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^quenrith: could not save the text size: .*"
                                                           "is left as it is: it is not a regular file$")));
    QTest::keyClick(w, Qt::Key(key), Qt::ControlModifier);
#endif
}

void TestTipContextMenu::contextMenu_data()
{
    QTest::addColumn<bool>("inTextBox");
    QTest::newRow("on the window") << false;
    QTest::newRow("in the text box, after its own entries") << true;
}

void TestTipContextMenu::contextMenu()
{
    QFETCH(bool, inTextBox);
    frmTip *w = load();
    QVERIFY(w);
    w->ui().cmdNextTip->click();
    QCOMPARE(number(), QStringLiteral("2"));

    QWidget *target = inTextBox ? w->ui().TipText->viewport() : static_cast<QWidget *>(w->ui().Picture1);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(20, 20), target->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(target, &event);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));

    QStringList texts;
    for (QAction *a : menu->actions())
        texts << (a->isSeparator() ? QStringLiteral("-") : a->text() + u'|' + a->shortcut().toString());
    const QStringList ours{"&Back|Alt+Left",
                           "&Forward|Alt+Right",
                           "-",
                           "&Copy with Narrator and Source|Ctrl+Shift+C",
                           "-",
                           "&Larger Text|Ctrl++",
                           "&Smaller Text|Ctrl+-",
                           "&Normal Text Size|Ctrl+0",
                           "-",
                           "C&ollection|",
                           "Show Arabic &Text|",
                           "Show &Full Reference|"};
    QCOMPARE(texts.mid(texts.size() - ours.size()), ours);
    if (inTextBox) {
        // The text box's own Copy and Select All come first.
        QVERIFY2(texts.first().contains(QStringLiteral("Copy")), qPrintable(texts.join(u',')));
        QVERIFY(texts.size() > ours.size() + 1);
    } else {
        QCOMPARE(texts.size(), ours.size());
    }

    QAction *back = menu->actions().at(texts.indexOf(ours.first()));
    QVERIFY(back->isEnabled());
    QVERIFY(!menu->actions().at(texts.indexOf(ours.at(1)))->isEnabled()); // nothing ahead
    back->trigger();
    menu->close();
    QCOMPARE(number(), QStringLiteral("1"));
    QCOMPARE(shown(), QStringLiteral("Tip 1"));
}

// Wherever the focus is, Shift+F10 brings up the menu the Menu key does.
void TestTipContextMenu::shiftF10OpensTheMenu_data()
{
    QTest::addColumn<QString>("focus");
    for (const char *name : {"Picture1", "TipText", "options_btn", "About_btn", "cmdNextTip", "cmdOK", "btnHelp"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestTipContextMenu::shiftF10OpensTheMenu()
{
    QFETCH(QString, focus);
    frmTip *w = load();
    QVERIFY(w);
    QWidget *target = w->findChild<QWidget *>(focus);
    QVERIFY(target);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    QTest::keyClick(target, Qt::Key_F10, Qt::ShiftModifier);
    QMenu *menu = nullptr;
    QTRY_VERIFY((menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())));
    QCOMPARE(menu->objectName(), QStringLiteral("tipContextMenu"));
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QVERIFY2(texts.contains(QStringLiteral("&Back")) && texts.contains(QStringLiteral("Show Arabic &Text")),
             qPrintable(texts.join(u',')));
    // The text box's own entries come first there, as on a right-click.
    QCOMPARE(texts.first().contains(QStringLiteral("Copy")), focus == QStringLiteral("TipText"));
    menu->close();
    // The menu did not press the focused button.
    QCOMPARE(number(), QStringLiteral("1"));
    QVERIFY(w->isVisible());
}

void TestTipContextMenu::f1OpensTheHelp()
{
    frmTip *w = load();
    QVERIFY(w);
    QVERIFY(!Form1::existing());
    QTest::keyClick(w->ui().cmdNextTip, Qt::Key_F1);
    QTRY_VERIFY(Form1::existing() && Form1::existing()->isVisible());
    // Each button with a key names it.
    QCOMPARE(w->ui().cmdOK->toolTip(), QStringLiteral("Enter or Esc"));
    QCOMPARE(w->ui().cmdNextTip->toolTip(), QStringLiteral("Alt+N"));
    QCOMPARE(w->ui().btnHelp->toolTip(), QStringLiteral("F1"));
    delete Form1::existing();
}

// The help's list of keys names every key and menu entry the window has.
void TestTipContextMenu::helpNamesEveryKey()
{
    frmTip *w = load();
    QVERIFY(w);
    const QString keys = Form1::keysText();
    const QList<QAction *> actions = w->findChildren<QAction *>();
    QVERIFY(actions.size() >= 9);
    for (QAction *a : actions) {
        for (const QKeySequence &k : a->shortcuts())
            QVERIFY2(keys.contains(k.toString()), qPrintable(k.toString()));
    }
    for (const QString &entry : {QStringLiteral("Collection"), QStringLiteral("Show Arabic Text"),
                                 QStringLiteral("Shift+F10"), QStringLiteral("F1"), QStringLiteral("Backspace")})
        QVERIFY2(keys.contains(entry), qPrintable(entry));
}

namespace {

// The notice's label each time the notice is shown: with the show, Qt
// tells screen readers of a notification shown (the platform's own event
// is not seen here; e2e_screen_reader hears Orca speak it).
class ShowsOfTheNotice : public QObject
{
public:
    explicit ShowsOfTheNotice(const frmTip *w) : m_announcer(w->announcer())
    {
        m_announcer->notice()->installEventFilter(this);
    }
    QStringList told;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_announcer->notice() && event->type() == QEvent::Show)
            told << m_announcer->told()->text();
        return false;
    }

private:
    const TipAnnouncer *m_announcer;
};

} // namespace

// A screen reader speaks a notification shown, wherever the focus is: the
// new saying with its narrator and source, once, and the focus stays.
void TestTipContextMenu::newSayingAnnounced_data()
{
    // clang-format off
    QTest::addColumn<QString>("focus"); // where the focus is when the step is taken
    QTest::addColumn<QString>("step");  // "n" Next, "<" Alt+Left
    QTest::addColumn<QString>("told");

    QTest::newRow("Next, on the Next button") << "cmdNextTip" << "n" << "Tip 2\nNarrated by Narrator 2 (Source 2)";
    QTest::newRow("Alt+Left, on the picture") << "Picture1" << "<" << "Tip 1\nNarrated by Narrator 1 (Source 1)";
    QTest::newRow("Alt+Left, in the text box") << "TipText" << "<" << "Tip 1\nNarrated by Narrator 1 (Source 1)";
    // clang-format on
}

void TestTipContextMenu::newSayingAnnounced()
{
    QFETCH(QString, focus);
    QFETCH(QString, step);
    QFETCH(QString, told);
    frmTip *w = load();
    QVERIFY(w);
    if (step == QStringLiteral("<"))
        w->ui().cmdNextTip->click(); // tip 2, so there is a way back
    QWidget *target = w->findChild<QWidget *>(focus);
    target->setFocus();
    QTRY_COMPARE(QApplication::focusWidget(), target);

    ShowsOfTheNotice shows(w);
    if (step == QStringLiteral("n"))
        QTest::keyClick(target, Qt::Key_N, Qt::AltModifier);
    else
        QTest::keyClick(target, Qt::Key_Left, Qt::AltModifier);
    QTRY_COMPARE(shows.told, QStringList{told}); // a button's access key clicks it a moment later
    QCOMPARE(QApplication::focusWidget(), target);
    // Read as a notification, yet nothing on screen: no size, no click.
    QWidget *notice = w->announcer()->notice();
    QVERIFY(notice->isVisible());
    QAccessibleInterface *face = QAccessible::queryAccessibleInterface(notice);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Notification);
    QVERIFY(notice->geometry().isEmpty());
    QCOMPARE(notice->focusPolicy(), Qt::NoFocus);
    QVERIFY(notice->testAttribute(Qt::WA_TransparentForMouseEvents));
    // Its label is what a reader reads in it, the saying never as markup.
    QCOMPARE(w->announcer()->told()->parentWidget(), notice);
    QCOMPARE(w->announcer()->told()->textFormat(), Qt::PlainText);
}

// With the help (or the options window) in front, the saying is told when
// the window is active again, after the focus: Qt tells a reader of the
// focus when focusChanged has been emitted, and a reader speaking the
// focus would cut the saying short.
void TestTipContextMenu::newSayingToldWhenTheWindowIsBack()
{
    frmTip *w = load();
    QVERIFY(w);
    w->ui().cmdNextTip->setFocus();
    QTest::keyClick(w->ui().cmdNextTip, Qt::Key_F1);
    QTRY_VERIFY(Form1::existing() && Form1::existing()->isActiveWindow());

    ShowsOfTheNotice shows(w);
    w->ui().cmdNextTip->click();
    QCOMPARE(shown(), QStringLiteral("Tip 2"));
    if (w->isActiveWindow()) { // Wine hands the focus back now and then
        delete Form1::existing();
        QSKIP("the window was active again at once");
    }
    QTest::qWait(50);
    QCOMPARE(shows.told, QStringList());

    qsizetype toldAsTheFocusCame = -1;
    const auto watching = connect(qApp, &QApplication::focusChanged, this, [&](QWidget *, QWidget *now) {
        if (now == w->ui().cmdNextTip)
            toldAsTheFocusCame = shows.told.size();
    });
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QTRY_COMPARE(shows.told, QStringList{QStringLiteral("Tip 2\nNarrated by Narrator 2 (Source 2)")});
    disconnect(watching);
    QCOMPARE(toldAsTheFocusCame, 0);
    QCOMPARE(QApplication::focusWidget(), static_cast<QWidget *>(w->ui().cmdNextTip));
    delete Form1::existing();
}

QTEST_MAIN(TestTipContextMenu)
#include "tst_tip_context_menu.moc"
