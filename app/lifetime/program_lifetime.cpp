#include "program_lifetime.h"

#include <QCoreApplication>
#include <QMetaObject>

namespace quenrith {

namespace {

int g_live = 0;

void dropOne()
{
    if (--g_live == 0 && QCoreApplication::instance()) {
        // Queued: the last window may still be inside its own handlers.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    }
}

} // namespace

void ProgramLifetime::formCreated() { ++g_live; }
void ProgramLifetime::formDestroyed() { dropOne(); }
void ProgramLifetime::hold() { ++g_live; }
void ProgramLifetime::release() { dropOne(); }
int ProgramLifetime::liveCount() { return g_live; }

} // namespace quenrith
