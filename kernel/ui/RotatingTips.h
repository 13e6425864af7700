#pragma once
// The rotating hints of a form: the first hint of a group at once, the next every ten seconds,
// wrapping round; a group without hints leaves the label as it is.

#include <QString>

class QLabel;

namespace lumeno::db {
class Database;
}

namespace lumeno::ui {

// Reads the group's hints and starts a timer owned by the label. Throws DbError when the hints
// cannot be read.
void startRotatingTips(QLabel* label, db::Database& db, const QString& group, int intervalMs = 10000);

} // namespace lumeno::ui
