#pragma once
// The rotating hints of a form (a hint label and a timer): on show the form loads its group
// and starts the timer; each tick shows the next hint and wraps to the first after the last.

#include <QString>
#include <QStringList>

#include <optional>

namespace lumeno::db {
class Database;
}

namespace lumeno::config {

class TipsRotator {
public:
    explicit TipsRotator(QStringList tips = {}) : m_tips(std::move(tips)) { }
    // The hints of the group (GetTipsList), starting again from the first.
    static TipsRotator load(db::Database& db, const QString& tipsType);

    void setTips(QStringList tips);
    const QStringList& tips() const { return m_tips; }
    bool isEmpty() const { return m_tips.isEmpty(); }

    // The hint a tick shows: the first at the first tick, then the next, wrapping to the first
    // after the last. Nothing when the group has no hint (the label stays as it is).
    std::optional<QString> tick();
    // The index the next tick shows.
    int position() const { return m_next; }

private:
    QStringList m_tips;
    int m_next = 0;
};

} // namespace lumeno::config
