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
// derived row with the admitted functions is noted.
int authorize(void* seen, int action, const char* a, const char* b, const char*, const char*)
{
    // the functions the line check admits (and the operators SQLite runs as functions)
    static const QSet<QString> kAdmitted = {QStringLiteral("round"), QStringLiteral("abs"), QStringLiteral("coalesce"),
        QStringLiteral("nullif"), QStringLiteral("ifnull"), QStringLiteral("iif"), QStringLiteral("min"), QStringLiteral("max"),
        QStringLiteral("greatest"), QStringLiteral("least"), QStringLiteral("floor"), QStringLiteral("ceil"),
        QStringLiteral("ceiling"), QStringLiteral("trunc"), QStringLiteral("sign"), QStringLiteral("power"),
        QStringLiteral("sqrt"), QStringLiteral("mod"), QStringLiteral("->"), QStringLiteral("->>")};
    if (action == SQLITE_SELECT)
        return SQLITE_OK;
    if (action == SQLITE_FUNCTION && b && kAdmitted.contains(QString::fromUtf8(b).toLower()))
        return SQLITE_OK;
    if (action == SQLITE_READ && (!a || !*a))
        return SQLITE_OK; // a column of the derived row
    *static_cast<QString*>(seen)
        = QStringLiteral("action %1 on %2.%3").arg(action).arg(QString::fromUtf8(a ? a : ""), QString::fromUtf8(b ? b : ""));
    return SQLITE_DENY;
}

// The check of a stored build-up formula. Beyond not crashing: the tokens put back together
// are the text; a formula the line check lets through, placed in the statement the calculator
// makes of it, is one statement for SQLite that reads no table and does nothing but compute.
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
    if (!expressionProblem(f, true).isEmpty())
        return;

    static sqlite3* db = [] {
        sqlite3* handle = nullptr;
        sqlite3_open(":memory:", &handle);
        sqlite3_exec(handle, "CREATE TABLE TPlusCharge (PcID INTEGER, QuosCost REAL); CREATE TABLE TOperator (Password TEXT)",
            nullptr, nullptr, nullptr);
        return handle;
    }();
    QStringList columns;
    const QString trimmed = f.trimmed();
    QSet<QString> spelled;
    for (const Token& t : tokenize(trimmed))
        if (t.kind == Token::Identifier && rowName(t.text) && !spelled.contains(t.text.toLower())) {
            spelled.insert(t.text.toLower());
            columns << QStringLiteral("CAST(? AS REAL) AS ") + t.text;
        }
    QString sql = QStringLiteral("SELECT (") + trimmed + u')';
    if (!columns.isEmpty())
        sql += QStringLiteral(" FROM (SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(") r");
    QString seen;
    sqlite3_set_authorizer(db, authorize, &seen);
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(db, text.constData(), int(text.size()), &statement, &tail);
    sqlite3_set_authorizer(db, nullptr, nullptr);
    const QString rest = tail ? QString::fromUtf8(tail).trimmed() : QString();
    sqlite3_finalize(statement);
    if (!seen.isEmpty())
        finding(qPrintable(QStringLiteral("a formula the check passed reaches beyond its row (%1)").arg(seen)), f);
    if (rc == SQLITE_OK && !rest.isEmpty())
        finding("a formula the check passed makes a second statement", f);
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
