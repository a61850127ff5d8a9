// Quenrith: shows one saying at a time from the collection beside the
// executable. Everything starts from the splash; the program ends when its
// last window is gone.

#include "artwork.h"
#include "program_start.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    // Windows that exist, seen or not, keep the program running; see
    // ProgramLifetime.
    QApplication::setQuitOnLastWindowClosed(false);
    QApplication::setWindowIcon(quenrith::artwork::programIcon());
    // The installed launcher's name, so a desktop shows its name and icon.
    QGuiApplication::setDesktopFileName(QStringLiteral(QUENRITH_APP_ID));

    quenrith::ProgramStart start;
    start.start();
    return app.exec();
}
