#pragma once
// Report expressions: parsed once into a tree, evaluated for every row against a context that
// supplies field values, system variables, running totals and functions.
//
// Language: numbers, 'texts' ('' is a quote), True, False; Dataset."Field" (names bare or in
// double quotes); Page#, TotalPages#, Line#, Date, Time; + - * / div mod, unary - and +;
// = <> < > <= >=; not, and, or; IIF(c, a, b) evaluates only the branch taken; aggregates
// SUM/COUNT/AVG/MIN/MAX(expr[, Band[, Report|Page|Group]]) and COUNT(Band); calls of registered
// functions by name, without regard to letter case. '+' joins texts when either side is a text.

#include "reports/engine/ReportError.h"

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>
#include <vector>

namespace lumeno::reports {

class FunctionRegistry;

// Bounds on what one expression may be: templates come from the account set and from files, and
// every workstation that prints one parses and evaluates it.
inline constexpr int kMaxExpressionLength = 10000; // characters
inline constexpr int kMaxExpressionDepth = 256; // levels of the tree, counting chains like a+b+c

enum class ReportVariable { Page, TotalPages, Line, Date, Time };

// When a running total starts again. Default takes it from the band the total is printed in.
enum class AggregateScope { Default, Report, Page, Group };

struct ExprNode {
    enum class Kind { Constant, Field, Variable, Unary, Binary, Call, Iif, Aggregate };
    enum class Op { None, Neg, Plus, Not, Add, Sub, Mul, Div, IntDiv, Mod, Eq, Ne, Lt, Gt, Le, Ge, And, Or };
    enum class AggregateKind { Sum, Count, Avg, Min, Max };

    Kind kind = Kind::Constant;
    Op op = Op::None;
    int position = 0; // of the node's first character in the parsed text
    int depth = 1; // levels of the tree below and including this node
    QVariant constant;
    QString dataset; // Field
    QString field; // Field
    ReportVariable variable = ReportVariable::Page;
    QString name; // Call: the function's registered name (as written when no registry was given)
    AggregateKind aggregate = AggregateKind::Sum;
    QString band; // Aggregate: name of the data band whose rows count; empty for the default
    AggregateScope scope = AggregateScope::Default;
    bool usesTotalPages = false; // this node or one below it reads TotalPages#
    std::vector<std::shared_ptr<ExprNode>> args; // operands, arguments; Aggregate: none for COUNT(Band)
};

using ExprPtr = std::shared_ptr<const ExprNode>;

class Expression {
public:
    Expression() = default;
    // Throws ExpressionError. With a registry, calls of unknown functions and calls with the
    // wrong number of arguments are errors too. Positions are counted from `offset`.
    static Expression parse(const QString& text, const FunctionRegistry* functions = nullptr, int offset = 0);

    bool isNull() const { return !m_root; }
    QString text() const { return m_text; }
    const ExprNode* root() const { return m_root.get(); }
    ExprPtr rootPtr() const { return m_root; }

    QList<const ExprNode*> aggregates() const; // outermost first
    QList<const ExprNode*> fields() const;
    QList<const ExprNode*> calls() const;
    bool usesTotalPages() const { return m_root && m_root->usesTotalPages; }

private:
    QString m_text;
    ExprPtr m_root;
};

// What an expression reads while it is evaluated.
class EvalContext {
public:
    virtual ~EvalContext() = default;
    virtual QVariant fieldValue(const ExprNode& node) = 0;
    virtual QVariant variableValue(const ExprNode& node) = 0;
    virtual QVariant aggregateValue(const ExprNode& node) = 0;
    virtual QVariant callFunction(const ExprNode& node, const QVariantList& args) = 0;
};

// Throws ReportError for a value that cannot be used (a text where a number is needed, a
// division by zero, a function refusing its arguments).
QVariant evaluate(const ExprNode& node, EvalContext& context);

// The expression with every part that does not read TotalPages# replaced by its value now:
// what is left can be evaluated once the number of pages is known.
ExprPtr foldExceptTotalPages(const ExprNode& node, EvalContext& context);

// The text of a text object: literal parts and [expressions]. "[[" and "]]" stand for literal
// brackets outside expressions; inside an expression a bracket in a 'text' does not end it.
class TextTemplate {
public:
    struct Part {
        QString literal;
        Expression expression; // null for a literal part
    };

    TextTemplate() = default;
    // Throws ExpressionError with positions counted in the whole text.
    static TextTemplate parse(const QString& text, const FunctionRegistry* functions = nullptr);

    const QList<Part>& parts() const { return m_parts; }
    bool hasExpressions() const;
    bool usesTotalPages() const;
    bool hasAggregates() const;

private:
    QList<Part> m_parts;
};

} // namespace lumeno::reports
