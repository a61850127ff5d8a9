#include "forms/start/later_start.h"

#include "forms/frmSplash/frmSplash.h"
#include "forms/frmTip/frmTip.h"

#include <QWidget>
#include <QWindow>

namespace quenrith {

namespace {

void raise(QWidget *window)
{
    if (window->isMinimized())
        window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // Asked of the window itself: activateWindow() does nothing while one
    // of the program's other windows (help, about) has the focus.
    if (QWindow *handle = window->windowHandle())
        handle->requestActivate();
    else
        window->activateWindow();
}

} // namespace

void bringProgramForward()
{
    if (frmTip *main = frmTip::existing()) {
        raise(main);
        return;
    }
    if (frmSplash *splash = frmSplash::existing()) {
        raise(splash);
        return;
    }
    // The main window was closed while another window kept the program
    // running: a new start means the user wants it back.
    raise(frmTip::instance());
}

void showCollectionFromLaterStart(const QString &path)
{
    if (frmTip *main = frmTip::existing())
        main->useCommandLineCollection(path);
    else
        frmTip::setCommandLineDataFile(path);
    bringProgramForward();
}

} // namespace quenrith
