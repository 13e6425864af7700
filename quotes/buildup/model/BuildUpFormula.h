#pragma once
// The stored formulas of the cost build-up: which columns hold the eleven lines, the grammar of
// a line formula (parsed into a tree from which the statement is written: the user's text never
// reaches the database), what a price formula may be before the database sees it (one
// expression: no statement separator, no comment, balanced brackets), and how a formula reads
// with the line numbers or the values it used put in for its names.

#include "kernel/db/DbError.h"
#include "kernel/db/SqlDialect.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace lumeno::quotes::buildup {

inline constexpr int kLines = 11;

// The amount column of line 1..11: QuosCost, PP2Money ... PP11Money.
QString amountColumn(int line);
// The rate column of line 2..11 (PP2 ... PP11); empty for line 1.
QString rateColumn(int line);
// The flag column of line 2..11 (IsCalc2 ... IsCalc11); empty for line 1.
QString flagColumn(int line);
// The DicFjCaption columns of line 1..11.
QString captionColumn(int line); // FjXM01 ...
QString formulaColumn(int line); // FjGS01 ...
QString sourceColumn(int line); // FjLY01 ...
// The lines whose rate the sheet and the rate dialog show and edit.
inline constexpr int kShownRates[] = {2, 3, 6, 7, 9, 10};

// What the "默认" button writes; empty where a line has no default.
QString defaultCaption(int line);
QString defaultFormula(int line);
QString defaultSource(int line);

// A name a line formula may use for a value of its own row: pc1 ... pc11 and the stored amount
// codes QuosCost, PP2Money ... PP11Money for the amounts; pp2 ... pp11 (PP2 ... PP11) for the
// rates. Case does not matter.
struct RowName {
    bool rate = false;
    int line = 0;
    bool operator==(const RowName&) const = default;
};
std::optional<RowName> rowName(const QString& identifier);

struct Token {
    enum Kind { Identifier, QuotedIdentifier, Literal, Number, Space, Symbol };
    Kind kind = Symbol;
    QString text;
};
// The formula cut into tokens; unterminated quotes end the last token at the end of the text.
QList<Token> tokenize(const QString& formula);

// A build-up line formula parsed by its own grammar:
//   expression  := condition-free arithmetic over numbers and the row's names
//   number      := digits [. digits] [e [+|-] digits]
//   name        := pc1 ... pc11 | QuosCost | PP2Money ... PP11Money | pp2 ... pp11
//   operators   := + - * /, unary - and +, ( )
//   conditions  := comparisons (= == <> != < <= > >=) joined by AND, OR, NOT
//   CASE WHEN condition THEN expression [WHEN ...] [ELSE expression] END
//   IIF(condition, expression, expression)
//   ROUND(x [, digits 0..10]), ABS(x), MIN/LEAST(x, y, ...), MAX/GREATEST(x, y, ...),
//   COALESCE/IFNULL(x, y, ...), CAST(x AS REAL|NUMERIC|DECIMAL|FLOAT|DOUBLE PRECISION)
// Keywords, function and row names in any case. The result must be a number. Anything else is
// refused with the place it starts at; the statement is written from the tree, every name and
// number placed by the program.
// The same grammar serves other expressions over one row with another set of names (Names).
class LineFormula {
public:
    // The names an expression may use: how a name of the text is written in the statement
    // (nothing: it is none of them), and the words of the refusals that tell what may be used.
    struct Names {
        std::function<std::optional<QString>(const QString& identifier)> column;
        QString allowed; // what may be used, for an unknown word
        QString scope; // what a name may refer to, for a query ("本行的金额和费率")
        QString example; // a name for the example of a condition ("pc1")
    };
    // The build-up's names: pc1 ... pc11 and pp2 ... pp11 (see rowName).
    static const Names& buildUpNames();

    static LineFormula parse(const QString& text);
    static LineFormula parse(const QString& text, const Names& names);

    bool isValid() const { return m_problem.isEmpty(); }
    // Why it was refused, with the place ("第12个字符起：..."); empty when valid.
    QString problem() const { return m_problem; }
    // Why it was refused, without the place; empty when valid.
    QString reason() const { return m_reason; }
    // Where the refusal starts (0-based, in the text as given); -1 when valid.
    qsizetype position() const { return m_position; }
    const QString& text() const { return m_text; }
    // The expression for the engine, with the row's values named pc1 ... pc11 and pp2 ... pp11
    // (the columns of the row the calculator makes); empty when invalid.
    QString sql(db::Engine engine) const;
    // The build-up's row names used, each once, in the order of first use.
    QList<RowName> names() const;

    struct Node;

private:
    QString m_text;
    QString m_problem;
    QString m_reason;
    qsizetype m_position = -1;
    std::shared_ptr<const Node> m_root;
};

// Why the text cannot stand as one expression inside a statement; empty when it can.
// `ownRowOnly`: a build-up line formula, which must stand in the grammar of LineFormula.
QString expressionProblem(const QString& formula, bool ownRowOnly);

// The row names a formula uses, each once, in the order of their first use.
QList<RowName> rowNamesUsed(const QString& formula);

// The formula with each row name replaced by what `replace` gives for it (names it answers
// with nothing for stay as written); literals and everything else stay as written.
QString substitute(const QString& formula, const std::function<std::optional<QString>(const RowName&)>& replace);

// Amounts as the sheet shows them (two decimals); rates in their shortest exact form.
QString amountText(double value);
QString rateText(double value);

// A formula the program refused or the database could not evaluate: which line (or which
// price formula) it was, its text, and the reason in the database's own words.
class FormulaError : public db::DbError {
public:
    FormulaError(const QString& subject, const QString& formula, const QString& reason);
    // subject is e.g. "第(5)行" or "汇算元件合计金额公式（Y01QP005）"
    QString subject() const { return m_subject; }
    QString formula() const { return m_formula; }
    QString reason() const { return m_reason; }
    static QString lineSubject(int line);

private:
    QString m_subject;
    QString m_formula;
    QString m_reason;
};

} // namespace lumeno::quotes::buildup
