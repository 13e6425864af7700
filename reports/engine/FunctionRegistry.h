#pragma once
// The functions report expressions may call: each registered with its declaration, category
// and description (what the designer's expression dialog lists) and a handler that receives
// the function name and its arguments. Names are matched without regard to letter case.

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace lumeno::reports {

// Receives the name as registered and the evaluated arguments; throws ReportError when an
// argument cannot be used.
using FunctionHandler = std::function<QVariant(const QString& name, const QVariantList& args)>;

struct ReportFunction {
    QString name; // from the declaration
    QString declaration; // "function FloatToCnMoney(AFloat: Double): string"
    QString category;
    QString description;
    int minArgs = 0;
    int maxArgs = 0;
    FunctionHandler handler; // empty for the names the evaluator handles itself (IIF, SUM, ...)
};

class FunctionRegistry {
public:
    FunctionRegistry();
    FunctionRegistry(const FunctionRegistry& other);
    FunctionRegistry& operator=(const FunctionRegistry& other);
    ~FunctionRegistry();

    // A registry holding the standard functions (logic, aggregates, text, numbers, formats).
    static FunctionRegistry standard();

    // Registers (or replaces, by name) a function. The name and the number of arguments come
    // from the declaration: "function Name(A: Double; B, C: string; D: Integer = 0): string";
    // a parameter with a default value is optional. Throws ReportError for a declaration
    // without a name.
    void addFunction(const QString& declaration, const QString& category, const QString& description, FunctionHandler handler);
    void remove(const QString& name);

    const ReportFunction* find(const QString& name) const;
    QList<const ReportFunction*> functions() const; // in the order of registration
    QStringList categories() const; // in the order first used
    QList<const ReportFunction*> inCategory(const QString& category) const;

    // Calls a registered function; throws ReportError when it is unknown, takes another number
    // of arguments, or refuses its arguments.
    QVariant call(const QString& name, const QVariantList& args) const;

private:
    QList<std::shared_ptr<ReportFunction>> m_functions;
};

// The category of the Chinese amount and date words.
inline constexpr const char16_t* kCnWordsCategory = u"澄屿函数";
// Registers FloatToCnMoney, DateToCnYear, DateToCnMonth and DateToCnDate (in that order) in the
// category above, with their declarations and descriptions, and one handler for the four.
void registerCnWordFunctions(FunctionRegistry& registry);
// The handler of the four word functions: the name compared without regard to case, the single
// argument converted to a number (a date for the date functions) and the words returned.
QVariant CnWordsFunction(const QString& name, const QVariantList& args);

} // namespace lumeno::reports
