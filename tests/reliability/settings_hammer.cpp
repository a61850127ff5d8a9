// Saves the options over and over, each set derived from one counter, so a
// reader can tell a complete set from a mixed one. Runs until killed, or for
// the number of rounds given. Usage: settings_hammer <first> <step> [rounds]

#include "settings/settings.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QStringList>

#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3)
        return 2;
    qint64 n = args[1].toLongLong();
    const qint64 step = args[2].toLongLong();
    const qint64 rounds = args.size() > 3 ? args[3].toLongLong() : -1;

    // The same place the test looks: its standard paths are in test mode.
    QStandardPaths::setTestModeEnabled(true);
    quenrith::Settings settings(QStringLiteral("quenrith"));
    std::puts("ready");
    std::fflush(stdout);
    for (qint64 i = 0; rounds < 0 || i < rounds; ++i, n += step) {
        quenrith::Settings::Options o;
        o.showAtStartup = quenrith::StartAtLogin(n % 3);
        o.random = n % 2 == 0;
        o.order = !o.random;
        o.startText = QString::number(n);
        if (!settings.saveOptions(o)) {
            std::fprintf(stderr, "round %lld: %s\n", static_cast<long long>(n), qPrintable(settings.lastError()));
            return 1;
        }
    }
    return 0;
}
