#include "kernel/config/ConfigStore.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"

namespace lumeno::config {

using db::Database;
using db::DbError;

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

} // namespace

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
