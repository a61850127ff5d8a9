// Start-up to a shown window, for one of two programs built alike:
//   main     - Quenrith's main window with its whole load (settings, the
//              collection beside the executable, the first tip, the first-run
//              registration), without the splash's wait;
//   minimal  - a bare Qt Widgets window with a few labels and buttons.
// Each process shows its window, waits until the window system has it on
// screen, and exits; bench/startup.sh times whole processes.

#include "frmTip.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QWidget *window = nullptr;
    if (which == QLatin1String("main")) {
        window = quenrith::frmTip::instance();
    } else if (which == QLatin1String("minimal")) {
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(new QLabel(QStringLiteral("A saying")));
        layout->addWidget(new QPushButton(QStringLiteral("OK")));
    } else {
        return 2;
    }
    window->show();
    return QTest::qWaitForWindowExposed(window, 10000) ? 0 : 1;
}
