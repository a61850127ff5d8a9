#include "forms/common/window_base.h"

#include "forms/common/accessibility.h"
#include "forms/common/artwork.h"
#include "forms/common/focus_ring.h"
#include "lifetime/program_lifetime.h"

#include <QKeyEvent>
#include <QPushButton>

namespace quenrith {

Form::Form(QWidget *parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setAttribute(Qt::WA_DeleteOnClose);
    ProgramLifetime::formCreated();
    // Described as a window or a dialog, not as a plain panel.
    accessibility::install();
    accessibility::renew(this);
    new FocusRing(this);
    // Under way while the first window is built, not when it is painted.
    artwork::loadImagePluginsAside();
}

Form::~Form()
{
    ProgramLifetime::formDestroyed();
}

void Form::setDefaultButton(QPushButton *button)
{
    m_default = button;
    button->setDefault(true);
}

void Form::setCancelButton(QPushButton *button)
{
    m_cancel = button;
}

void Form::unload()
{
    close();
}

void Form::keyPressEvent(QKeyEvent *event)
{
    // Keys reach the window only when the focused control did not use them.
    // A focused button ignores Enter outside a dialog, so it is pressed here.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & ~Qt::KeypadModifier)
            break;
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget());
            focused && focused->window() == this && focused->isEnabled()) {
            focused->click();
            return;
        }
        if (m_default && m_default->isEnabled()) {
            m_default->click();
            return;
        }
        break;
    case Qt::Key_Escape:
        if (event->modifiers() == Qt::NoModifier && m_cancel && m_cancel->isEnabled()) {
            m_cancel->click();
            return;
        }
        break;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quenrith
