#pragma once
// What every window test starts from: an isolated HOME and working folder,
// a launcher that only records what it is asked, a collection of ten tips
// in the scratch folder for the main window to read, and the index as at
// program start.

#include "forms/frmTip/frmTip.h"
#include "tests/common/isolated_env.h"
#include "core/module1.h"
#include "tests/common/recording_launcher.h"

#include <QFile>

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
    explicit WindowFixture(const QByteArray &data = tenTips())
        : dataFile(env.path(QStringLiteral("hadith.dat")))
    {
        quenrith::setStartupLauncher(&launcher);
        if (!data.isNull())
            writeData(data);
        quenrith::frmTip::setDataFilePathForTesting(dataFile);
        quenrith::Module1::CurrentIndex = 0;
    }
    ~WindowFixture()
    {
        quenrith::frmTip::randomSource().setOverride({});
        quenrith::setStartupLauncher(nullptr);
    }

    bool writeData(const QByteArray &data) const
    {
        QFile f(dataFile);
        return f.open(QIODevice::WriteOnly) && f.write(data) == data.size();
    }

    IsolatedEnv env;
    RecordingLauncher launcher;
    const QString dataFile;
};
