#include "quotes/buildup/model/BuildUpCalculator.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/db/Database.h"
#include "kernel/db/Query.h"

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
double resultNumber(const QVariant& v, const QString& subject, const QString& formula)
{
    if (v.isNull() || !v.isValid())
        return 0.0;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (!ok || !std::isfinite(d))
        throw FormulaError(subject, formula, QStringLiteral("结果“%1”不是数值").arg(v.toString()));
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

RowValues RowValues::fromRecord(const QVariantMap& record)
{
    QHash<QString, QVariant> lower;
    for (auto it = record.cbegin(); it != record.cend(); ++it)
        lower.insert(it.key().toLower(), it.value());
    auto field = [&lower](const QString& name) { return lower.value(name.toLower()); };
    RowValues r;
    for (int n = 1; n <= kLines; ++n) {
        r.amount[n] = number(field(amountColumn(n)));
        if (n >= 2) {
            r.rate[n] = number(field(rateColumn(n)));
            const QVariant flag = field(flagColumn(n));
            r.calc[n] = flag.typeId() == QMetaType::Bool ? flag.toBool() : flag.toInt() != 0;
        }
    }
    return r;
}

QString LineStep::text() const
{
    const QString head = QStringLiteral("(%1) = ").arg(line);
    switch (source) {
    case Source::ComponentTotal:
        return head + QStringLiteral("元件合计 = ") + amountText(result);
    case Source::Formula:
        return head + named + QStringLiteral(" = ") + valued + QStringLiteral(" = ") + amountText(result);
    case Source::Kept:
        break;
    }
    return head + amountText(result)
        + (line == 4 ? QStringLiteral("（手工录入此金额）") : QStringLiteral("（不按公式计算，保留原金额）"));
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
    if (const QString problem = expressionProblem(f, false); !problem.isEmpty())
        throw FormulaError(kComponentTotalSubject, f, problem);
    try {
        Query& q = statement(QStringLiteral("SELECT (") + f + QStringLiteral(") AS ProjCost FROM TQuos WHERE QuosItemID = ?"));
        q.bind(itemId).exec();
        const QVariant v = q.next() ? q.value(0) : QVariant();
        q.raw().finish();
        return resultNumber(v, kComponentTotalSubject, f);
    } catch (const FormulaError&) {
        throw;
    } catch (const DbError& e) {
        throw FormulaError(kComponentTotalSubject, f, e.message());
    }
}

double Calculator::itemPrice(const QString& quoteCode, const QVariant& itemId)
{
    const QString f = m_itemPriceFormula;
    if (f.isEmpty())
        throw FormulaError(kItemPriceSubject, f, QStringLiteral("公式未设置，请在“报价设置”中填写"));
    if (const QString problem = expressionProblem(f, false); !problem.isEmpty())
        throw FormulaError(kItemPriceSubject, f, problem);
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
        throw FormulaError(kItemPriceSubject, f, e.message());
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
    QSet<QString> seen;
    for (const Token& t : tokenize(f)) {
        if (t.kind != Token::Identifier)
            continue;
        const QString spelled = t.text.toLower();
        if (seen.contains(spelled))
            continue;
        if (const auto name = rowName(t.text)) {
            seen.insert(spelled);
            p->names << qMakePair(spelled, *name);
        }
    }
    // The formula is one expression over a derived row whose columns carry the row's values
    // under the names the formulas use; the values themselves are bound.
    QString sql = QStringLiteral("SELECT (") + f + u')';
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
    if (const QString problem = expressionProblem(f, true); !problem.isEmpty())
        throw FormulaError(subject, f, problem);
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
        throw FormulaError(subject, f, e.message());
    }
}

Evaluation Calculator::evaluate(const RowValues& input)
{
    Evaluation e;
    e.row = input;
    RowValues& row = e.row;
    LineStep first;
    first.line = 1;
    first.source = LineStep::Source::ComponentTotal;
    first.formula = m_componentTotalFormula;
    first.named = QStringLiteral("元件合计");
    first.before = first.result = row.amount[1];
    e.steps << first;
    for (int n = 2; n <= kLines; ++n) {
        LineStep s;
        s.line = n;
        s.before = row.amount[n];
        const QString& f = m_lineFormulas[n];
        if (row.calc[n] && !f.isEmpty()) {
            s.source = LineStep::Source::Formula;
            s.formula = f;
            // the values the formula reads are those of this moment: earlier lines are fresh
            s.named = substitute(f, [](const RowName& r) -> std::optional<QString> {
                if (r.rate)
                    return std::nullopt;
                return QStringLiteral("(%1)").arg(r.line);
            });
            s.valued = substitute(f, [&row](const RowName& r) -> std::optional<QString> {
                return r.rate ? rateText(row.rate[r.line]) : amountText(row.amount[r.line]);
            });
            s.result = evaluateLine(n, row);
            row.amount[n] = s.result;
        } else {
            s.source = LineStep::Source::Kept;
            s.result = row.amount[n];
        }
        e.steps << s;
    }
    return e;
}

RowValues Calculator::readRow(const QVariant& pcId, QVariantMap* record)
{
    Query& q = statement(QStringLiteral("SELECT * FROM TPlusCharge WHERE PcID = ?"));
    q.bind(pcId).exec();
    if (!q.next()) {
        q.raw().finish();
        throw DbError(noRowText());
    }
    QVariantMap rec;
    const QSqlRecord fields = q.record();
    for (int i = 0; i < fields.count(); ++i)
        rec.insert(fields.fieldName(i), q.value(i));
    q.raw().finish();
    if (record)
        *record = rec;
    return RowValues::fromRecord(rec);
}

void Calculator::write(const QVariant& pcId, const Evaluation& e)
{
    QStringList sets{QStringLiteral("QuosCost = ?")};
    QVariantList values{e.row.amount[1]};
    for (const LineStep& s : e.steps) {
        if (s.source != LineStep::Source::Formula)
            continue;
        sets << amountColumn(s.line) + QStringLiteral(" = ?");
        values << s.result;
    }
    values << pcId;
    Query& q = statement(
        QStringLiteral("UPDATE TPlusCharge SET ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" WHERE PcID = ?"));
    q.bindAll(values).exec();
    if (q.rowsAffected() == 0)
        throw DbError(noRowText());
}

Evaluation Calculator::recalculate(const QVariant& pcId)
{
    Transaction transaction(m_db);
    readFormulas();
    QVariantMap record;
    RowValues row = readRow(pcId, &record);
    const double before = row.amount[1];
    row.amount[1] = componentTotal(record.value(QStringLiteral("ItemID"), record.value(QStringLiteral("itemid"))));
    Evaluation e = evaluate(row);
    e.steps[0].before = before;
    write(pcId, e);
    transaction.commit();
    return e;
}

int Calculator::recalculateQuote(const QString& quoteCode)
{
    Transaction transaction(m_db);
    readFormulas();
    QList<QPair<QVariant, QVariantMap>> rows;
    {
        Query q(m_db, QStringLiteral("SELECT * FROM TPlusCharge WHERE QuosACode = ? ORDER BY PcID"));
        q.setForwardOnly(true);
        q.bind(quoteCode).exec();
        const QSqlRecord fields = q.record();
        while (q.next()) {
            QVariantMap rec;
            for (int i = 0; i < fields.count(); ++i)
                rec.insert(fields.fieldName(i).toLower(), q.value(i));
            rows << qMakePair(rec.value(QStringLiteral("pcid")), rec);
        }
    }
    for (const auto& [pcId, rec] : std::as_const(rows)) {
        RowValues row = RowValues::fromRecord(rec);
        row.amount[1] = componentTotal(rec.value(QStringLiteral("itemid")));
        write(pcId, evaluate(row));
    }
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
    if (const QString problem = expressionProblem(formula, true); !problem.isEmpty())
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
