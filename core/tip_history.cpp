#include "core/tip_history.h"

namespace quenrith {

void TipHistory::record(qint32 index)
{
    if (!m_shown.empty() && m_shown[m_position] == index)
        return; // the tip on screen again
    // As in a browser: a new tip after going back replaces the ones ahead.
    if (!m_shown.empty())
        m_shown.erase(m_shown.begin() + std::ptrdiff_t(m_position) + 1, m_shown.end());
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
