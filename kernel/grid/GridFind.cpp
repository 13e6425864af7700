/*
 * Searches a grid model's rows for shown text, fetching more packets when searching forward.
 */
#include "kernel/grid/GridFind.h"

#include "kernel/grid/GridModel.h"

namespace lumeno::grid {

namespace {

bool matches(const GridModel& model, const FindOptions& o, int row)
{
    const Qt::CaseSensitivity cs = o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    for (int c = 0; c < model.columnCount(); ++c) {
        // A chosen column is searched even when it is hidden; otherwise only visible columns
        // count.
        if (o.column >= 0 ? c != o.column : !model.column(c).visible)
            continue;
        const QString text = model.displayText(row, c);
        if (o.wholeField ? text.compare(o.text, cs) == 0 : text.contains(o.text, cs))
            return true;
    }
    return false;
}

} // namespace

int FindRow(GridModel& model, const FindOptions& options, int fromRow)
{
    if (options.text.isEmpty())
        return -1;
    if (options.forward) {
        for (int row = std::max(0, fromRow + 1);; ++row) {
            // Fetches packets until the row exists. A fetch that adds no rows and leaves nothing
            // more to fetch ends the search.
            while (row >= model.rowCount()) {
                if (!model.canFetchMore({}))
                    return -1;
                const int before = model.rowCount();
                model.fetchMore({});
                if (model.rowCount() == before && !model.canFetchMore({}))
                    return -1;
            }
            if (matches(model, options, row))
                return row;
        }
    }
    // A backward search never fetches. It starts just before fromRow, clamped to the loaded rows,
    // so fromRow 0 finds nothing.
    for (int row = std::min(fromRow, model.rowCount()) - 1; row >= 0; --row)
        if (matches(model, options, row))
            return row;
    return -1;
}

} // namespace lumeno::grid
