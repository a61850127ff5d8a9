#include "forms/frmTip/tip_announcer.h"

#include "core/tip_attribution.h"
#include "forms/common/accessibility.h"
#include "forms/common/control_factory.h"
#include "forms/frmTip/frmTip.h"
#include "forms/frmTip/tip_text_view.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>

namespace quenrith {

TipAnnouncer::TipAnnouncer(frmTip *window)
    : QObject(window), m_window(window), m_notice(new QWidget(window)), m_label(new QLabel(m_notice))
{
    m_notice->setObjectName(QStringLiteral("tipNotice"));
    m_label->setObjectName(QStringLiteral("tipNoticeText"));
    m_label->setTextFormat(Qt::PlainText); // a saying is never markup
    m_notice->setFocusPolicy(Qt::NoFocus);
    m_notice->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_notice->setGeometry(0, 0, 0, 0);
    m_label->setGeometry(0, 0, 0, 0);
    accessibility::describeAsNotification(m_notice);
    m_notice->hide(); // nothing told yet
    connect(window, &frmTip::tipShown, this, &TipAnnouncer::tipShown);
    connect(qApp, &QApplication::focusChanged, this, &TipAnnouncer::focusChanged);
}

void TipAnnouncer::tipShown()
{
    // The saying as the box shows it (the Arabic above the English too),
    // then who narrated it and where it is found, as the labels show them.
    // The full reference under the saying is not said twice.
    TipParts parts;
    parts.saying = tip_text::sayingText(m_window->ui().TipText);
    parts.narrator = fullText(m_window->ui().Label2);
    parts.source = fullText(m_window->ui().Label3);
    m_pending = tipWithAttribution(parts);
    if (m_window->isActiveWindow())
        tell();
    // Otherwise when the focus comes back to the window.
}

void TipAnnouncer::focusChanged(QWidget *, QWidget *now)
{
    // Told once the focus has been told (Qt tells a reader of the new focus
    // after this signal): a reader that spoke the saying first would stop
    // to say where the focus is.
    if (!m_pending.isEmpty() && now && now->window() == m_window)
        QMetaObject::invokeMethod(this, &TipAnnouncer::tell, Qt::QueuedConnection);
}

void TipAnnouncer::tell()
{
    if (m_pending.isEmpty())
        return; // told already
    accessibility::announce(m_notice, m_label, m_pending);
    m_pending.clear();
}

} // namespace quenrith
