#include "tip_announcer.h"

#include "frmTip.h"
#include "tip_text_view.h"

#include <QApplication>
#include <QPlainTextEdit>

namespace quenrith {

TipAnnouncer::TipAnnouncer(frmTip *window) : QObject(window), m_window(window)
{
    connect(window, &frmTip::tipShown, this, &TipAnnouncer::tipShown);
    connect(qApp, &QApplication::focusChanged, this, &TipAnnouncer::focusChanged);
}

void TipAnnouncer::tipShown()
{
    // The saying as the box shows it, the Arabic above the English too.
    m_pending = tip_text::sayingText(m_window->ui().TipText);
    QWidget *focus = QApplication::focusWidget();
    if (focus && focus->window() == m_window)
        tell(focus);
    // Otherwise (the options window still has the focus) it is told when
    // the focus comes back.
}

void TipAnnouncer::focusChanged(QWidget *old, QWidget *now)
{
    if (old && old == m_told)
        untell();
    if (!m_pending.isEmpty() && now && now->window() == m_window)
        tell(now);
}

void TipAnnouncer::tell(QWidget *control)
{
    untell();
    m_told = control;
    // A changed description on the focused object is what a reader speaks.
    control->setAccessibleDescription(m_pending);
    m_pending.clear();
}

void TipAnnouncer::untell()
{
    if (m_told)
        m_told->setAccessibleDescription(QString());
    m_told = nullptr;
}

} // namespace quenrith
