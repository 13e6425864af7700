/*
 * Imports the rows of one workbook sheet into a database table, guided by a grid's column list.
 * ImportMapping loads the grid's fields and their stored workbook headers, opens a workbook, reads
 * the header row of the chosen sheet and lets headers be mapped to fields, by hand or by matching
 * names. Calls follow this order: construct, openWorkbook, selectSheet, map, then run, import or
 * readRows. The mapping becomes a list of ImportPair, and targetsOf turns it into one Target per
 * table column. scanRows converts each data row's cells to those columns' types, and importRows
 * inserts them inside a single transaction. Any bad cell or rejected row throws ImportError, so
 * the transaction is never committed and no row is kept.
 */
#include "kernel/exchange/ImportExcel.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextLimits.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/exchange/Workbook.h"
#include "kernel/session/Messages.h"

#include <QDateTime>
#include <QDir>
#include <QLocale>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTime>

#include <cmath>
#include <optional>

namespace lumeno::exchange {

using db::Column;
using db::ColumnType;

namespace {

// Number of data rows between progress reports in scanRows.
constexpr int kProgressStep = 256;

// Falls back to the account schema when the database carries no schema of its own.
const db::Schema& schemaOf(const db::Database& db)
{
    return db.schema() ? *db.schema() : db::Schema::account();
}

// Turns a zero-based column index into worksheet letters for error texts. For example, 0 gives "A"
// and 25 gives "Z". For 26, c becomes 27 and prepends 'A', then c becomes 1 and prepends 'A',
// giving "AA"; 27 gives "AB".
QString columnLetters(int c)
{
    QString s;
    for (++c; c > 0; c = (c - 1) / 26)
        s.prepend(QChar(u'A' + (c - 1) % 26));
    return s;
}

// A null cell and a text of only whitespace both count as empty. Such a cell lets the next mapped
// workbook column or the fallback value take its place.
bool isEmptyCell(const QVariant& v)
{
    return v.isNull() || (v.typeId() == QMetaType::QString && v.toString().trimmed().isEmpty());
}

// Parses with the C locale, so "." is the decimal point. Returns nullopt when the text is not a
// number.
std::optional<double> parseNumber(const QString& text)
{
    const QString s = text.trimmed();
    bool ok = false;
    double d = QLocale::c().toDouble(s, &ok);
    if (ok)
        return d;
    // Thousands separators as a worksheet shows them: 1,234,567.89
    static const QRegularExpression grouped(QStringLiteral("^[+-]?\\d{1,3}(,\\d{3})+(\\.\\d+)?$"));
    // Tried only when the plain parse rejects the text. "-12,345.6" matches the pattern and
    // becomes -12345.6, while "12,34" does not match and yields nullopt.
    if (grouped.match(s).hasMatch()) {
        d = QLocale::c().toDouble(QString(s).remove(u','), &ok);
        if (ok)
            return d;
    }
    return std::nullopt;
}

// Accepts the listed date-time layouts first, then date-only layouts at midnight, then a
// year-month-day form with CJK unit characters. Returns an invalid QDateTime when nothing matches,
// which the callers report as a failed conversion.
QDateTime parseDateTime(const QString& text)
{
    const QString s = text.trimmed();
    for (const char* f : {"yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm", "yyyy/M/d H:mm:ss", "yyyy/M/d H:mm", "yyyy-M-d H:mm:ss",
             "yyyy-MM-ddTHH:mm:ss"}) {
        const QDateTime dt = QDateTime::fromString(s, QLatin1String(f));
        if (dt.isValid())
            return dt;
    }
    for (const char* f : {"yyyy-MM-dd", "yyyy-M-d", "yyyy/M/d", "yyyy.M.d", "yyyyMMdd"}) {
        const QDate d = QDate::fromString(s, QLatin1String(f));
        if (d.isValid())
            return QDateTime(d, QTime(0, 0));
    }
    const QDate d = QDate::fromString(s, QStringLiteral("yyyy年M月d日"));
    if (d.isValid())
        return QDateTime(d, QTime(0, 0));
    return {};
}

// Limits a cell's text to 40 characters plus an ellipsis, so error messages stay short.
QString shown(const QVariant& v)
{
    QString s = WorkbookReader::cellText(v);
    if (s.size() > 40)
        s = s.left(40) + QStringLiteral("…");
    return s;
}

// A cell on its way to a column of the given type; a text for the user when it cannot be.
QVariant convertCell(const QVariant& v, const Column& column, bool dates1904, QString& error)
{
    // Sets the message the caller checks and returns null. Callers look at `error`, not at the
    // value, because a valid conversion can also be null.
    auto fail = [&](const char* what) {
        error = QStringLiteral("的值“%1”不是%2").arg(shown(v), QString::fromUtf8(what));
        return QVariant();
    };
    const int type = v.typeId();
    switch (column.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        if (type == QMetaType::QString)
            return v;
        return WorkbookReader::cellText(v);
    case ColumnType::Int:
    case ColumnType::BigInt:
    case ColumnType::Id: {
        std::optional<double> d;
        if (type == QMetaType::Double)
            d = v.toDouble();
        else if (type == QMetaType::Bool)
            d = v.toBool() ? 1 : 0;
        else if (type == QMetaType::QString)
            d = parseNumber(v.toString());
        // Accepts a value within 1e-9 of a whole number, so 3.0000000001 becomes 3 but 2.5 fails.
        // The 9.2e18 bound keeps the value inside the qlonglong range before llround.
        if (!d || !std::isfinite(*d) || std::fabs(*d - std::round(*d)) > 1e-9 || std::fabs(*d) > 9.2e18)
            return fail("整数");
        // Int columns also reject any magnitude beyond the 32-bit limit, for example 3000000000.
        if (column.type == ColumnType::Int && std::fabs(*d) > 2147483647.0)
            return fail("有效的整数");
        return qlonglong(std::llround(*d));
    }
    case ColumnType::Number:
    case ColumnType::Float: {
        std::optional<double> d;
        if (type == QMetaType::Double)
            d = v.toDouble();
        else if (type == QMetaType::Bool)
            d = v.toBool() ? 1 : 0;
        else if (type == QMetaType::QString)
            d = parseNumber(v.toString());
        if (!d || !std::isfinite(*d))
            return fail("数字");
        return *d;
    }
    case ColumnType::Bool: {
        if (type == QMetaType::Bool)
            return v;
        // Any nonzero number counts as true, so 2 and -1 both give true.
        if (type == QMetaType::Double)
            return v.toDouble() != 0;
        if (type == QMetaType::QString) {
            // Texts are trimmed and lower-cased first, so " YES " is true. Any text outside both
            // lists falls through to the failure.
            const QString s = v.toString().trimmed().toLower();
            if (s == u"1" || s == u"true" || s == u"yes" || s == u"y" || s == u"是" || s == u"√")
                return true;
            if (s == u"0" || s == u"false" || s == u"no" || s == u"n" || s == u"否")
                return false;
        }
        return fail("逻辑值（是/否）");
    }
    case ColumnType::Date: {
        QDate d;
        if (type == QMetaType::QDate)
            d = v.toDate();
        else if (type == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (type == QMetaType::Double)
            d = WorkbookReader::serialDate(v.toDouble(), dates1904);
        else if (type == QMetaType::QString)
            d = parseDateTime(v.toString()).date();
        if (!d.isValid())
            return fail("日期");
        return d;
    }
    case ColumnType::DateTime: {
        QDateTime dt;
        if (type == QMetaType::QDateTime)
            dt = v.toDateTime();
        else if (type == QMetaType::QDate)
            dt = QDateTime(v.toDate(), QTime(0, 0));
        else if (type == QMetaType::Double)
            dt = WorkbookReader::serialDateTime(v.toDouble(), dates1904, true).toDateTime();
        else if (type == QMetaType::QString)
            dt = parseDateTime(v.toString());
        if (!dt.isValid())
            return fail("日期时间");
        return dt;
    }
    // Blob columns never accept a value. canImportInto keeps them out of targets, so this case
    // only guards.
    case ColumnType::Blob:
        return fail("可以导入的值");
    }
    // Reached only for a column type the switch does not list; the cell is passed on unchanged.
    return v;
}

// The column's default from the description: a number, or a quoted text.
QVariant defaultOf(const Column& column)
{
    // An empty default gives null, so the column is inserted as NULL when the row leaves it empty.
    const QString d = column.defaultValue.trimmed();
    if (d.isEmpty())
        return {};
    // A quoted default drops its quotes and turns doubled quotes into one: 'it''s' becomes it's.
    if (d.startsWith(u'\'') && d.endsWith(u'\'') && d.size() >= 2)
        return d.mid(1, d.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    // For a Bool column, every default except "0" counts as true.
    if (column.type == ColumnType::Bool)
        return d != u"0";
    bool ok = false;
    const double n = d.toDouble(&ok);
    // Defaults that are neither quoted nor numeric, such as expressions, give null.
    if (!ok)
        return {};
    // Int and BigInt defaults are truncated, so "3.7" gives 3.
    if (column.type == ColumnType::Int || column.type == ColumnType::BigInt)
        return qlonglong(n);
    return n;
}

bool canImportInto(const Column& c)
{
    // Id and Blob columns never receive imported values.
    return c.type != ColumnType::Id && c.type != ColumnType::Blob;
}

// A row above 0 puts the sheet and workbook row in the heading; 0 gives only the reason. The fixed
// note and help text follow either way.
QString failureMessage(const QString& reason, int row, const QString& sheet)
{
    QString head;
    if (row > 0)
        head = QStringLiteral("工作表“%1”第 %2 行导入失败：%3").arg(sheet).arg(row).arg(reason);
    else
        head = QStringLiteral("导入失败：%1").arg(reason);
    return head + QStringLiteral("\r\n所有数据均未导入。\r\n\r\n") + QString::fromUtf8(kImportFailedText);
}

} // namespace

// Keeps the bare reason and the row apart from the full message, so run can report which row
// failed.
ImportError::ImportError(const QString& reason, int row, const QString& sheet)
    : ExchangeError(failureMessage(reason, row, sheet))
    , m_row(row)
    , m_reason(reason)
{
}

namespace {

// The columns a sheet fills, each with its workbook columns and the value a row leaving it
// empty gets; the rows of the sheet typed by them.
struct Target {
    // Points into the schema's table; it is not owned and outlives the import.
    const Column* column;
    // Name used in error messages; the last non-empty caption among the pairs wins.
    QString caption;
    // Zero-based workbook columns in mapping order; the first non-empty one supplies the value.
    QList<int> positions;
    // Value bound when every position is empty: the column default, or the grid default when one
    // is given.
    QVariant fallback;
    // Used for the text-length check in scanRows.
    const db::Table* table = nullptr;
};

// Makes one target per distinct column, in order of first appearance. That order is also the order
// of the INSERT column list and of `bound`.
QList<Target> targetsOf(const db::Table& table, const QList<ImportPair>& pairs, const QVariantMap& defaults)
{
    QList<Target> targets;
    auto targetOf = [&](const QString& name) -> Target& {
        const Column* c = table.column(name);
        // Throws for an unknown column or one of type Id or Blob, both for pairs and for default
        // keys.
        if (!c || !canImportInto(*c))
            throw db::DbError(QStringLiteral("表 %1 没有可以导入的字段 %2").arg(table.name, name));
        for (Target& t : targets)
            if (t.column == c)
                return t;
        targets.append({c, c->name, {}, defaultOf(*c), &table});
        return targets.last();
    };
    for (const ImportPair& p : pairs) {
        Target& t = targetOf(p.column);
        if (!p.caption.isEmpty())
            t.caption = p.caption;
        // Negative positions and repeated positions are ignored.
        if (p.position >= 0 && !t.positions.contains(p.position))
            t.positions << p.position;
    }
    // A default key not named in any pair adds a target with no positions. Its column is still
    // inserted, always with its fallback.
    for (auto it = defaults.cbegin(); it != defaults.cend(); ++it)
        targetOf(it.key()).fallback = it.value();
    return targets;
}

// Reads the data rows (below the header row 1) of a sheet, converting the mapped cells to
// their columns' types, and hands each row with a mapped value to `row` (workbook row, the
// values in target order, the raw cells). Returns false when the progress callback cancelled.
// Throws ImportError naming the workbook row and the cause.
bool scanRows(WorkbookReader& workbook, int sheet, const QList<Target>& targets, const ImportProgress& progress,
    const std::function<void(int rowNumber, const QVariantList& bound, const QVariantList& cells)>& row)
{
    // selectSheet is called here and again before the loop; nextRow then reads the sheet from its
    // first row.
    workbook.selectSheet(sheet);
    const QString sheetName = workbook.sheetNames().value(sheet);
    // Data rows exclude header row 1. This is only an estimate for progress, and the reports never
    // use less than the rows already read.
    const int total = qMax(0, workbook.lastRow() - 1);
    const bool dates1904 = workbook.dates1904();
    workbook.selectSheet(sheet);

    int done = 0;
    int rowNumber = 0;
    QVariantList cells;
    // Reused for every row; each entry is rewritten on every row before `row` is called.
    QVariantList bound(targets.size());
    try {
        while (workbook.nextRow(rowNumber, cells)) {
            if (rowNumber <= 1)
                continue; // the header row
            // Counts every data row, including rows that are skipped because all their mapped
            // cells are empty.
            ++done;
            bool any = false;
            for (int i = 0; i < targets.size(); ++i) {
                const Target& t = targets[i];
                QVariant cell;
                int from = -1;
                // A column filled from several workbook columns takes the first that holds a value.
                for (const int p : t.positions) {
                    if (p < cells.size() && !isEmptyCell(cells[p])) {
                        cell = cells[p];
                        from = p;
                        break;
                    }
                }
                // No mapped cell holds a value, so the fallback is bound and the cell is not
                // converted.
                if (from < 0) {
                    bound[i] = t.fallback;
                    continue;
                }
                any = true;
                QString error;
                const QVariant value = convertCell(cell, *t.column, dates1904, error);
                // Checked only after a successful conversion; any non-empty result from
                // textTooLong means the text is too long for the column.
                if (error.isEmpty() && t.table && !db::textTooLong(*t.table, *t.column, value).isEmpty())
                    error = QStringLiteral("超过 %1 个字符（名称、编号等最多 %1 个字符）").arg(db::kIndexedTextChars);
                if (!error.isEmpty())
                    throw ImportError(
                        QStringLiteral("“%1”（%2，第 %3 列）").arg(t.caption, t.column->name, columnLetters(from)) + error,
                        rowNumber, sheetName);
                bound[i] = value;
            }
            // Rows with no mapped value at all, for example blank lines, never reach the callback.
            if (any)
                row(rowNumber, bound, cells);
            // A report every 256 data rows. A false return stops the scan without throwing,
            // leaving the caller to handle the cancel.
            if (progress && done % kProgressStep == 0 && !progress(done, qMax(total, done)))
                return false;
        }
    } catch (const ImportError&) {
        throw;
    } catch (const ExchangeError& e) {
        // A read error from the workbook is charged to the row after the last one read, since that
        // row failed to arrive.
        throw ImportError(e.message(), rowNumber + 1, sheetName);
    }
    // Final report with the full count; without a callback the scan counts as complete.
    return !progress || progress(done, qMax(total, done));
}

} // namespace

int importRows(db::Database& db, WorkbookReader& workbook, int sheet, const QString& tableName, const QList<ImportPair>& pairs,
    const ImportProgress& progress, const QVariantMap& defaults)
{
    // Looks the table up by the given name; all later SQL names come from the schema's own
    // objects.
    const db::Table* table = schemaOf(db).table(tableName);
    if (!table)
        throw db::DbError(QStringLiteral("账套中没有表 %1").arg(tableName));
    const QList<Target> targets = targetsOf(*table, pairs, defaults);
    bool anyMapped = false;
    for (const Target& t : targets)
        anyMapped = anyMapped || !t.positions.isEmpty();
    // Without any workbook column mapped, nothing is read and no transaction is opened, even if
    // defaults exist.
    if (!anyMapped)
        return 0;

    QStringList names;
    for (const Target& t : targets)
        names << t.column->name;
    // One placeholder per target, in target order, so `bound[i]` binds to placeholder i.
    const QString sql = QStringLiteral("INSERT INTO ") + table->name + QStringLiteral(" (") + names.join(QStringLiteral(", "))
        + QStringLiteral(") VALUES (") + QStringList(names.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
    const QString sheetName = workbook.sheetNames().value(sheet);

    // Prepared before the transaction begins, released after it ended: a statement freed
    // inside a transaction the server has already aborted only draws a warning.
    QSqlQuery insert(db.connection());
    if (!insert.prepare(sql))
        throw db::DbError(insert.lastError().text(), sql);
    db::Transaction transaction(db);
    int inserted = 0;
    const bool complete
        = scanRows(workbook, sheet, targets, progress, [&](int rowNumber, const QVariantList& bound, const QVariantList&) {
              for (int i = 0; i < bound.size(); ++i)
                  insert.bindValue(i, db.dialect().toDb(bound[i]));
              if (!insert.exec()) {
                  const QSqlError e = insert.lastError();
                  // Prefers the server's own text, which usually names the constraint that failed.
                  const QString text = e.databaseText().isEmpty() ? e.text() : e.databaseText();
                  throw ImportError(QStringLiteral("数据库拒绝了这一行：%1").arg(text.trimmed()), rowNumber, sheetName);
              }
              ++inserted;
          });
    // On cancel the transaction is left uncommitted and -1 is returned.
    if (!complete)
        return -1;
    // Releases the statement's result before the commit.
    insert.finish();
    transaction.commit();
    return inserted;
}

// Same scan as importRows, but nothing is written: the rows are returned for the caller to check
// or store.
QList<ImportedRow> readImportRows(db::Database& db, WorkbookReader& workbook, int sheet, const QString& tableName,
    const QList<ImportPair>& pairs, const ImportProgress& progress, bool* cancelled)
{
    const db::Table* table = schemaOf(db).table(tableName);
    if (!table)
        throw db::DbError(QStringLiteral("账套中没有表 %1").arg(tableName));
    // No defaults here, so empty cells stay null and are left out of `values`.
    const QList<Target> targets = targetsOf(*table, pairs, {});
    QList<ImportedRow> rows;
    const bool complete
        = scanRows(workbook, sheet, targets, progress, [&](int rowNumber, const QVariantList& bound, const QVariantList& cells) {
              ImportedRow r;
              r.row = rowNumber;
              r.cells = cells;
              for (int i = 0; i < targets.size(); ++i)
                  if (!bound[i].isNull())
                      r.values.insert(targets[i].column->name, bound[i]);
              rows << r;
          });
    if (cancelled)
        *cancelled = !complete;
    // A cancelled scan gives an empty list; callers tell it apart from an empty sheet through
    // `cancelled`.
    return complete ? rows : QList<ImportedRow>();
}

// --- The mapping ---------------------------------------------------------------------------

ImportMapping::ImportMapping(db::Database& db, int gridId) : m_db(db), m_gridId(gridId)
{
    // The grid's table name comes from DicGrid. A missing grid row gives a null value and its own
    // message.
    const QVariant table = db.scalar(QStringLiteral("SELECT TableName FROM DicGrid WHERE GridID = ?"), {gridId});
    const db::Table* t = schemaOf(db).table(table.toString());
    if (table.toString().isEmpty() || !t)
        throw db::DbError(table.isNull() ? QStringLiteral("表格 %1 没有配置").arg(gridId)
                                         : QStringLiteral("表格 %1 的表 %2 不在账套中").arg(gridId).arg(table.toString()));
    m_table = t->name;

    db::Query q(db,
        QStringLiteral("SELECT GridsID, Caption, FieldName, TrueField, XLSField FROM DicGrids WHERE GridID = ? "
                       "ORDER BY ShowID, GridsID"));
    // Fields come in display order, and GridsID settles ties.
    q.bind(gridId).exec();
    while (q.next()) {
        ImportField f;
        f.gridsId = q.value(0).toInt();
        f.caption = q.value(1).toString();
        f.fieldName = q.value(2).toString();
        f.xlsField = q.value(4).toString();
        const Column* c = t->column(f.fieldName);
        // A field is importable when its column exists, accepts imports, and TrueField is null or
        // nonzero.
        f.importable = c && canImportInto(*c) && (q.value(3).isNull() || q.value(3).toInt() != 0);
        // The field name is stored in the schema's own spelling, so ImportPair names always
        // resolve in targetsOf.
        if (c)
            f.fieldName = c->name;
        m_fields << f;
        // Parallel to m_fields; saveMapping compares against it to write only the headers that
        // changed.
        m_storedXls << f.xlsField;
    }
}

ImportMapping::~ImportMapping() = default;

void ImportMapping::setXlsField(int row, const QString& header)
{
    // Out-of-range rows are ignored.
    if (row >= 0 && row < m_fields.size())
        m_fields[row].xlsField = header;
}

void ImportMapping::mapByHeaders()
{
    // Every mapping is cleared first, so fields that are not importable or have no match end up
    // unmapped.
    for (ImportField& f : m_fields) {
        f.xlsField.clear();
        if (!f.importable)
            continue;
        for (const QString& h : std::as_const(m_headers)) {
            const QString header = h.trimmed();
            // Matches the trimmed header against the trimmed caption exactly, or against the field
            // name ignoring case. The first match in header order wins.
            if (!header.isEmpty() && (header == f.caption.trimmed() || header.compare(f.fieldName, Qt::CaseInsensitive) == 0)) {
                // Stores the header untrimmed, because pairs() compares it for equality with
                // m_headers.
                f.xlsField = h;
                break;
            }
        }
    }
}

void ImportMapping::saveMapping()
{
    db::Transaction transaction(m_db);
    for (int i = 0; i < m_fields.size(); ++i) {
        if (m_fields[i].xlsField == m_storedXls[i])
            continue;
        const QString value = m_fields[i].xlsField;
        // An empty mapping is written as NULL and not as an empty string.
        m_db.exec(QStringLiteral("UPDATE DicGrids SET XLSField = ? WHERE GridsID = ?"),
            {value.isEmpty() ? QVariant(QMetaType::fromType<QString>()) : QVariant(value), m_fields[i].gridsId});
    }
    transaction.commit();
    // The stored copies are updated only once the commit has returned, so the next save writes
    // only later changes.
    for (int i = 0; i < m_fields.size(); ++i)
        m_storedXls[i] = m_fields[i].xlsField;
}

void ImportMapping::openWorkbook(const QString& path)
{
    // If opening throws, the previous workbook and sheet stay as they were, because they are
    // replaced only afterwards.
    std::unique_ptr<WorkbookReader> reader = WorkbookReader::open(path);
    m_workbook = std::move(reader);
    m_sheet = -1;
    // Selects the first sheet, or no sheet when the workbook has none.
    selectSheet(m_workbook->sheetNames().isEmpty() ? -1 : 0);
}

QString ImportMapping::workbookFile() const
{
    return m_workbook ? m_workbook->fileName() : QString();
}

QStringList ImportMapping::sheetNames() const
{
    return m_workbook ? m_workbook->sheetNames() : QStringList();
}

// Headers and the row count are reset first, so an invalid index leaves no stale headers behind.
void ImportMapping::selectSheet(int index)
{
    m_headers.clear();
    m_dataRows = 0;
    if (!m_workbook || index < 0 || index >= m_workbook->sheetNames().size()) {
        m_sheet = -1;
        return;
    }
    m_workbook->selectSheet(index);
    m_sheet = index;
    int row = 0;
    QVariantList values;
    // Headers are taken only when the first row read is row 1; a sheet that starts lower has no
    // headers and so no mappings.
    if (m_workbook->nextRow(row, values) && row == 1)
        for (const QVariant& v : std::as_const(values))
            m_headers << WorkbookReader::cellText(v);
    m_dataRows = qMax(0, m_workbook->lastRow() - 1);
}

QStringList ImportMapping::headerChoices() const
{
    // The leading empty choice stands for "not mapped"; empty and repeated headers are dropped.
    QStringList choices{QString()};
    for (const QString& h : m_headers)
        if (!h.isEmpty() && !choices.contains(h))
            choices << h;
    return choices;
}

QString ImportMapping::rowCountText() const
{
    return QStringLiteral("Excel中共有 %1 条数据。").arg(m_dataRows);
}

QList<ImportPair> ImportMapping::pairs() const
{
    QList<ImportPair> pairs;
    for (const ImportField& f : m_fields) {
        if (f.xlsField.isEmpty() || !f.importable)
            continue;
        // A header that repeats across workbook columns gives a pair for each position; scanRows
        // then uses the first non-empty one per row.
        for (int j = 0; j < m_headers.size(); ++j)
            if (m_headers[j] == f.xlsField)
                pairs.append({f.fieldName, j, f.caption});
    }
    return pairs;
}

// Fields given a header but not importable; they are left out of pairs() and so out of the import.
QStringList ImportMapping::skippedFields() const
{
    QStringList skipped;
    for (const ImportField& f : m_fields)
        if (!f.xlsField.isEmpty() && !f.importable)
            skipped << f.caption;
    return skipped;
}

QVariantMap ImportMapping::rowDefaults() const
{
    // Passed to importRows as defaults, which supply the fallback for empty or unmapped columns.
    return gridRowScope(m_db, m_gridId, m_table);
}

ImportResult ImportMapping::run(const ImportProgress& progress)
{
    ImportResult result;
    // No workbook, or no sheet selected: nothing runs, and NoSheet is reported without throwing.
    if (!m_workbook || m_sheet < 0) {
        result.status = ImportResult::Status::NoSheet;
        result.message = QString::fromUtf8(kNoSheetText);
        return result;
    }
    try {
        const int rows = importRows(m_db, *m_workbook, m_sheet, m_table, pairs(), progress, rowDefaults());
        // A negative count means the progress callback cancelled.
        if (rows < 0) {
            result.status = ImportResult::Status::Cancelled;
            result.message = QString::fromUtf8(kImportCancelledText);
        } else {
            result.status = ImportResult::Status::Imported;
            result.rows = rows;
            result.message = QStringLiteral("导入数据：") + QString::number(rows) + QStringLiteral("条");
        }
    } catch (const ImportError& e) {
        result.status = ImportResult::Status::Failed;
        result.failedRow = e.row();
        result.message = e.message();
    } catch (const ExchangeError& e) {
        result.status = ImportResult::Status::Failed;
        result.message = failureMessage(e.message(), 0, {});
    } catch (const db::DbError& e) {
        result.status = ImportResult::Status::Failed;
        result.message = failureMessage(e.message(), 0, {});
    }
    return result;
}

QList<ImportedRow> ImportMapping::readRows(const ImportProgress& progress, bool* cancelled)
{
    // Set first, so it reads false on the early return as well.
    if (cancelled)
        *cancelled = false;
    if (!m_workbook || m_sheet < 0)
        return {};
    return readImportRows(m_db, *m_workbook, m_sheet, m_table, pairs(), progress, cancelled);
}

ImportResult ImportMapping::import(Messages& messages, const ImportProgress& progress)
{
    // The mapping is saved before running, so it is kept even when the import fails or is
    // cancelled.
    saveMapping();
    const ImportResult result = run(progress);
    switch (result.status) {
    case ImportResult::Status::Failed:
        messages.error(result.message);
        break;
    // NoSheet, Cancelled and Imported all appear as information; only Failed is shown as an error.
    default:
        messages.information(result.message);
        break;
    }
    return result;
}

std::unique_ptr<ImportMapping> ImportExcel(db::Database& db, Messages& messages, int gridId)
{
    // Built before the file dialog, so a grid that is missing or badly configured throws before
    // the user picks a file.
    auto mapping = std::make_unique<ImportMapping>(db, gridId);
    const QString file
        = messages.chooseOpenFile(QString::fromUtf8(kImportOpenTitle), QDir::currentPath(), QString::fromUtf8(kImportOpenFilter));
    // Null when the user cancels the dialog or the workbook cannot be opened; an open failure is
    // reported first.
    if (file.isEmpty())
        return nullptr;
    try {
        mapping->openWorkbook(file);
    } catch (const ExchangeError& e) {
        messages.error(e.message());
        return nullptr;
    }
    return mapping;
}

} // namespace lumeno::exchange
