#include "tests/fuzz/FuzzTargets.h"

#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/Workbook.h"
#include "quotes/buildup/model/BuildUpFormula.h"
#include "reports/engine/Expression.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportTemplate.h"
#include "tools/lumeno-xls-reader/XlsStream.h"

#include <QDir>
#include <QFile>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryFile>

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

namespace lumeno::fuzz {

namespace {

[[noreturn]] void finding(const char* what, const QString& detail)
{
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(detail.left(400)));
    std::abort();
}

// Every sheet of a workbook read to its end, as the import reads it.
void readAll(exchange::WorkbookReader& reader, int maxSheets)
{
    const int sheets = qMin(maxSheets, int(reader.sheetNames().size()));
    for (int s = 0; s < sheets; ++s) {
        reader.selectSheet(s);
        reader.lastRow();
        int row = 0;
        QVariantList values;
        for (int n = 0; n < 100000 && reader.nextRow(row, values); ++n)
            for (const QVariant& v : std::as_const(values))
                exchange::WorkbookReader::cellText(v);
    }
}

void xlsx(const QByteArray& data)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX.xlsx"));
    if (!file.open())
        return;
    file.write(data);
    file.close();
    try {
        const auto reader = exchange::WorkbookReader::open(file.fileName());
        readAll(*reader, 1 << 20);
    } catch (const exchange::ExchangeError&) {
    }
}

// The frames of one run held in memory, as the pipe would have carried them.
class BufferedFrames : public exchange::detail::XlsFrameSource {
public:
    BufferedFrames(const QString& path, QByteArray bytes) : XlsFrameSource(path), m_bytes(std::move(bytes)) { }

protected:
    QByteArray readExactly(qsizetype n) override
    {
        if (n > m_bytes.size() - m_at)
            throw exchange::ExchangeError(damaged());
        const QByteArray out = m_bytes.mid(m_at, n);
        m_at += n;
        return out;
    }

private:
    QByteArray m_bytes;
    qsizetype m_at = 0;
};

// An .xls workbook (it starts with the compound file's signature) goes through the xls
// reader's own code in this process and its frames through the import's decoding; anything
// else is taken for what a reader gone wrong could send back, and decoded as such.
void xls(const QByteArray& data)
{
    static const QByteArray kSignature("\xD0\xCF\x11\xE0", 4);
    const bool workbook = data.startsWith(kSignature);
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/fuzz-XXXXXX.xls"));
    if (!file.open())
        return;
    if (workbook)
        file.write(data);
    file.close();
    const auto start = [&](const QString& path, int sheet) -> std::unique_ptr<exchange::detail::XlsFrameSource> {
        if (!workbook)
            return std::make_unique<BufferedFrames>(path, data);
        QByteArray stream;
        xlsreader::streamWorkbook(
            QFile::encodeName(path), sheet, [&](const QByteArray& payload) { stream += xlsreader::framed(payload); });
        return std::make_unique<BufferedFrames>(path, stream);
    };
    try {
        const auto reader = exchange::detail::openXlsFrom(file.fileName(), start);
        readAll(*reader, 4);
    } catch (const exchange::ExchangeError&) {
    }
}

// Fields read as a huge number, so that arithmetic meets the edges of its range.
class Context : public reports::EvalContext {
public:
    QVariant fieldValue(const reports::ExprNode&) override { return 1e22; }
    QVariant variableValue(const reports::ExprNode&) override { return 1; }
    QVariant aggregateValue(const reports::ExprNode&) override { return -1; }
    QVariant callFunction(const reports::ExprNode&, const QVariantList& args) override { return args.value(0); }
};

void expression(const QByteArray& data)
{
    try {
        const reports::Expression e = reports::Expression::parse(QString::fromUtf8(data));
        if (!e.isNull()) {
            Context context;
            reports::evaluate(*e.root(), context);
        }
    } catch (const reports::ReportError&) {
    }
}

void templ(const QByteArray& data)
{
    try {
        reports::ReportTemplate::fromXml(data);
    } catch (const reports::ReportError&) {
    }
}

// SQLite's view of a statement: whatever it would read, call or do beyond computing over the
// derived row with the functions the grammar writes is noted.
int authorize(void* seen, int action, const char* a, const char* b, const char*, const char*)
{
    static const QSet<QString> kWritten = {
        QStringLiteral("round"), QStringLiteral("abs"), QStringLiteral("coalesce"), QStringLiteral("min"), QStringLiteral("max")};
    if (action == SQLITE_SELECT)
        return SQLITE_OK;
    if (action == SQLITE_FUNCTION && b && kWritten.contains(QString::fromUtf8(b).toLower()))
        return SQLITE_OK;
    if (action == SQLITE_READ && (!a || !*a))
        return SQLITE_OK; // a column of the derived row
    *static_cast<QString*>(seen)
        = QStringLiteral("action %1 on %2.%3").arg(action).arg(QString::fromUtf8(a ? a : ""), QString::fromUtf8(b ? b : ""));
    return SQLITE_DENY;
}

// The derived row the calculator evaluates a line over, with values of ours.
QString rowOf(const QString& type, bool bound)
{
    QStringList columns;
    for (int n = 1; n <= quotes::buildup::kLines; ++n)
        columns
            << QStringLiteral("CAST(%1 AS %2) AS pc%3").arg(bound ? QStringLiteral("?") : QString::number(1000 + n), type).arg(n);
    for (int n = 2; n <= quotes::buildup::kLines; ++n)
        columns << QStringLiteral("CAST(%1 AS %2) AS pp%3")
                       .arg(bound ? QStringLiteral("?") : QStringLiteral("0.%1").arg(n), type)
                       .arg(n);
    return QStringLiteral("(SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(") r");
}

// PostgreSQL, when the suite's server is named: the statement written for it must be accepted
// and give a number (or fail in arithmetic only), inside a read-only transaction with a limit.
void onPostgres(const QString& expression, const QString& formula)
{
    static const QString conninfo = qEnvironmentVariable("LUMENO_TEST_PG");
    if (conninfo.isEmpty())
        return;
    static QSqlDatabase db = [] {
        QSqlDatabase d = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("fuzz_formula_pg"));
        QString options;
        for (const QString& pair : conninfo.split(u' ', Qt::SkipEmptyParts)) {
            const QString key = pair.section(u'=', 0, 0);
            const QString value = pair.section(u'=', 1);
            if (key == u"host")
                d.setHostName(value);
            else if (key == u"port")
                d.setPort(value.toInt());
            else if (key == u"user")
                d.setUserName(value);
            else if (key == u"password")
                d.setPassword(value);
            else if (key == u"dbname")
                d.setDatabaseName(value);
        }
        d.open();
        return d;
    }();
    if (!db.isOpen())
        finding("the test server named by LUMENO_TEST_PG cannot be reached", db.lastError().text());
    QSqlQuery q(db);
    q.exec(QStringLiteral("BEGIN READ ONLY"));
    q.exec(QStringLiteral("SET LOCAL statement_timeout = 2000"));
    const bool ran
        = q.exec(QStringLiteral("SELECT (") + expression + QStringLiteral(") FROM ") + rowOf(QStringLiteral("numeric"), false));
    QVariant v;
    QString error;
    if (ran && q.next())
        v = q.value(0);
    else if (!ran)
        error = q.lastError().nativeErrorCode();
    q.finish();
    QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
    // division by zero, a number out of range: arithmetic, not the statement
    if (!ran && error != u"22012" && error != u"22003")
        finding(qPrintable(QStringLiteral("PostgreSQL refuses the statement written for a valid formula (%1: %2)")
                               .arg(error, q.lastError().databaseText())),
            formula + QStringLiteral(" => ") + expression);
    bool number = true;
    if (ran && !v.isNull())
        v.toString().toDouble(&number);
    if (!number)
        finding("a valid formula gives PostgreSQL something that is not a number", formula);
}

// The check of a stored build-up formula. Beyond not crashing: the tokens put back together
// are the text (the explanations are made of them); a formula the grammar accepts is written
// as an expression the grammar accepts again unchanged, which SQLite (and PostgreSQL, when the
// suite's server is named) prepares as one statement that reads no table, calls only the
// functions written and gives a number.
void formula(const QByteArray& data)
{
    using namespace quotes::buildup;
    const QString f = QString::fromUtf8(data);
    QString joined;
    for (const Token& t : tokenize(f))
        joined += t.text;
    if (joined != f)
        finding("tokens do not make up the formula", f);
    if (substitute(f, [](const RowName&) { return std::optional<QString>(); }) != f)
        finding("substituting nothing changed the formula", f);
    rowNamesUsed(f);
    expressionProblem(f, false);
    const LineFormula parsed = LineFormula::parse(f);
    if (parsed.problem() != expressionProblem(f, true))
        finding("the line check and the grammar disagree", f);
    if (!parsed.isValid()) {
        if (parsed.position() < 0 || parsed.position() > f.size())
            finding("a refusal placed outside the text", f);
        return;
    }
    const QString expression = parsed.sql(db::Engine::SQLite);
    const LineFormula again = LineFormula::parse(expression);
    if (!again.isValid() || again.sql(db::Engine::SQLite) != expression || again.names() != parsed.names())
        finding("the expression written is not the formula's own", f + QStringLiteral(" => ") + expression);

    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open(":memory:", &handle);
        sqlite3_exec(handle, "CREATE TABLE TPlusCharge (PcID INTEGER, QuosCost REAL); CREATE TABLE TOperator (Password TEXT)",
            nullptr, nullptr, nullptr);
        return handle;
    }();
    const QString sql = QStringLiteral("SELECT (") + expression + QStringLiteral(") FROM ") + rowOf(QStringLiteral("REAL"), true);
    QString seen;
    sqlite3_set_authorizer(db, authorize, &seen);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    const QString rest = tail ? QString::fromUtf8(tail).trimmed() : QString();
    if (!seen.isEmpty()) {
        sqlite3_finalize(statement);
        finding(qPrintable(QStringLiteral("a formula of the grammar reaches beyond its row (%1)").arg(seen)), f);
    }
    if (rc != SQLITE_OK || !rest.isEmpty()) {
        const QString why = QString::fromUtf8(sqlite3_errmsg(db));
        sqlite3_finalize(statement);
        finding(qPrintable(QStringLiteral("SQLite refuses the statement written for a valid formula (%1)").arg(why)),
            f + QStringLiteral(" => ") + expression);
    }
    for (int i = 1; i <= sqlite3_bind_parameter_count(statement); ++i)
        sqlite3_bind_double(statement, i, i <= kLines ? 1000.0 + i : 0.1 * (i - kLines));
    if (sqlite3_step(statement) == SQLITE_ROW) {
        const int type = sqlite3_column_type(statement, 0);
        if (type != SQLITE_INTEGER && type != SQLITE_FLOAT && type != SQLITE_NULL) {
            sqlite3_finalize(statement);
            finding("a valid formula gives SQLite something that is not a number", f);
        }
    }
    sqlite3_finalize(statement);
    onPostgres(parsed.sql(db::Engine::PostgreSQL), f);
}

} // namespace

QStringList targets()
{
    return {QStringLiteral("xlsx"), QStringLiteral("xls"), QStringLiteral("expression"), QStringLiteral("template"),
        QStringLiteral("formula")};
}

bool runOne(const QString& target, const QByteArray& data)
{
    if (target == u"xlsx")
        xlsx(data);
    else if (target == u"expression")
        expression(data);
    else if (target == u"template")
        templ(data);
    else if (target == u"xls")
        xls(data);
    else if (target == u"formula")
        formula(data);
    else
        return false;
    return true;
}

} // namespace lumeno::fuzz
