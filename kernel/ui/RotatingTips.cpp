/*
 * The rotator is shared, so every timeout runs the same one; the timer is a child of the label and
 * its connection uses the label as context, so both end with it.
 */
#include "kernel/ui/RotatingTips.h"

#include "kernel/config/TipsRotator.h"

#include <QLabel>
#include <QTimer>

#include <memory>

namespace lumeno::ui {

void startRotatingTips(QLabel* label, db::Database& db, const QString& group, int intervalMs)
{
    auto tips = std::make_shared<config::TipsRotator>(config::TipsRotator::load(db, group));
    auto showTip = [label, tips] {
        if (const auto tip = tips->tick())
            label->setText(*tip);
    };
    showTip();
    auto* timer = new QTimer(label);
    timer->setInterval(intervalMs);
    QObject::connect(timer, &QTimer::timeout, label, showTip);
    timer->start();
}

} // namespace lumeno::ui
