/*
 * Cycles through a group's hints. setTips replaces them and restarts at the first, and each tick
 * returns the current hint and advances, wrapping to index 0 after the last.
 */
#include "kernel/config/TipsRotator.h"

#include "kernel/config/Lookups.h"

namespace lumeno::config {

TipsRotator TipsRotator::load(db::Database& db, const QString& tipsType)
{
    return TipsRotator(GetTipsList(db, tipsType));
}

void TipsRotator::setTips(QStringList tips)
{
    m_tips = std::move(tips);
    m_next = 0;
}

std::optional<QString> TipsRotator::tick()
{
    if (m_tips.isEmpty())
        return std::nullopt;
    if (m_next >= m_tips.size())
        m_next = 0;
    const QString hint = m_tips.at(m_next);
    m_next = (m_next + 1) % int(m_tips.size());
    return hint;
}

} // namespace lumeno::config
