#pragma once
// What every window test starts from and ends with. It starts from an
// isolated HOME and working folder, a launcher that only records what it is
// asked, a collection of ten tips in the scratch folder (which stands for
// the program's folder), and every test hook of the windows at rest. A
// test's cleanup() calls closeWindows(), which closes every window and
// checks that none was left; the fixture puts every hook back when it goes.

#include "forms/Form1/Form1.h"
#include "forms/common/arabic_font.h"
#include "forms/common/beep.h"
#include "forms/common/modal_guard.h"
#include "forms/common/user_warning.h"
#include "forms/frmAbout/frmAbout.h"
#include "forms/frmSplash/frmSplash.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_context_menu.h"
#include "forms/options/options.h"
#include "lifetime/program_lifetime.h"
#include "tests/common/isolated_env.h"
#include "tests/common/recording_launcher.h"

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QtTest/QTest>

// "Tip N$Source N*Narrator N" for N = 1..10, CR LF after each.
inline QByteArray tenTips()
{
    QByteArray out;
    for (int i = 1; i <= 10; ++i)
        out += "Tip " + QByteArray::number(i) + "$Source " + QByteArray::number(i) + "*Narrator "
               + QByteArray::number(i) + "\r\n";
    return out;
}

class WindowFixture
{
public:
    // With a null `data` no collection is written: the file is missing.
    explicit WindowFixture(const QByteArray &data = tenTips()) : dataFile(env.path(QStringLiteral("hadith.dat")))
    {
        // Two at once would undo each other: the old one's end puts back
        // the environment and the hooks the new one set.
        if (s_live)
            qFatal("a WindowFixture is made while another lives: reset the old one first");
        s_live = true;
        resetHooks();
        quenrith::setStartupLauncher(&launcher);
        if (!data.isNull())
            writeData(data);
        // The scratch folder stands for the program's own.
        quenrith::frmTip::setProgramFolder(QFileInfo(dataFile).absolutePath());
    }
    ~WindowFixture()
    {
        resetHooks();
        s_live = false;
    }
    WindowFixture(const WindowFixture &) = delete;
    WindowFixture &operator=(const WindowFixture &) = delete;

    bool writeData(const QByteArray &data) const
    {
        QFile f(dataFile);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }

    // Closes every window of the program that is open, lets the deletions
    // it posted run, then checks that nothing was left: no top-level
    // widget, no form still counted, no window holding the others modal.
    // A failed check fails the test it ends.
    static void closeWindows()
    {
        delete quenrith::frmSplash::existing();
        delete quenrith::Form1::existing();
        delete quenrith::frmAbout::existing();
        delete quenrith::options::existing();
        delete quenrith::frmTip::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QTRY_COMPARE(QApplication::topLevelWidgets().size(), 0);
        QCOMPARE(quenrith::ProgramLifetime::liveCount(), 0);
        QVERIFY(!quenrith::ModalGuard::keeper());
    }

    IsolatedEnv env;
    RecordingLauncher launcher;
    const QString dataFile;

private:
    static inline bool s_live = false;

    // Every hook the windows have for tests, at rest.
    static void resetHooks()
    {
        quenrith::setStartupLauncher(nullptr);
        quenrith::frmTip::setProgramFolder(QString());
        quenrith::frmTip::setCommandLineDataFile(QString());
        quenrith::frmTip::randomSource().setOverride({});
        quenrith::setUserWarningReceiver({});
        quenrith::TipContextMenu::setOwnFileChooser({});
        quenrith::arabic_font::resetForTesting();
        quenrith::resetBeepCount();
    }
};
