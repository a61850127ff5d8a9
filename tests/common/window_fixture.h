#pragma once
// What every window test starts from: an isolated HOME and working folder,
// a launcher that only records what it is asked, a collection of ten tips
// in the scratch folder, which stands for the program's folder.

#include "forms/frmTip/frmTip.h"
#include "tests/common/isolated_env.h"
#include "tests/common/recording_launcher.h"

#include <QFile>
#include <QFileInfo>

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
        // The scratch folder stands for the program's own.
        quenrith::frmTip::setProgramFolder(QFileInfo(dataFile).absolutePath());
    }
    ~WindowFixture()
    {
        quenrith::frmTip::setProgramFolder(QString());
        quenrith::frmTip::setCommandLineDataFile(QString());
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
