#include "quotes/buildup/model/BuildUpCalculator.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "quotes/buildup/model/EvaluationBound.h"

#include <QRegularExpression>
#include <QSet>

#include <cmath>

namespace lumeno::quotes::buildup {

using namespace lumeno::db;

namespace {

const QString kComponentTotalSubject = QStringLiteral("汇算元件合计金额公式（Y01QP005）");
const QString kItemPriceSubject = QStringLiteral("汇算项目单价公式（Y01QP003）");

double number(const QVariant& v)
{
    return v.isNull() ? 0.0 : v.toDouble();
}

// A result the database gave for a formula: empty counts as 0, anything but a number is refused.
// What it was is not told: a text a formula reads could be anything of the account set.
double resultNumber(const QVariant& v, const QString& subject, const QString& formula)
{
    if (v.isNull() || !v.isValid())
        return 0.0;
    bool ok = false;
    const int type = v.typeId();
    const bool text = type == QMetaType::QString || type == QMetaType::QByteArray;
    double d = 0;
    if (text) {
        // PostgreSQL's exact numerics arrive as text; a number in words of its own does not
        static const QRegularExpression numeric(QStringLiteral("^\\s*[-+]?(\\d+\\.?\\d*|\\.\\d+)([eE][-+]?\\d+)?\\s*$"));
        const QString t = v.toString();
        ok = numeric.match(t).hasMatch();
        if (ok)
            d = t.toDouble(&ok);
    } else {
        d = v.toDouble(&ok);
    }
    if (!ok || !std::isfinite(d))
        throw FormulaError(subject, formula, QStringLiteral("结果不是数值"));
    return d;
}

QString castType(const Database& db)
{
    // Exact decimals on PostgreSQL; on SQLite a real, so that no division is done in integers.
    return db.engine() == Engine::PostgreSQL ? QStringLiteral("numeric") : QStringLiteral("REAL");
}

QString noRowText()
{
    return QStringLiteral("该项目的附加费用记录不存在（可能已被其他操作员删除）");
}

} // namespace

QString LineStep::text() const
{
    const QString head = QStringLiteral("(%1) = ").arg(line);
    switch (source) {
    case Source::ComponentTotal:
        return head + QStringLiteral("元件合计 = ") + amountText(result);
    case Source::Formula:
        return head + named() + QStringLiteral(" = ") + valued() + QStringLiteral(" = ") + amountText(result);
    case Source::Kept:
        break;
    }
    return head + amountText(result)
        + (line == 4 ? QStringLiteral("（手工录入此金额）") : QStringLiteral("（不按公式计算，保留原金额）"));
}

QString LineStep::named() const
{
    if (source == Source::ComponentTotal)
        return QStringLiteral("元件合计");
    return substitute(formula, [](const RowName& r) -> std::optional<QString> {
        if (r.rate)
            return std::nullopt;
        return QStringLiteral("(%1)").arg(r.line);
    });
}

QString LineStep::valued() const
{
    if (source == Source::ComponentTotal)
        return amountText(result);
    return substitute(formula, [this](const RowName& r) -> std::optional<QString> {
        return r.rate ? rateText(seen.rate[r.line]) : amountText(seen.amount[r.line]);
    });
}

QString Evaluation::itemPriceText() const
{
    return hasItemPrice ? QStringLiteral("项目单价 = ") + amountText(itemPrice) : QString();
}

struct Calculator::Prepared {
    QString formula;
    QList<QPair<QString, RowName>> names; // as spelled (lower case), in the order bound
    std::unique_ptr<Query> query;
};

Calculator::Calculator(Database& db) : m_db(db)
{
    readFormulas();
}

Calculator::~Calculator() = default;

void Calculator::readFormulas()
{
    Query q(m_db, QStringLiteral("SELECT * FROM DicFjCaption ORDER BY FjID"));
    q.exec();
    const bool any = q.next();
    for (int n = 1; n <= kLines; ++n)
        m_lineFormulas[n] = any ? q.value(formulaColumn(n)).toString().trimmed() : QString();
    m_itemPriceFormula = config::GetConfigText(m_db, QString::fromLatin1(config::codes::kQuoteItemPriceFormula)).trimmed();
    m_componentTotalFormula
        = config::GetConfigText(m_db, QString::fromLatin1(config::codes::kQuoteComponentTotalFormula)).trimmed();
}

void Calculator::setLineFormulas(const std::array<QString, kLines + 1>& formulas)
{
    for (int n = 1; n <= kLines; ++n)
        m_lineFormulas[n] = formulas[n].trimmed();
}

Query& Calculator::statement(const QString& sql)
{
    auto& slot = m_statements[sql];
    if (!slot)
        slot = std::make_shared<Query>(m_db, sql);
    return *slot;
}

double Calculator::componentTotal(const QVariant& itemId)
{
    const QString f = m_componentTotalFormula;
    if (f.isEmpty())
        throw FormulaError(kComponentTotalSubject, f, QStringLiteral("公式未设置，请在“报价设置”中填写"));
    if (const QString problem = problemOf(f, false); !problem.isEmpty())
        throw FormulaError(kComponentTotalSubject, f, problem);
    EvaluationBound bound(m_db);
    try {
        if (!m_componentTotal || m_componentTotalText != f) {
            m_componentTotal = std::make_unique<Query>(
                m_db, QStringLiteral("SELECT (") + f + QStringLiteral(") AS ProjCost FROM TQuos WHERE QuosItemID = ?"));
            m_componentTotalText = f;
        }
        Query& q = *m_componentTotal;
        q.bind(itemId).exec();
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.raw().finish();
        return resultNumber(v, kComponentTotalSubject, f);
    } catch (const FormulaError&) {
        throw;
    } catch (const DbError& e) {
        throw FormulaError(kComponentTotalSubject, f, bound.reason(e));
    }
}

double Calculator::itemPrice(const QString& quoteCode, const QVariant& itemId)
{
    const QString f = m_itemPriceFormula;
    if (f.isEmpty())
        throw FormulaError(kItemPriceSubject, f, QStringLiteral("公式未设置，请在“报价设置”中填写"));
    if (const QString problem = problemOf(f, false); !problem.isEmpty())
        throw FormulaError(kItemPriceSubject, f, problem);
    EvaluationBound bound(m_db);
    try {
        // The alias stands apart from the formula: a formula ending in a name stays that name.
        Query& q = statement(
            QStringLiteral("SELECT (") + f + QStringLiteral(") AS QuosPrice FROM TQuos WHERE QuosACode = ? AND ItemID = ?"));
        q.bind(quoteCode).bind(itemId).exec();
        // An aggregate gives one row (empty over no components); anything else its first row.
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.raw().finish();
        return resultNumber(v, kItemPriceSubject, f);
    } catch (const FormulaError&) {
        throw;
    } catch (const DbError& e) {
        throw FormulaError(kItemPriceSubject, f, bound.reason(e));
    }
}

Calculator::Prepared& Calculator::lineStatement(int line)
{
    const QString& f = m_lineFormulas[line];
    auto& slot = m_lines[line];
    if (slot && slot->formula == f)
        return *slot;
    auto p = std::make_shared<Prepared>();
    p->formula = f;
    const LineFormula& parsed = parsedLine(f);
    for (const RowName& name : parsed.names())
        p->names << qMakePair((name.rate ? QStringLiteral("pp%1") : QStringLiteral("pc%1")).arg(name.line), name);
    // The expression written from the formula's tree over a derived row whose columns carry
    // the row's values under the names the tree uses; the values themselves are bound.
    QString sql = QStringLiteral("SELECT (") + parsed.sql(m_db.engine()) + u')';
    if (!p->names.isEmpty()) {
        QStringList columns;
        const QString type = castType(m_db);
        for (const auto& n : std::as_const(p->names))
            columns << QStringLiteral("CAST(? AS %1) AS %2").arg(type, n.first);
        sql += QStringLiteral(" FROM (SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(") r");
    }
    p->query = std::make_unique<Query>(m_db, sql);
    slot = p;
    return *slot;
}

double Calculator::evaluateLine(int line, const RowValues& row)
{
    const QString& f = m_lineFormulas[line];
    const QString subject = FormulaError::lineSubject(line);
    if (const QString problem = problemOf(f, true); !problem.isEmpty())
        throw FormulaError(subject, f, problem);
    EvaluationBound bound(m_db);
    try {
        Prepared& p = lineStatement(line);
        for (const auto& n : std::as_const(p.names))
            p.query->bind(n.second.rate ? row.rate[n.second.line] : row.amount[n.second.line]);
        p.query->exec();
        const QVariant v = p.query->next() ? p.query->value(0) : QVariant();
        p.query->raw().finish();
        return resultNumber(v, subject, f);
    } catch (const FormulaError&) {
        throw;
    } catch (const DbError& e) {
        throw FormulaError(subject, f, bound.reason(e));
    }
}

struct Calculator::Chain {
    std::array<QString, kLines + 1> formulas; // as stored, for the lines of the mask
    std::unique_ptr<Query> query;
};

// On PostgreSQL a statement that fails spoils the transaction it runs in; a savepoint taken
// before the evaluations lets the failure be examined line by line afterwards.
class SavepointScope {
public:
    explicit SavepointScope(Calculator& c) : m_c(c)
    {
        if (!c.m_savepoint && c.m_db.engine() == Engine::PostgreSQL && c.m_db.inTransaction()) {
            c.m_db.exec(QStringLiteral("SAVEPOINT lumeno_buildup"));
            c.m_savepoint = m_taken = true;
        }
    }
    ~SavepointScope()
    {
        if (m_taken)
            m_c.m_savepoint = false;
    }
    SavepointScope(const SavepointScope&) = delete;
    SavepointScope& operator=(const SavepointScope&) = delete;

private:
    Calculator& m_c;
    bool m_taken = false;
};

std::array<QVariant, kLines + 1> Calculator::evaluateChain(int mask, const RowValues& row, const QVariant* itemId)
{
    // bit 0: amount (1) is the component total, worked out in the same statement
    const int key = mask | (itemId ? 1 : 0);
    auto& slot = m_chains[key];
    bool fresh = !slot || (itemId && slot->formulas[1] != m_componentTotalFormula);
    for (int n = 2; !fresh && n <= kLines; ++n)
        fresh = (mask & (1 << n)) && slot->formulas[n] != m_lineFormulas[n];
    if (fresh) {
        auto chain = std::make_shared<Chain>();
        const QString type = castType(m_db);
        QStringList names;
        QStringList first;
        for (int n = 1; n <= kLines; ++n) {
            names << QStringLiteral("pc%1").arg(n);
            first << QStringLiteral("CAST(? AS %1) AS pc%2").arg(type).arg(n);
        }
        if (itemId) {
            chain->formulas[1] = m_componentTotalFormula;
            first[0] = QStringLiteral("COALESCE((SELECT (") + m_componentTotalFormula
                + QStringLiteral(") FROM TQuos WHERE QuosItemID = ?), 0) AS pc1");
        }
        for (int n = 2; n <= kLines; ++n) {
            names << QStringLiteral("pp%1").arg(n);
            first << QStringLiteral("CAST(? AS %1) AS pp%2").arg(type).arg(n);
        }
        // An OFFSET keeps the row of bound values and the component total a row of its own:
        // merged into the lines above, the component total's sub-select would be written, and
        // run, once for every place a line reads amount (1).
        QString sql = QStringLiteral("SELECT ") + first.join(QStringLiteral(", "))
            + (m_db.engine() == Engine::PostgreSQL ? QStringLiteral(" OFFSET 0") : QStringLiteral(" LIMIT -1 OFFSET 0"));
        for (int n = 2; n <= kLines; ++n) {
            if (!(mask & (1 << n)))
                continue;
            chain->formulas[n] = m_lineFormulas[n];
            // the expression written from the formula's tree, never the stored text; a line
            // without a value (a CASE without ELSE) counts as 0 for the lines after it, as it
            // does when it is stored and when the lines are evaluated one by one
            const QString expression = parsedLine(m_lineFormulas[n]).sql(m_db.engine());
            QStringList columns = names;
            columns[n - 1] = QStringLiteral("COALESCE(") + expression + QStringLiteral(", 0) AS pc%1").arg(n);
            sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + sql
                + QStringLiteral(") r%1").arg(n);
        }
        // only the amounts come back
        sql = QStringLiteral("SELECT ") + names.mid(0, kLines).join(QStringLiteral(", ")) + QStringLiteral(" FROM (") + sql
            + QStringLiteral(") amounts");
        chain->query = std::make_unique<Query>(m_db, sql);
        slot = chain;
    }
    Query& q = *slot->query;
    EvaluationBound bound(m_db);
    q.bind(itemId ? *itemId : QVariant(row.amount[1]));
    for (int n = 2; n <= kLines; ++n)
        q.bind(row.amount[n]);
    for (int n = 2; n <= kLines; ++n)
        q.bind(row.rate[n]);
    try {
        q.exec();
    } catch (const DbError& e) {
        // the line formulas are arithmetic of the program's making: what the bound stops is
        // the component total's free SQL, which is not run again line by line
        if (itemId && bound.stopped(e))
            throw FormulaError(kComponentTotalSubject, m_componentTotalFormula, bound.reason(e));
        throw;
    }
    std::array<QVariant, kLines + 1> out;
    if (q.next())
        for (int n = 1; n <= kLines; ++n)
            out[n] = q.value(n - 1);
    q.raw().finish();
    return out;
}

void Calculator::attributeFailure(int mask, RowValues row, const QVariant* itemId, const DbError& failure)
{
    if (m_savepoint)
        m_db.exec(QStringLiteral("ROLLBACK TO SAVEPOINT lumeno_buildup"));
    if (itemId)
        row.amount[1] = componentTotal(*itemId); // throws when the component total is refused
    for (int n = 2; n <= kLines; ++n) {
        if (mask & (1 << n))
            row.amount[n] = evaluateLine(n, row); // throws for the line the database refuses
    }
    throw DbError(failure.message(), failure.statement());
}

Evaluation Calculator::evaluate(const RowValues& input)
{
    return run(input, nullptr);
}

int Calculator::computedLines(const RowValues& input)
{
    // the lines computed, each checked as one expression of its own row before any runs
    int mask = 0;
    for (int n = 2; n <= kLines; ++n) {
        if (!input.calc[n] || m_lineFormulas[n].isEmpty())
            continue;
        if (const QString problem = problemOf(m_lineFormulas[n], true); !problem.isEmpty())
            throw FormulaError(FormulaError::lineSubject(n), m_lineFormulas[n], problem);
        mask |= 1 << n;
    }
    return mask;
}

Evaluation Calculator::run(const RowValues& input, const QVariant* itemId, bool attribute)
{
    if (itemId) {
        const QString& f = m_componentTotalFormula;
        if (f.isEmpty())
            throw FormulaError(kComponentTotalSubject, f, QStringLiteral("公式未设置，请在“报价设置”中填写"));
        if (const QString problem = problemOf(f, false); !problem.isEmpty())
            throw FormulaError(kComponentTotalSubject, f, problem);
    }
    Evaluation e;
    e.row = input;
    RowValues& row = e.row;
    LineStep first;
    first.line = 1;
    first.source = LineStep::Source::ComponentTotal;
    first.formula = m_componentTotalFormula;
    first.before = first.result = row.amount[1];
    const int mask = computedLines(input);
    std::array<QVariant, kLines + 1> results;
    if (mask || itemId) {
        SavepointScope savepoint(*this);
        try {
            results = evaluateChain(mask, input, itemId);
        } catch (const FormulaError&) {
            throw;
        } catch (const DbError& failure) {
            if (!attribute)
                throw;
            attributeFailure(mask, input, itemId, failure);
        }
    }
    if (itemId) {
        first.result = row.amount[1] = resultNumber(results[1], kComponentTotalSubject, m_componentTotalFormula);
    }
    e.steps << first;
    for (int n = 2; n <= kLines; ++n) {
        LineStep s;
        s.line = n;
        s.before = input.amount[n];
        if (mask & (1 << n)) {
            const QString& f = m_lineFormulas[n];
            s.source = LineStep::Source::Formula;
            s.formula = f;
            // what the line read: the lines before it as just computed, itself and the lines
            // after it as they were (the texts are made only when the explanation is shown)
            s.seen = row;
            s.result = resultNumber(results[n], FormulaError::lineSubject(n), f);
            row.amount[n] = s.result;
        } else {
            s.source = LineStep::Source::Kept;
            s.result = row.amount[n];
        }
        e.steps << s;
    }
    return e;
}

const LineFormula& Calculator::parsedLine(const QString& formula)
{
    auto it = m_parsed.constFind(formula);
    if (it == m_parsed.constEnd())
        it = m_parsed.insert(formula, LineFormula::parse(formula));
    return *it;
}

QString Calculator::problemOf(const QString& formula, bool ownRowOnly)
{
    if (ownRowOnly)
        return parsedLine(formula).problem();
    const QString key = (ownRowOnly ? u'1' : u'0') + formula;
    auto it = m_problems.constFind(key);
    if (it == m_problems.constEnd())
        it = m_problems.insert(key, expressionProblem(formula, ownRowOnly));
    return *it;
}

QString Calculator::rowColumns()
{
    QStringList columns{QStringLiteral("PcID"), QStringLiteral("ItemID")};
    for (int n = 1; n <= kLines; ++n)
        columns << amountColumn(n);
    for (int n = 2; n <= kLines; ++n)
        columns << rateColumn(n) << flagColumn(n);
    return columns.join(QStringLiteral(", "));
}

RowValues Calculator::valuesAt(const Query& q, int from)
{
    RowValues r;
    int i = from;
    for (int n = 1; n <= kLines; ++n)
        r.amount[n] = number(q.value(i++));
    for (int n = 2; n <= kLines; ++n) {
        r.rate[n] = number(q.value(i++));
        const QVariant flag = q.value(i++);
        r.calc[n] = flag.typeId() == QMetaType::Bool ? flag.toBool() : flag.toInt() != 0;
    }
    return r;
}

RowValues Calculator::readRow(const QVariant& pcId, QVariant* itemId)
{
    Query& q = statement(QStringLiteral("SELECT ") + rowColumns() + QStringLiteral(" FROM TPlusCharge WHERE PcID = ?"));
    q.bind(pcId).exec();
    if (!q.next()) {
        q.raw().finish();
        throw DbError(noRowText());
    }
    const RowValues row = valuesAt(q, 2);
    if (itemId)
        *itemId = q.value(1);
    q.raw().finish();
    return row;
}

void Calculator::write(const QVariant& pcId, const Evaluation& e)
{
    int mask = 0;
    for (const LineStep& s : e.steps)
        if (s.source == LineStep::Source::Formula)
            mask |= 1 << s.line;
    auto& slot = m_writes[mask];
    if (!slot) {
        // the component total and the lines computed; the others keep what they hold
        QStringList sets{QStringLiteral("QuosCost = ?")};
        for (int n = 2; n <= kLines; ++n)
            if (mask & (1 << n))
                sets << amountColumn(n) + QStringLiteral(" = ?");
        slot = std::make_shared<Query>(m_db,
            QStringLiteral("UPDATE TPlusCharge SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE PcID = ?"));
    }
    Query& q = *slot;
    q.bind(e.row.amount[1]);
    for (int n = 2; n <= kLines; ++n)
        if (mask & (1 << n))
            q.bind(e.row.amount[n]);
    q.bind(pcId).exec();
    if (q.rowsAffected() == 0)
        throw DbError(noRowText());
}

Evaluation Calculator::recalculate(const QVariant& pcId)
{
    Transaction transaction(m_db);
    SavepointScope savepoint(*this);
    readFormulas();
    QVariant itemId;
    const RowValues row = readRow(pcId, &itemId);
    Evaluation e = run(row, &itemId);
    write(pcId, e);
    transaction.commit();
    return e;
}

int Calculator::recalculateQuote(const QString& quoteCode)
{
    Transaction transaction(m_db);
    SavepointScope savepoint(*this);
    readFormulas();
    struct Row {
        QVariant pcId, itemId;
        RowValues values;
    };
    QList<Row> rows;
    {
        Query q(m_db,
            QStringLiteral("SELECT ") + rowColumns() + QStringLiteral(" FROM TPlusCharge WHERE QuosACode = ? ORDER BY PcID"));
        q.setForwardOnly(true);
        q.bind(quoteCode).exec();
        while (q.next())
            rows << Row{q.value(0), q.value(1), valuesAt(q, 2)};
    }
    // Every item evaluated inside one bound, then written after it: a bound per item would
    // cost SQLite a new preparation of every statement per item (setting the authorizer
    // expires them) and PostgreSQL two round trips per item; the writes are the program's own
    // and may not run inside a read-only bound.
    QList<Evaluation> done;
    done.reserve(rows.size());
    try {
        EvaluationBound bound(m_db);
        for (const Row& r : std::as_const(rows))
            done << run(r.values, &r.itemId, false);
    } catch (const FormulaError&) {
        throw;
    } catch (const DbError& failure) {
        if (done.size() >= rows.size())
            throw; // the bound itself could not be set
        // the bound is over: the failing row is gone through line by line to name the formula
        const Row& r = rows[done.size()];
        attributeFailure(computedLines(r.values), r.values, &r.itemId, failure);
    }
    for (qsizetype i = 0; i < rows.size(); ++i)
        write(rows[i].pcId, done[i]);
    transaction.commit();
    return int(rows.size());
}

bool Calculator::isValueColumn(const QString& column)
{
    for (int n = 1; n <= kLines; ++n) {
        if (column.compare(amountColumn(n), Qt::CaseInsensitive) == 0)
            return true;
        if (n >= 2
            && (column.compare(rateColumn(n), Qt::CaseInsensitive) == 0
                || column.compare(flagColumn(n), Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

Evaluation Calculator::whatIf(const QVariant& pcId, const QVariantMap& changes)
{
    if (m_db.inTransaction())
        throw DbError(QStringLiteral("试算不能在另一个事务中进行"));
    QStringList sets;
    QVariantList values;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // only the row's own value columns, by the names this program knows
        if (!isValueColumn(it.key()))
            throw DbError(QStringLiteral("“%1”不是附加费用的数值列").arg(it.key()));
        sets << it.key() + QStringLiteral(" = ?");
        values << it.value();
    }
    Transaction transaction(m_db); // never committed: whatever happens here is undone
    if (!sets.isEmpty()) {
        values << pcId;
        m_db.exec(QStringLiteral("UPDATE TPlusCharge SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE PcID = ?"),
            values);
    }
    Evaluation e = recalculate(pcId);
    Query& info = statement(QStringLiteral("SELECT QuosACode, ItemID FROM TPlusCharge WHERE PcID = ?"));
    info.bind(pcId).exec();
    const bool found = info.next();
    const QString code = found ? info.value(0).toString() : QString();
    const QVariant item = found ? info.value(1) : QVariant();
    info.raw().finish();
    e.itemPriceFormula = m_itemPriceFormula;
    e.itemPrice = itemPrice(code, item);
    e.hasItemPrice = true;
    return e;
}

QString Calculator::tryLineFormula(int line, const QString& formula)
{
    if (formula.trimmed().isEmpty())
        return {};
    if (const QString problem = problemOf(formula.trimmed(), true); !problem.isEmpty())
        return problem;
    const auto saved = m_lineFormulas;
    m_lineFormulas[line] = formula.trimmed();
    RowValues sample;
    for (int n = 1; n <= kLines; ++n) {
        sample.amount[n] = 1000.0 + n;
        sample.rate[n] = 0.1;
    }
    QString problem;
    try {
        Transaction transaction(m_db); // rolled back: a formula that writes leaves nothing
        evaluateLine(line, sample);
    } catch (const FormulaError& e) {
        problem = e.reason();
    } catch (const DbError& e) {
        problem = e.message();
    }
    m_lineFormulas = saved;
    return problem;
}

double recalculateItemPrice(Database& db, const QString& quoteCode, const QVariant& itemId)
{
    Calculator calculator(db);
    Transaction transaction(db);
    // the price editor shows cents, and the price is stored as shown
    const double price = std::round(calculator.itemPrice(quoteCode, itemId) * 100.0) / 100.0;
    db.exec(QStringLiteral("UPDATE TQuos SET QuosPrice = ? WHERE QuosItemID = ?"), {price, itemId});
    transaction.commit();
    return price;
}

} // namespace lumeno::quotes::buildup
