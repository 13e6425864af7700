/*
 * Reads and writes single SysConfig columns by setting code, and writes a batch of settings
 * together. read and write build a statement that names one column; that column always comes from
 * fixed strings in this file, while the code and the value are bound. A single write turns a
 * DbError or a zero row count into false. SaveConfig runs all writes in one transaction and throws
 * on the first failure, before commit is reached.
 */
#include "kernel/config/ConfigStore.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"

namespace lumeno::config {

using db::Database;
using db::DbError;
using db::Transaction;

namespace {

QVariant read(Database& db, const char* column, const QString& code)
{
    return db.scalar(
        QStringLiteral("SELECT ") + QLatin1String(column) + QStringLiteral(" FROM SysConfig WHERE ConfigCode = ?"), {code});
}

bool write(Database& db, const char* column, const QString& code, const QVariant& value)
{
    try {
        return db.exec(
                   QStringLiteral("UPDATE SysConfig SET ") + QLatin1String(column) + QStringLiteral(" = ? WHERE ConfigCode = ?"),
                   {value, code})
            > 0;
    } catch (const DbError&) {
        return false; // designed: the error is swallowed and reported only by the result
    }
}

const char* columnName(ConfigWrite::Column column)
{
    switch (column) {
    case ConfigWrite::Column::Int:
        return "ConfigInt";
    case ConfigWrite::Column::Value:
        return "ConfigValue";
    case ConfigWrite::Column::Text:
        break;
    }
    // Text is also the fallback for any value outside the enum.
    return "ConfigText";
}

} // namespace

void SaveConfig(Database& db, const QList<ConfigWrite>& writes)
{
    Transaction tx(db);
    for (const ConfigWrite& w : writes) {
        QVariant value = w.value;
        // A null text is written as an empty one, as SetConfigText does.
        if (w.column == ConfigWrite::Column::Text && value.toString().isNull())
            value = QStringLiteral("");
        // columnName yields only fixed column names, so no setting's data ever becomes SQL text.
        const QString sql = QStringLiteral("UPDATE SysConfig SET ") + QLatin1String(columnName(w.column))
            + QStringLiteral(" = ? WHERE ConfigCode = ?");
        int touched = 0;
        try {
            touched = db.exec(sql, {value, w.code});
        } catch (const DbError& e) {
            // The message is rewritten to name the setting, and the failing statement is kept.
            throw DbError(QStringLiteral("设置 %1 未能写入：%2").arg(w.code, e.message()), e.statement());
        }
        // A zero count throws as well, so one missing code stops the whole batch before commit.
        if (touched == 0)
            throw DbError(QStringLiteral("设置 %1 在当前帐套中不存在").arg(w.code));
    }
    tx.commit();
}

QString GetConfigText(Database& db, const QString& code)
{
    const QVariant v = read(db, "ConfigText", code);
    return v.isNull() ? QString() : v.toString();
}

int GetConfigInt(Database& db, const QString& code)
{
    const QVariant v = read(db, "ConfigInt", code);
    return v.isNull() ? 0 : v.toInt();
}

bool GetConfigValue(Database& db, const QString& code)
{
    const QVariant v = read(db, "ConfigValue", code);
    return v.isNull() ? false : v.toBool();
}

bool SetConfigText(Database& db, const QString& code, const QString& text)
{
    // A null QString would be written as NULL; the designed statement writes the text as given.
    return write(db, "ConfigText", code, text.isNull() ? QStringLiteral("") : text);
}

bool SetConfigInt(Database& db, const QString& code, int value)
{
    return write(db, "ConfigInt", code, value);
}

bool SetConfigValue(Database& db, const QString& code, bool checked)
{
    // Bound as a boolean: the dialect writes what the engine stores (0/1 or true/false).
    return write(db, "ConfigValue", code, checked);
}

} // namespace lumeno::config
