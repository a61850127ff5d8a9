#include "startup/registration_aside.h"

#include "startup/register_startup.h"

#include <QCoreApplication>
#include <QList>

#include <utility>

namespace quenrith {

namespace {

// Touched on the main thread only.
QList<PendingRegistration *> &underWay()
{
    static QList<PendingRegistration *> list;
    return list;
}

} // namespace

PendingRegistration::~PendingRegistration()
{
    finish();
}

void PendingRegistration::start(RegistrationMode mode, const QString &startDir, Finished finished)
{
    finish();
    m_finished = std::move(finished);
    if (!startupLauncher().actsOnAnyThread() || !QCoreApplication::instance()) {
        const StartupResult result = RegisterStartup(mode, startDir);
        if (const Finished done = std::exchange(m_finished, {}))
            done(result);
        return;
    }
    // Asked here first: Qt works the path out once and keeps it, and the
    // worker then only reads it.
    QCoreApplication::applicationFilePath();
    if (underWay().isEmpty())
        qAddPostRoutine(&PendingRegistration::finishAll);
    underWay().append(this);
    m_notifier = std::make_unique<QObject>();
    QObject *notifier = m_notifier.get();
    m_work = std::async(std::launch::async, [this, notifier, mode, startDir] {
        const StartupResult result = RegisterStartup(mode, startDir);
        // Posted before the result is handed over: finish() waits for the
        // hand-over, and the notifier lives until the next start or the end
        // (taking the posted call with it), never in the middle of its call.
        QMetaObject::invokeMethod(
            notifier, [this] { finish(); }, Qt::QueuedConnection);
        return result;
    });
}

void PendingRegistration::finish()
{
    if (!m_work.valid())
        return;
    const StartupResult result = m_work.get();
    underWay().removeOne(this);
    if (const Finished done = std::exchange(m_finished, {}))
        done(result);
}

void PendingRegistration::finishAll()
{
    const QList<PendingRegistration *> pending = underWay();
    for (PendingRegistration *registration : pending)
        registration->finish();
}

} // namespace quenrith
