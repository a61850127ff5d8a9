#include "forms/common/modal_guard.h"

#include "forms/common/beep.h"
#include "forms/common/window_base.h"

#include <QApplication>
#include <QCloseEvent>
#include <QTimer>

#include <algorithm>
#include <vector>

namespace quenrith {

namespace {

// A click reaches the program twice: as the press itself and, from the
// window manager, as the activation of the clicked window. Both within this
// time are one intrusion and ring once.
constexpr qint64 kOneIntrusionMs = 250;

// Guards of the shown windows, in the order they were shown; the last keeps
// the focus.
std::vector<ModalGuard *> &engaged()
{
    static std::vector<ModalGuard *> guards;
    return guards;
}

} // namespace

ModalGuard::ModalGuard(Form *form) : QObject(form), m_form(form)
{
    form->installEventFilter(this);
}

ModalGuard::~ModalGuard()
{
    release();
}

Form *ModalGuard::keeper()
{
    const auto &guards = engaged();
    return guards.empty() ? nullptr : qobject_cast<Form *>(guards.back()->m_form.data());
}

bool ModalGuard::refuse(QWidget *target)
{
    const auto &guards = engaged();
    if (guards.empty() || !target)
        return false;
    ModalGuard *guard = guards.back();
    QWidget *top = target->window();
    if (!guard->m_form || top == guard->m_form || !qobject_cast<Form *>(top))
        return false;
    guard->intrusion();
    return true;
}

void ModalGuard::engage()
{
    auto &guards = engaged();
    if (std::find(guards.begin(), guards.end(), this) != guards.end())
        return;
    guards.push_back(this);
    qApp->installEventFilter(this);
}

void ModalGuard::release()
{
    auto &guards = engaged();
    guards.erase(std::remove(guards.begin(), guards.end(), this), guards.end());
    if (qApp)
        qApp->removeEventFilter(this);
}

bool ModalGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_form) {
        if (event->type() == QEvent::Show)
            engage();
        else if (event->type() == QEvent::Hide)
            release();
        return false;
    }
    return blocks(watched, event);
}

bool ModalGuard::blocks(QObject *watched, QEvent *event)
{
    if (!m_form || keeper() != m_form || !watched->isWidgetType())
        return false;
    QWidget *top = static_cast<QWidget *>(watched)->window();
    if (top == m_form || !qobject_cast<Form *>(top))
        return false;

    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
        intrusion();
        return true;
    case QEvent::MouseButtonRelease:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ContextMenu:
        return true; // the rest of a use already rung for: swallowed
    case QEvent::WindowActivate:
        if (watched == top)
            intrusion();
        return false;
    case QEvent::Close:
        // The window manager's close box; the program's own unloading is
        // not spontaneous and goes through.
        if (event->spontaneous()) {
            event->ignore();
            intrusion();
            return true;
        }
        return false;
    default:
        return false;
    }
}

void ModalGuard::intrusion()
{
    if (!m_sinceBeep.isValid() || m_sinceBeep.elapsed() > kOneIntrusionMs) {
        beep();
        m_sinceBeep.start();
    }
    // After the activation under way has settled, or it would win.
    QTimer::singleShot(0, m_form, [form = m_form] {
        if (form && form->isVisible()) {
            form->raise();
            form->activateWindow();
        }
    });
}

} // namespace quenrith
