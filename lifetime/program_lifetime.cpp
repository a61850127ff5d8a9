#include "lifetime/program_lifetime.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <atomic>

namespace quenrith {

namespace {

int g_live = 0;
// Read by the single-copy guard, which tests run in a thread of its own.
std::atomic<bool> g_ending = false;

void dropOne()
{
    if (--g_live != 0)
        return;
    g_ending = true;
    if (QCoreApplication::instance()) {
        // Queued: the last window may still be inside its own handlers.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
    }
}

} // namespace

void ProgramLifetime::formCreated()
{
    ++g_live;
}
void ProgramLifetime::formDestroyed()
{
    dropOne();
}
void ProgramLifetime::hold()
{
    ++g_live;
}
void ProgramLifetime::release()
{
    dropOne();
}
int ProgramLifetime::liveCount()
{
    return g_live;
}
bool ProgramLifetime::ending()
{
    return g_ending;
}

} // namespace quenrith
