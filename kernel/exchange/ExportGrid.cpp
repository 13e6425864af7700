/*
 * Turns a record set and a list of columns into an exported file in one of five formats, and
 * drives the save dialog that picks its name. ExportGrid checks that the rows are open, asks for a
 * file, takes the format from the chosen filter or else from the name's suffix, adds the
 * extension, and asks before replacing a different existing file. writeExport builds one
 * detail::ExportTable and hands it to writeWorkbook for Excel, or to writeTextFormat for the
 * others. Both write to a temporary file and replace the target only when the writer reports
 * success. A file that cannot be written raises ExchangeError, which ExportGrid shows as a
 * message.
 */
#include "kernel/exchange/ExportGrid.h"

#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/exchange/ExchangeError.h"
#include "kernel/exchange/ExportWriters.h"
#include "kernel/session/Messages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>

#include <cstdio>

namespace lumeno::exchange {

QString exportExtension(ExportFormat format)
{
    switch (format) {
    case ExportFormat::Excel:
        return QStringLiteral("xlsx");
    case ExportFormat::Csv:
        return QStringLiteral("csv");
    case ExportFormat::Html:
        return QStringLiteral("htm");
    case ExportFormat::Rtf:
        return QStringLiteral("rtf");
    case ExportFormat::Text:
        return QStringLiteral("txt");
    }
    // A value outside the listed formats falls back to the workbook extension.
    return QStringLiteral("xlsx");
}

ExportFormat exportFormatOfFilter(int filterIndex)
{
    // The index is cast straight to the enum, so a filter position maps to a format only while
    // both lists keep the same order; anything outside Excel..Text gives Excel.
    if (filterIndex >= int(ExportFormat::Excel) && filterIndex <= int(ExportFormat::Text))
        return ExportFormat(filterIndex);
    return ExportFormat::Excel;
}

QString withExportExtension(const QString& fileName, ExportFormat format)
{
    const QString ext = exportExtension(format);
    // Only the trailing characters are compared, ignoring case: with Csv, "Report.CSV" is kept as
    // it is, while "data" becomes "data.csv".
    if (fileName.right(ext.size()).compare(ext, Qt::CaseInsensitive) == 0)
        return fileName;
    return fileName + u'.' + ext;
}

ExportFormat exportFormatOfFile(const QString& fileName)
{
    // Any other suffix, or none at all, gives Excel.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == u"csv")
        return ExportFormat::Csv;
    if (suffix == u"htm" || suffix == u"html")
        return ExportFormat::Html;
    if (suffix == u"rtf")
        return ExportFormat::Rtf;
    if (suffix == u"txt")
        return ExportFormat::Text;
    return ExportFormat::Excel;
}

QList<ExportColumn> exportColumnsOfGrid(db::Database& db, int gridId)
{
    db::Query q(db,
        QStringLiteral("SELECT Caption, FieldName, DotSize, SumField, Width FROM DicGrids WHERE GridID = ? AND Show = ? "
                       "ORDER BY ShowID, GridsID"));
    // Only rows with Show = 1 are read, in ShowID order with GridsID as the tie-break.
    q.bind(gridId).bind(1).exec();
    QList<ExportColumn> columns;
    while (q.next()) {
        ExportColumn c;
        c.caption = q.value(0).toString();
        c.field = q.value(1).toString();
        // A negative decimal count is clamped to 0, and a null width becomes 80.
        c.decimals = qMax(0, q.value(2).toInt());
        c.sum = q.value(3).toInt() == 1;
        c.width = q.value(4).isNull() ? 80 : q.value(4).toInt();
        columns << c;
    }
    return columns;
}

QVariantMap gridRowScope(db::Database& db, int gridId, const QString& table)
{
    const db::Schema& schema = db.schema() ? *db.schema() : db::Schema::account();
    const db::Table* t = schema.table(table);
    // A table that is not described, or one without a ClientFlag column, gets no scope; grids 9
    // and 10 then fix the flag, and any other grid gets none.
    if (!t || !t->column(QStringLiteral("ClientFlag")))
        return {};
    if (gridId == 9)
        return {{QStringLiteral("ClientFlag"), QStringLiteral("客户")}};
    if (gridId == 10)
        return {{QStringLiteral("ClientFlag"), QStringLiteral("供应商")}};
    return {};
}

namespace {

bool writeTextFormat(detail::ExportTable& table, ExportFormat format, const QString& path)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ExchangeError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    bool done = false;
    switch (format) {
    case ExportFormat::Csv:
        done = detail::writeCsv(table, file);
        break;
    case ExportFormat::Html:
        done = detail::writeHtml(table, file);
        break;
    case ExportFormat::Rtf:
        done = detail::writeRtf(table, file);
        break;
    case ExportFormat::Text:
        done = detail::writeText(table, file);
        break;
    // Excel never reaches this path (writeExport sends it to writeWorkbook); here it would leave
    // done false and cancel.
    case ExportFormat::Excel:
        break;
    }
    if (!done) {
        // Cancelling discards the temporary file, so an existing target is left unchanged.
        file.cancelWriting();
        return false;
    }
    if (!file.commit())
        throw ExchangeError(QStringLiteral("无法写入文件 %1：%2").arg(path, file.errorString()));
    return true;
}

// The workbook library writes the file under the name it is given when it closes the
// workbook: a temporary name beside the target, renamed over it only when the workbook is
// complete. The temporary file is made like any new file of the user (the usual rights).
bool writeWorkbook(detail::ExportTable& table, const QString& path)
{
    const QFileInfo target(path);
    QString tempName;
    // Random base-36 names opened with NewOnly, so an existing file is never taken over; after
    // more than 20 failed tries the last error is reported.
    for (int attempt = 0; tempName.isEmpty(); ++attempt) {
        const QString candidate = target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".")
            + QString::number(QRandomGenerator::global()->generate(), 36) + QStringLiteral(".part");
        QFile probe(candidate);
        if (probe.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            tempName = candidate;
        else if (attempt > 20)
            throw ExchangeError(QStringLiteral("无法写入文件 %1：%2").arg(path, probe.errorString()));
    }
    bool done = false;
    try {
        done = detail::writeXlsx(table, tempName);
    } catch (...) {
        QFile::remove(tempName);
        throw;
    }
    if (!done) {
        QFile::remove(tempName);
        return false;
    }
    // The replacement keeps the permissions of the file it overwrites.
    if (target.exists())
        QFile::setPermissions(tempName, QFile::permissions(path));
    // If the rename fails, the temporary file is removed and the target stays as it was.
    if (std::rename(QFile::encodeName(tempName).constData(), QFile::encodeName(target.absoluteFilePath()).constData()) != 0) {
        QFile::remove(tempName);
        throw ExchangeError(QStringLiteral("无法写入文件 %1").arg(path));
    }
    return true;
}

} // namespace

bool writeExport(db::RecordSet& rows, const QList<ExportColumn>& columns, ExportFormat format, const QString& path,
    const ExportOptions& options)
{
    // Without a title, the file name minus its last suffix is used: "q1.sales.xlsx" gives
    // "q1.sales".
    const QString title = options.title.isEmpty() ? QFileInfo(path).completeBaseName() : options.title;
    detail::ExportTable table(rows, columns, options, title);
    if (format == ExportFormat::Excel)
        return writeWorkbook(table, path);
    return writeTextFormat(table, format, path);
}

QString ExportGrid(Messages& messages, db::RecordSet& rows, const QList<ExportColumn>& columns, const QString& defaultFileName,
    const ExportOptions& options)
{
    if (!rows.isOpen()) {
        messages.error(QString::fromUtf8(kNothingToExport));
        return {};
    }
    QString selected;
    const QString filters = QString::fromUtf8(kExportFilter);
    const QString chosen = messages.chooseSaveFile(
        QString::fromUtf8(kExportDialogTitle), QDir::current().filePath(defaultFileName), filters, &selected);
    if (chosen.isEmpty())
        return {};
    // The chosen filter decides the format; without one (a dialog that does not tell), the name.
    const int filterIndex = int(filters.split(QStringLiteral(";;")).indexOf(selected));
    const ExportFormat format = filterIndex >= 0 ? exportFormatOfFilter(filterIndex + 1) : exportFormatOfFile(chosen);
    const QString path = withExportExtension(chosen, format);
    // The dialog asked about replacing the name it returned; a name that got its extension
    // here may be another, existing file.
    if (path != chosen && QFileInfo::exists(path)
        && !messages.question(QStringLiteral("文件“%1”已经存在，要替换它吗？").arg(QDir::toNativeSeparators(path))))
        return {};
    try {
        // A writer that returns false yields an empty path and no message; only an ExchangeError
        // is shown to the user.
        if (!writeExport(rows, columns, format, path, options))
            return {};
    } catch (const ExchangeError& e) {
        messages.error(e.message());
        return {};
    }
    return path;
}

} // namespace lumeno::exchange
