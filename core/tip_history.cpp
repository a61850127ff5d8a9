#include "tip_history.h"

namespace quenrith {

void TipHistory::record(qint32 index)
{
    if (!m_shown.empty() && m_shown.back() == index) {
        m_position = m_shown.size() - 1;
        return;
    }
    if (m_shown.size() == kMaxEntries)
        m_shown.erase(m_shown.begin());
    m_shown.push_back(index);
    m_position = m_shown.size() - 1;
}

qint32 TipHistory::back()
{
    if (canGoBack())
        --m_position;
    return m_shown.empty() ? 0 : m_shown[m_position];
}

qint32 TipHistory::forward()
{
    if (canGoForward())
        ++m_position;
    return m_shown.empty() ? 0 : m_shown[m_position];
}

} // namespace quenrith
