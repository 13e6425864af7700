#pragma once
// The find dialog's search over a grid's rows: the next row whose shown text matches, going
// on into packets not fetched yet when searching forward.

#include <QString>

namespace lumeno::grid {

class GridModel;

struct FindOptions {
    QString text;
    int column = -1; // -1: every shown column
    bool matchCase = false;
    bool wholeField = false; // the whole cell text, not a part of it
    bool forward = true;
};

// The first matching row after `fromRow` (before it when searching backward); -1 when none.
// Pass -1 to search forward from the first row.
int FindRow(GridModel& model, const FindOptions& options, int fromRow);

} // namespace lumeno::grid
