#pragma once
// The line formula of the quote and contract items (the component grid's formula): a list of
// assignments "Column = expression, ..." to the number columns of the row, each expression in
// the grammar of the build-up's line formulas over the row's number columns. The SET clause is
// written from the parsed trees: no text of the formula reaches the database.

#include "kernel/db/SqlDialect.h"
#include "quotes/buildup/model/BuildUpFormula.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace lumeno::quotes {

class LineAssignments {
public:
    // An empty text (blanks only) is a valid list of no assignments. A target must be a number
    // column of TQuos that the program does not keep itself (identity, document number, parent
    // item, position), each at most once; anything else is refused with its place.
    static LineAssignments parse(const QString& text);

    bool isValid() const { return m_problem.isEmpty(); }
    bool isEmpty() const { return m_assignments.isEmpty(); }
    // Why it was refused, with the place ("第12个字符起：..."); empty when valid.
    QString problem() const { return m_problem; }
    // Where the refusal starts (0-based); -1 when valid.
    qsizetype position() const { return m_position; }
    const QString& text() const { return m_text; }
    // The columns assigned, in the order written, spelled as the schema describes them.
    QStringList columns() const;
    // "QuosMoney = <expression>, ..." for the engine; empty when invalid or empty.
    QString setClause(db::Engine engine) const;

    // The names an expression may use: the number columns of TQuos, in any case.
    static const buildup::LineFormula::Names& names();

private:
    QString m_text;
    QString m_problem;
    qsizetype m_position = -1;
    QList<QPair<QString, buildup::LineFormula>> m_assignments;
};

} // namespace lumeno::quotes
