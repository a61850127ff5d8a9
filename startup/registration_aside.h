#pragma once
// Registering to start at login without holding up the window: where the
// launcher only writes files, the work (with its waits for the disk) runs
// on a worker thread while the window is built and shown. The result is
// told on the main thread once it is known, and the program waits for the
// work before it ends, so a window closed right away loses nothing.

#include "startup/registry_launcher.h"

#include <QObject>

#include <functional>
#include <future>
#include <memory>

namespace quenrith {

class PendingRegistration
{
public:
    using Finished = std::function<void(const StartupResult &)>;

    PendingRegistration() = default;
    PendingRegistration(const PendingRegistration &) = delete;
    PendingRegistration &operator=(const PendingRegistration &) = delete;
    ~PendingRegistration();

    // RegisterStartup(mode, startDir). With a launcher that may act on any
    // thread, on a worker thread; otherwise at once, `finished` included.
    // `finished` is called once, on the main thread.
    void start(RegistrationMode mode, const QString &startDir, Finished finished);

    // Waits for the work under way, if any, and tells its result.
    void finish();

    // Finishes every registration still under way (as the program ends).
    static void finishAll();

private:
    std::future<StartupResult> m_work;
    Finished m_finished;
    std::unique_ptr<QObject> m_notifier; // receives the worker's "done"; see start()
};

} // namespace quenrith
