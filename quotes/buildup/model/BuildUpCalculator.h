#pragma once
// The arithmetic of the cost build-up, done by the database over the users' stored formulas:
// the item price over the item's components ("Y01QP003"), the component total over the item
// row ("Y01QP005"), and the lines (2) ... (11) of a build-up row in order, each formula
// evaluated as one expression over a row that names the amounts pc1 ... pc11 and the rates
// pp2 ... pp11, so that each line sees what the lines before it have just computed. The same
// evaluation gives every line's explanation and the what-if that stores nothing.

#include "quotes/buildup/model/BuildUpFormula.h"

#include <QHash>
#include <QVariant>

#include <array>
#include <memory>

namespace lumeno::db {
class Database;
class DbError;
class Query;
} // namespace lumeno::db

namespace lumeno::quotes::buildup {

// The values of one build-up row the formulas read: amounts of lines 1..11, rates and flags of
// lines 2..11 (index 0 unused). An amount or rate without value counts as 0.
struct RowValues {
    std::array<double, kLines + 1> amount{};
    std::array<double, kLines + 1> rate{};
    std::array<bool, kLines + 1> calc{};
};

// How one line got its amount.
struct LineStep {
    enum class Source { ComponentTotal, Formula, Kept };
    int line = 0;
    Source source = Source::Kept;
    QString formula; // the stored text that was evaluated (the component total's for line 1)
    RowValues seen; // the row as the formula read it: the lines before it already computed
    double before = 0; // the amount the row held
    double result = 0;
    // the formula with (n) for the amounts: "(1)+(2)+(3)+(4)"
    QString named() const;
    // the same with the values it used: "1000.00+100.00+200.00+300.00"
    QString valued() const;
    // "(5) = (1)+(2)+(3)+(4) = 1000.00+100.00+200.00+300.00 = 1600.00"
    QString text() const;
};

struct Evaluation {
    RowValues row; // the row with the amounts computed
    QList<LineStep> steps; // lines 1 ... 11
    bool hasItemPrice = false;
    double itemPrice = 0;
    QString itemPriceFormula;
    QString itemPriceText() const; // "项目单价 = 1000.00"
    bool isEmpty() const { return steps.isEmpty(); }
};

class Calculator {
public:
    explicit Calculator(db::Database& db);
    ~Calculator();
    Calculator(const Calculator&) = delete;
    Calculator& operator=(const Calculator&) = delete;

    db::Database& database() const { return m_db; }

    // The line formulas and the two price formulas as stored now. The constructor reads them;
    // a recalculation reads them again, so a changed formula counts at once.
    void readFormulas();
    // Other line formulas than the stored ones (the rate dialog checks its editors with them).
    void setLineFormulas(const std::array<QString, kLines + 1>& formulas);
    QString lineFormula(int line) const { return line >= 1 && line <= kLines ? m_lineFormulas[line] : QString(); }
    QString itemPriceFormula() const { return m_itemPriceFormula; }
    QString componentTotalFormula() const { return m_componentTotalFormula; }

    // "Y01QP005" over the item row; an empty result counts as 0. Throws FormulaError.
    double componentTotal(const QVariant& itemId);
    // "Y01QP003" over the item's components; an empty aggregate gives 0. Throws FormulaError.
    double itemPrice(const QString& quoteCode, const QVariant& itemId);

    // Lines 2 ... 11 over the row (whose amount (1) is taken as it is): only the lines whose
    // flag is on and that have a formula are computed. Nothing is written. Throws
    // FormulaError naming the first line that failed.
    Evaluation evaluate(const RowValues& row);

    // Recalculates one build-up row (by PcID): its component total, then its lines, written
    // as bound numbers; one transaction (the caller's when one is open): every line or none.
    Evaluation recalculate(const QVariant& pcId);
    // Every build-up row of a quote, in one transaction; returns the number of rows.
    int recalculateQuote(const QString& quoteCode);

    // What the row would give with some of its values changed (rates, amounts, flags, by
    // column name), with the item price: worked out in a transaction that is rolled back, so
    // nothing is stored. Not inside another transaction (its rollback would take the caller's
    // work with it). Throws DbError for a column that is not a value of the row.
    Evaluation whatIf(const QVariant& pcId, const QVariantMap& changes);

    // Tries a line formula over a sample row inside a rolled-back transaction; empty when the
    // database evaluates it, otherwise the reason.
    QString tryLineFormula(int line, const QString& formula);

    // The columns of a build-up row a what-if may change.
    static bool isValueColumn(const QString& column);

private:
    struct Prepared;
    Prepared& lineStatement(int line);
    double evaluateLine(int line, const RowValues& row);
    // The computed lines of a row in one statement: a chain of derived rows, one per line, each
    // replacing its amount by its formula over the row before it. Returns amounts 1 ... 11.
    // With an item, amount (1) is its component total, worked out in the same statement.
    std::array<QVariant, kLines + 1> evaluateChain(int mask, const RowValues& row, const QVariant* itemId);
    // With `attribute`, a failure of the chain is gone through line by line at once; without,
    // the DbError is the caller's (who attributes it once its evaluation bound is over).
    Evaluation run(const RowValues& row, const QVariant* itemId, bool attribute = true);
    // The mask of the lines computed for the row, each formula checked before any runs
    // (FormulaError naming the first refused).
    int computedLines(const RowValues& row);
    // After the chain failed: the lines one by one, to name the one the database refuses.
    [[noreturn]] void attributeFailure(int mask, RowValues row, const QVariant* itemId, const db::DbError& failure);
    // The values of a row, its item and quote; throws DbError when the row is gone.
    RowValues readRow(const QVariant& pcId, QVariant* itemId = nullptr);
    // The columns readRow and recalculateQuote read, in the order valuesAt takes them.
    static QString rowColumns();
    static RowValues valuesAt(const db::Query& q, int from);
    QString problemOf(const QString& formula, bool ownRowOnly); // expressionProblem, once per text
    const LineFormula& parsedLine(const QString& formula); // parsed once per text
    void write(const QVariant& pcId, const Evaluation& e);

    db::Database& m_db;
    std::array<QString, kLines + 1> m_lineFormulas;
    QString m_itemPriceFormula;
    QString m_componentTotalFormula;
    QHash<int, std::shared_ptr<Prepared>> m_lines;
    struct Chain;
    QHash<int, std::shared_ptr<Chain>> m_chains; // by the mask of computed lines
    bool m_savepoint = false; // PostgreSQL: a failed statement can be undone up to here
    friend class SavepointScope;
    QHash<QString, std::shared_ptr<db::Query>> m_statements;
    QHash<QString, QString> m_problems;
    QHash<QString, LineFormula> m_parsed;
    QHash<int, std::shared_ptr<db::Query>> m_writes; // by the mask of lines written
    std::unique_ptr<db::Query> m_componentTotal;
    QString m_componentTotalText;
    db::Query& statement(const QString& sql);
};

// The item's price from its components ("Y01QP003"), rounded to cents as the price editor
// shows it, written to the item row as a bound number; inside the caller's transaction when
// one is open (the quote editor's component save), else in its own. Returns the price.
// Throws FormulaError (or DbError when the write fails).
double recalculateItemPrice(db::Database& db, const QString& quoteCode, const QVariant& itemId);

} // namespace lumeno::quotes::buildup
