#include "forms/start/program_start.h"

#include "forms/frmSplash/frmSplash.h"
#include "forms/frmTip/frmTip.h"
#include "lifetime/program_lifetime.h"

#include <QTime>
#include <QTimer>

#include <cmath>

namespace quenrith {

ProgramStart::ProgramStart(Clock clock, QObject *parent) : QObject(parent), m_clock(std::move(clock)) {}

ProgramStart::~ProgramStart()
{
    if (m_waiting)
        ProgramLifetime::release();
}

double ProgramStart::systemClock()
{
    return QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
}

double ProgramStart::waitSeconds(double secondsSinceMidnight)
{
    // nearbyint rounds halves to even in the default rounding mode.
    return std::nearbyint(secondsSinceMidnight) + 3.0 - secondsSinceMidnight;
}

void ProgramStart::start()
{
    frmSplash *splash = frmSplash::instance();
    splash->show();
    splash->activateWindow();

    const double wait = waitSeconds(m_clock());
    m_waiting = true;
    ProgramLifetime::hold();
    // Qt's timers run on a monotonic clock, so midnight does not matter.
    QTimer::singleShot(int(std::lround(wait * 1000.0)), Qt::PreciseTimer, this, &ProgramStart::showMainWindow);
}

void ProgramStart::showMainWindow()
{
    frmTip *main = frmTip::instance();
    main->show();
    main->activateWindow();
    if (frmSplash *splash = frmSplash::existing())
        splash->unload();
    m_waiting = false;
    ProgramLifetime::release();
    emit mainWindowShown();
}

} // namespace quenrith
