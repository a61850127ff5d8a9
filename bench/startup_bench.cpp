// Start-up to a shown window, for one of two programs built alike:
//   main     - Quenrith's main window with its whole load (settings, the
//              collection beside the executable, the first tip, the first-run
//              registration), without the splash's wait;
//   minimal  - a bare Qt Widgets window with a few labels and buttons.
// "main FILE" reads the collection FILE, as --collection does.
// Each process shows its window, waits until the window system has it on
// screen, and exits; bench/startup.sh times whole processes. With
// QUENRITH_T0 (the start, in ns since the epoch) it also prints when each
// stage ended, in ms since then: "main" (libraries loaded), "app"
// (QApplication made), "window" (the window built, its load included) and
// "exposed" (on screen).

#include "forms/frmTip/frmTip.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

void stage(const char *name)
{
    static const char *t0 = std::getenv("QUENRITH_T0");
    if (!t0)
        return;
    const long long now =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::system_clock::now().time_since_epoch())
            .count();
    std::fprintf(stderr, "stage %s %.2f\n", name, double(now - std::atoll(t0)) / 1e6);
}

} // namespace

int main(int argc, char *argv[])
{
    stage("main");
    QApplication app(argc, argv);
    stage("app");
    const QString which = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString();
    QWidget *window = nullptr;
    if (which == QLatin1String("main")) {
        if (argc > 2)
            quenrith::frmTip::setCommandLineDataFile(QString::fromLocal8Bit(argv[2]));
        window = quenrith::frmTip::instance();
    } else if (which == QLatin1String("minimal")) {
        window = new QWidget;
        auto *layout = new QVBoxLayout(window);
        layout->addWidget(new QLabel(QStringLiteral("A saying")));
        layout->addWidget(new QPushButton(QStringLiteral("OK")));
    } else {
        return 2;
    }
    stage("window");
    window->show();
    const bool exposed = QTest::qWaitForWindowExposed(window, 10000);
    stage("exposed");
    return exposed ? 0 : 1;
}
