// The main window's choice of collection (the bundled English, its Arabic
// original, a file of the user's own) and the Arabic shown above the
// English: what is read, what is shown and where, what is remembered, and
// what a file that cannot be used leaves unchanged.

#include "core/module1.h"
#include "forms/common/user_warning.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_context_menu.h"
#include "forms/frmTip/tip_text_view.h"
#include "lifetime/program_lifetime.h"
#include "settings/settings.h"
#include "tests/common/window_fixture.h"

#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QTest>

#include <memory>

#ifdef Q_OS_LINUX
#include <sys/stat.h>
#endif

using namespace quenrith;

namespace {

// Plainly artificial Arabic: "saying N", "source N", "narrator N".
QByteArray arabicTips(int count)
{
    QByteArray out;
    for (int i = 1; i <= count; ++i)
        out += QStringLiteral("قول %1$مصدر %1*راو %1\r\n").arg(i).toUtf8();
    return out;
}

QString arabic(int n)
{
    return QStringLiteral("قول %1").arg(n);
}

bool writeFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
}

} // namespace

class TestCollections : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void storedChoice_data();
    void storedChoice();
    void menuSwitchKeepsTheNumber();
    void ownFileOfAnotherLength();
    void ownFileNamedNotText();
    void unusableFileChangesNothing_data();
    void unusableFileChangesNothing();
    void rememberedFileGone_data();
    void rememberedFileGone();

    void showArabic_data();
    void showArabic();
    void arabicOfAnotherLengthIsSaid_data();
    void arabicOfAnotherLengthIsSaid();
    void arabicStartsAtTheRight();
    void copyTakesWhatIsShown();
    void choicesSurviveARestart();

private:
    frmTip *load();
    QAction *action(const char *name) const
    {
        return frmTip::existing()->findChild<QAction *>(QString::fromLatin1(name));
    }
    QString shown() const { return tip_text::sayingText(frmTip::existing()->ui().TipText); }
    QString number() const { return frmTip::existing()->ui().Currentlblv->text(); }
    Settings settings() const { return Settings(Settings::applicationName()); }
    // Tip 4 of the English shown, in order.
    frmTip *loadAtFour();

    std::unique_ptr<WindowFixture> m_fx;
    QString m_arabicFile;
    QStringList m_warnings;
};

void TestCollections::init()
{
    m_fx = std::make_unique<WindowFixture>();
    m_arabicFile = QFileInfo(m_fx->dataFile).absolutePath() + QStringLiteral("/hadith-ar.dat");
    QVERIFY(writeFile(m_arabicFile, arabicTips(10)));
    m_warnings.clear();
    setUserWarningReceiver([this](const QString &text) { m_warnings << text; });
    QGuiApplication::clipboard()->clear();
}

void TestCollections::cleanup()
{
    WindowFixture::closeWindows();
    m_fx.reset();
}

frmTip *TestCollections::load()
{
    frmTip *w = frmTip::instance();
    w->show();
    return QTest::qWaitForWindowExposed(w) ? w : nullptr;
}

frmTip *TestCollections::loadAtFour()
{
    if (!settings().saveOptions({StartAtLogin::On, false, true, QStringLiteral("3")}))
        return nullptr;
    frmTip *w = load();
    if (w && number() != QStringLiteral("4"))
        return nullptr;
    return w;
}

// What the stored "Collection" names, and which of the menu's entries is
// checked for it.
void TestCollections::storedChoice_data()
{
    // clang-format off
    QTest::addColumn<QString>("stored"); // "<own>": an absolute path to a file of three
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("checked");

    QTest::newRow("never chosen") << QString() << "Tip 4" << "actCollectionEnglish";
    QTest::newRow("English") << "English" << "Tip 4" << "actCollectionEnglish";
    QTest::newRow("Arabic") << "Arabic" << arabic(4) << "actCollectionArabic";
    QTest::newRow("any letter case") << "arabic" << arabic(4) << "actCollectionArabic";
    QTest::newRow("own file") << "<own>" << "Own 1" << "actCollectionOwnFile";
    // A relative name would depend on where the program was started.
    QTest::newRow("relative path ignored") << "own.dat" << "Tip 4" << "actCollectionEnglish";
    // clang-format on
}

void TestCollections::storedChoice()
{
    QFETCH(QString, stored);
    QFETCH(QString, first);
    QFETCH(QString, checked);

    const QString own = m_fx->env.path(QStringLiteral("own.dat"));
    QVERIFY(writeFile(own, "Own 1$S1*N1\r\nOwn 2$S2*N2\r\nOwn 3$S3*N3\r\n"));
    QVERIFY(writeFile(m_fx->env.workDir() + QStringLiteral("/own.dat"), "Relative$S*N\r\n"));
    if (!stored.isNull())
        QVERIFY(settings().setCollection(stored == QStringLiteral("<own>") ? own : stored));

    frmTip *w = loadAtFour();
    if (stored == QStringLiteral("<own>")) { // three tips: from 3, in order, 1
        QVERIFY(!w);
        w = frmTip::existing();
    }
    QVERIFY(w);
    QCOMPARE(shown(), first);
    QVERIFY(action(qPrintable(checked))->isChecked());
    QVERIFY(m_warnings.isEmpty());
}

void TestCollections::menuSwitchKeepsTheNumber()
{
    frmTip *w = loadAtFour();
    QVERIFY(w);
    w->ui().cmdNextTip->click(); // 5, so Back has somewhere to go

    action("actCollectionArabic")->trigger();
    QCOMPARE(shown(), arabic(5));
    QCOMPARE(number(), QStringLiteral("5"));
    QCOMPARE(w->ui().Label2->text(), QStringLiteral("راو 5"));
    QCOMPARE(w->ui().Label3->text(), QStringLiteral("مصدر 5"));
    QCOMPARE(w->ui().Totallblv->text(), QStringLiteral("10"));
    QCOMPARE(settings().collection(), QStringLiteral("Arabic"));
    QVERIFY(action("actCollectionArabic")->isChecked());
    // The same numbers are the same sayings: the way back still holds.
    QVERIFY(action("actBack")->isEnabled());
    action("actBack")->trigger();
    QCOMPARE(shown(), arabic(4));
    // Showing the same tip in another language is no step of its own.
    action("actForward")->trigger();
    QCOMPARE(shown(), arabic(5));
    QVERIFY(!action("actForward")->isEnabled());

    action("actCollectionEnglish")->trigger();
    QCOMPARE(shown(), QStringLiteral("Tip 5"));
    QCOMPARE(settings().collection(), QStringLiteral("English"));
    QVERIFY(m_warnings.isEmpty());
}

void TestCollections::ownFileOfAnotherLength()
{
    const QString own = m_fx->env.path(QStringLiteral("mine.dat"));
    QVERIFY(writeFile(own, "Own 1$S1*N1\r\nOwn 2$S2*N2\r\n"));
    TipContextMenu::setOwnFileChooser([own](QWidget *) { return own; });
    frmTip *w = loadAtFour();
    QVERIFY(w);
    w->ui().cmdNextTip->click();

    action("actCollectionOwnFile")->trigger();
    // Tip 5 is past the end of two: the first is shown, and the numbers
    // seen before name other sayings, so there is no way back to them.
    QCOMPARE(shown(), QStringLiteral("Own 1"));
    QCOMPARE(number(), QStringLiteral("1"));
    QCOMPARE(w->ui().Totallblv->text(), QStringLiteral("2"));
    QVERIFY(!action("actBack")->isEnabled());
    QCOMPARE(settings().collection(), QDir::toNativeSeparators(own));
    QVERIFY(action("actCollectionOwnFile")->isChecked());
    // No Arabic beside it.
    QVERIFY(!action("actShowArabicText")->isEnabled());
    w->ui().cmdNextTip->click();
    QCOMPARE(shown(), QStringLiteral("Own 2"));
    action("actBack")->trigger();
    QCOMPARE(shown(), QStringLiteral("Own 1"));
}

// The file dialog shows a name that is not UTF-8 with U+FFFD and gives it
// so: the file is found by its bytes and shown, but not stored, as the
// next start could not reach it by the name stored.
void TestCollections::ownFileNamedNotText()
{
#ifndef Q_OS_LINUX
    QSKIP("names are text on this system");
#else
    const QByteArray folder = QFile::encodeName(m_fx->env.root()) + "/d\xff";
    QCOMPARE(::mkdir(folder.constData(), 0700), 0);
    const QByteArray own = folder + "/own.dat";
    {
        QFile f;
        QVERIFY(f.open(::fopen(own.constData(), "w"), QIODevice::WriteOnly, QFileDevice::AutoCloseHandle));
        f.write("Own 1$S1*N1\r\nOwn 2$S2*N2\r\n");
    }
    const QString asShown = QFile::decodeName(own);
    TipContextMenu::setOwnFileChooser([asShown](QWidget *) { return asShown; });
    frmTip *w = loadAtFour();
    QVERIFY(w);

    action("actCollectionOwnFile")->trigger();
    QCOMPARE(shown(), QStringLiteral("Own 1"));
    QCOMPARE(m_warnings.size(), 1);
    QVERIFY2(
        m_warnings.first().startsWith(QStringLiteral("The collection's name is not valid UTF-8, so it is shown "
                                                     "now but not remembered for the next start."))
            && m_warnings.first().endsWith(asShown),
        qPrintable(m_warnings.first()));
    QCOMPARE(settings().collection(), QString());
#endif
}

void TestCollections::unusableFileChangesNothing_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("unreadable") << "unreadable";
    QTest::newRow("bundled Arabic missing") << "no-arabic";
    QTest::newRow("dialog cancelled") << "cancel";
}

void TestCollections::unusableFileChangesNothing()
{
    QFETCH(QString, kind);
    const QString bad = m_fx->env.path(QStringLiteral("bad.dat"));
    if (kind == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(bad));
    if (kind == QStringLiteral("unreadable")) {
        QVERIFY(writeFile(bad, "Bad$S*N\r\n"));
        QVERIFY(QFile::setPermissions(bad, QFileDevice::WriteOwner));
        if (QFile(bad).open(QIODevice::ReadOnly))
            QSKIP("this account reads files without read permission (root)");
    }
    if (kind == QStringLiteral("no-arabic"))
        QVERIFY(QFile::remove(m_arabicFile));
    TipContextMenu::setOwnFileChooser(
        [&](QWidget *) { return kind == QStringLiteral("cancel") ? QString() : bad; });
    QVERIFY(settings().setCollection(QStringLiteral("English")));
    frmTip *w = loadAtFour();
    QVERIFY(w);

    action(kind == QStringLiteral("no-arabic") ? "actCollectionArabic" : "actCollectionOwnFile")->trigger();
    QCOMPARE(shown(), QStringLiteral("Tip 4"));
    QCOMPARE(number(), QStringLiteral("4"));
    QCOMPARE(w->ui().Totallblv->text(), QStringLiteral("10"));
    QCOMPARE(settings().collection(), QStringLiteral("English"));
    QVERIFY(action("actCollectionEnglish")->isChecked());
    if (kind == QStringLiteral("cancel")) {
        QVERIFY(m_warnings.isEmpty());
    } else {
        // The user is told which file, and why.
        QCOMPARE(m_warnings.size(), 1);
        const QString named = kind == QStringLiteral("no-arabic") ? m_arabicFile : bad;
        QVERIFY2(m_warnings.first().startsWith(QStringLiteral("The collection could not be read: "))
                     && m_warnings.first().endsWith(QDir::toNativeSeparators(named)),
                 qPrintable(m_warnings.first()));
    }
}

// A file chosen in an earlier run that cannot be read now: the usual
// collection is shown for this run, the user is told which file and why,
// and the choice stays, so the file is read again once it is back.
void TestCollections::rememberedFileGone_data()
{
    // clang-format off
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("moved away") << "missing" << "there is no such file";
    QTest::newRow("a folder in its place") << "folder" << "it is a folder";
    // clang-format on
}

void TestCollections::rememberedFileGone()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString own = m_fx->env.path(QStringLiteral("own.dat"));
    if (kind == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(own));
    QVERIFY(settings().setCollection(own));

    frmTip *w = loadAtFour();
    QVERIFY(w);
    QCOMPARE(shown(), QStringLiteral("Tip 4"));
    QCOMPARE(w->ui().Totallblv->text(), QStringLiteral("10"));
    QVERIFY(action("actCollectionEnglish")->isChecked());
    QTRY_COMPARE(m_warnings.size(), 1);
    QVERIFY2(m_warnings.first().contains(reason) && m_warnings.first().contains(QDir::toNativeSeparators(own)),
             qPrintable(m_warnings.first()));
    QCOMPARE(settings().collection(), own);

    delete w;
    if (kind == QStringLiteral("folder"))
        QVERIFY(QDir(own).removeRecursively());
    QVERIFY(writeFile(own, "Own 1$S1*N1\r\nOwn 2$S2*N2\r\nOwn 3$S3*N3\r\n"));
    m_warnings.clear();
    w = load(); // after 3, in order: past the end of three, so the first
    QVERIFY(w);
    QCOMPARE(shown(), QStringLiteral("Own 1"));
    QVERIFY(action("actCollectionOwnFile")->isChecked());
    QTest::qWait(10);
    QVERIFY(m_warnings.isEmpty());
}

// The check item, for each kind of Arabic beside the collection.
void TestCollections::showArabic_data()
{
    // clang-format off
    QTest::addColumn<QString>("beside");   // what hadith-ar.dat holds
    QTest::addColumn<bool>("enabled");     // the menu item
    QTest::addColumn<QString>("expected"); // the box after checking it
    QTest::addColumn<QString>("warning");  // the start of what the user is told

    QTest::newRow("as many lines") << "ten" << true << arabic(4) + QStringLiteral("\n\nTip 4") << QString();
    QTest::newRow("fewer lines") << "three" << true << "Tip 4" << "The Arabic text beside this collection has 3 lines";
    QTest::newRow("none") << "none" << false << "Tip 4" << "This collection has no Arabic text beside it.";
    QTest::newRow("a folder of that name") << "folder" << false << "Tip 4"
                                           << "This collection has no Arabic text beside it.";
    // clang-format on
}

void TestCollections::showArabic()
{
    QFETCH(QString, beside);
    QFETCH(bool, enabled);
    QFETCH(QString, expected);
    QFETCH(QString, warning);

    QVERIFY(QFile::remove(m_arabicFile));
    if (beside == QStringLiteral("ten"))
        QVERIFY(writeFile(m_arabicFile, arabicTips(10)));
    if (beside == QStringLiteral("three"))
        QVERIFY(writeFile(m_arabicFile, arabicTips(3)));
    if (beside == QStringLiteral("folder"))
        QVERIFY(QDir().mkpath(m_arabicFile));
    frmTip *w = loadAtFour();
    QVERIFY(w);
    QAction *show = action("actShowArabicText");
    QCOMPARE(show->isEnabled(), enabled);
    QVERIFY(!show->isChecked()); // off until asked for

    show->trigger(); // as a click does: nothing at all while disabled
    if (!enabled) {
        QCOMPARE(shown(), expected);
        QVERIFY(m_warnings.isEmpty());
        QVERIFY(!w->showArabic(true)); // asked for all the same
    }
    QCOMPARE(shown(), expected);
    QCOMPARE(show->isChecked(), warning.isEmpty());
    QCOMPARE(settings().showArabic(), warning.isEmpty());
    QCOMPARE(w->arabicShown(), warning.isEmpty());
    if (warning.isEmpty()) {
        QVERIFY(m_warnings.isEmpty());
        // Next shows both as well; the labels stay the collection's own.
        w->ui().cmdNextTip->click();
        QCOMPARE(shown(), arabic(5) + QStringLiteral("\n\nTip 5"));
        QCOMPARE(w->ui().Label2->text(), QStringLiteral("Narrator 5"));
        show->trigger();
        QCOMPARE(shown(), QStringLiteral("Tip 5"));
        QCOMPARE(settings().showArabic(), false);
    } else {
        QCOMPARE(m_warnings.size(), 1);
        QVERIFY2(m_warnings.first().startsWith(warning), qPrintable(m_warnings.first()));
    }
}

// Shown by the stored choice: at the start, and on a switch to another
// collection. An Arabic text beside of another length is said, not
// silently left out.
void TestCollections::arabicOfAnotherLengthIsSaid_data()
{
    // clang-format off
    QTest::addColumn<int>("arabicLines");
    QTest::addColumn<bool>("atStart"); // else switched to from a collection of eleven
    QTest::addColumn<QString>("warning");

    QTest::newRow("as many, at the start") << 10 << true << QString();
    QTest::newRow("fewer, at the start") << 3 << true
                                         << "The Arabic text beside this collection has 3 lines, the collection 10;";
    QTest::newRow("more, at the start")
        << 12 << true << "The Arabic text beside this collection has more than 10 lines, the collection 10;";
    QTest::newRow("as many, on a switch") << 10 << false << QString();
    QTest::newRow("fewer, on a switch") << 3 << false
                                        << "The Arabic text beside this collection has 3 lines, the collection 10;";
    // clang-format on
}

void TestCollections::arabicOfAnotherLengthIsSaid()
{
    QFETCH(int, arabicLines);
    QFETCH(bool, atStart);
    QFETCH(QString, warning);

    QVERIFY(writeFile(m_arabicFile, arabicTips(arabicLines)));
    QVERIFY(settings().setShowArabic(true));
    const QString first = m_fx->env.path(QStringLiteral("first.dat"));
    if (!atStart) {
        QVERIFY(writeFile(first, tenTips() + "Tip 11$Source 11*Narrator 11\r\n"));
        QVERIFY(settings().setCollection(first));
    }
    frmTip *w = loadAtFour();
    QVERIFY(w);
    if (!atStart) {
        QTest::qWait(50);
        QVERIFY(m_warnings.isEmpty()); // no Arabic beside that one: nothing said
        QVERIFY(w->useCollection(m_fx->dataFile));
    }
    if (warning.isEmpty()) {
        QTest::qWait(50);
        QVERIFY2(m_warnings.isEmpty(), qPrintable(m_warnings.join(u'|')));
        QCOMPARE(shown(), arabic(4) + QStringLiteral("\n\nTip 4"));
        return;
    }
    QTRY_COMPARE(m_warnings.size(), 1);
    QVERIFY2(m_warnings.first().startsWith(warning), qPrintable(m_warnings.first()));
    QCOMPARE(shown(), QStringLiteral("Tip 4"));
    QVERIFY(!w->arabicShown());
}

// Where the lines are painted: the Arabic paragraph ends at the box's right
// edge, the English starts at its left.
void TestCollections::arabicStartsAtTheRight()
{
    QVERIFY(settings().setShowArabic(true));
    frmTip *w = loadAtFour();
    QVERIFY(w);
    QPlainTextEdit *box = w->ui().TipText;
    const QTextBlock arabicBlock = box->document()->firstBlock();
    const QTextBlock englishBlock = box->document()->findBlockByNumber(2);
    QCOMPARE(arabicBlock.text(), arabic(4));
    QCOMPARE(englishBlock.text(), QStringLiteral("Tip 4"));

    const qreal margin = box->document()->documentMargin();
    const qreal width = box->viewport()->width();
    const QRectF arabicLine = arabicBlock.layout()->lineAt(0).naturalTextRect();
    const QRectF englishLine = englishBlock.layout()->lineAt(0).naturalTextRect();
    QVERIFY(arabicBlock.layout()->textOption().textDirection() != Qt::LeftToRight);
    QVERIFY2(qAbs(arabicLine.right() - (width - margin)) <= 2,
             qPrintable(QStringLiteral("Arabic ends at %1 of %2").arg(arabicLine.right()).arg(width)));
    QVERIFY2(arabicLine.left() > width / 2, qPrintable(QString::number(arabicLine.left())));
    QVERIFY2(qAbs(englishLine.left() - margin) <= 2, qPrintable(QString::number(englishLine.left())));
    QVERIFY2(englishLine.right() < width / 2, qPrintable(QString::number(englishLine.right())));
}

void TestCollections::copyTakesWhatIsShown()
{
    QVERIFY(settings().setShowArabic(true));
    frmTip *w = loadAtFour();
    QVERIFY(w);
    action("actCopyWithAttribution")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(),
             arabic(4) + QStringLiteral("\nTip 4\nNarrated by Narrator 4 (Source 4)"));
    // The Arabic collection alone: its own narrator and source.
    action("actCollectionArabic")->trigger();
    QVERIFY(!action("actShowArabicText")->isEnabled()); // it is the Arabic
    action("actCopyWithAttribution")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), arabic(4) + QStringLiteral("\nNarrated by راو 4 (مصدر 4)"));
}

void TestCollections::choicesSurviveARestart()
{
    frmTip *w = loadAtFour();
    QVERIFY(w);
    action("actShowArabicText")->trigger();
    action("actCollectionArabic")->trigger();
    w->ui().cmdOK->click(); // stores 4: the next run shows 5
    QTRY_VERIFY(!frmTip::existing());

    w = load();
    QVERIFY(w);
    QCOMPARE(shown(), arabic(5));
    QVERIFY(action("actCollectionArabic")->isChecked());
    // Back to the English: the Arabic above it again, as it was left.
    action("actCollectionEnglish")->trigger();
    QCOMPARE(shown(), arabic(5) + QStringLiteral("\n\nTip 5"));
    QVERIFY(action("actShowArabicText")->isChecked());
}

QTEST_MAIN(TestCollections)
#include "tst_collections.moc"
