#pragma once
// The stored formulas of the cost build-up as text: which columns hold the eleven lines, what a
// formula may be before the database sees it (one expression: no statement separator, no
// comment, balanced brackets, half-width characters; a line formula names only its own row),
// and how a formula reads with the line numbers or the values it used put in for its names.

#include "kernel/db/DbError.h"

#include <QList>
#include <QString>

#include <functional>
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

// Why the text cannot stand as one expression inside a statement; empty when it can.
// `ownRowOnly`: a build-up line formula, which may not read another table.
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
