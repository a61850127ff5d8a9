#pragma once
// How the program starts: the splash at once, then, when the clock reaches
// the current second (rounded half to even) plus three, the main window.
// So the wait lies between 2.5 and 3.5 seconds. It is measured on a clock
// that does not wrap at midnight, with the event loop running, and it holds
// the program open even when a key has closed the splash early.

#include <QObject>

#include <functional>

namespace quenrith {

class ProgramStart : public QObject
{
    Q_OBJECT

public:
    // Seconds since midnight, with fractions.
    using Clock = std::function<double()>;

    explicit ProgramStart(Clock clock = systemClock, QObject *parent = nullptr);
    ~ProgramStart() override;

    // Shows the splash and starts the wait.
    void start();
    bool waiting() const { return m_waiting; }

    // How long to wait from a clock reading: round(now) + 3 - now, halves
    // to even.
    static double waitSeconds(double secondsSinceMidnight);
    static double systemClock();

signals:
    void mainWindowShown();

private:
    void showMainWindow();

    Clock m_clock;
    bool m_waiting = false;
};

} // namespace quenrith
