#pragma once
// Document numbers from the rules of DicBill: prefixes, an optional date part and a serial
// that continues the highest one already used in the document table (across all dates); and
// goods codes: the type code followed by a serial of the configured length.

#include "kernel/numbering/TkxRecNo.h"

#include <QDate>
#include <QString>

#include "kernel/db/SqlDialect.h"

namespace lumeno::db {
class Database;
}

namespace lumeno::numbering {

// The next number of the first rule for the table `tableName` (BillTableName), for the bill
// date: the highest serial over every number of the table, plus one. A number whose tail is
// not a number counts as 0. Fills `rule` from DicBill and sets its bill date; a missing rule
// leaves its fields empty and gives "-" and the serial. Throws DbError when the rule names a
// table or field the account set does not have.
QString MakeBillNo(db::Database& db, TkxRecNo& rule, const QString& tableName, const QDate& billDate);
// The same for the rule numbered `billId`, over the numbers that contain the rule's second
// prefix (so that rules sharing a table, as quotes and contracts do, keep apart).
QString MakeBillNoByID(db::Database& db, TkxRecNo& rule, int billId, const QDate& billDate);
// Inside the transaction that stores a new number of `tableName`: waits until no other
// workstation is between drawing a number of that table and its commit, so that the number
// drawn again next is really free. Every workstation drawing the highest serial plus one at
// once would otherwise lose to each other round after round. SQLite transactions hold the
// write lock from their start, which serializes them already.
void lockNumbers(db::Database& db, const QString& tableName);

// The next goods code: `prefix` (the goods type code) and a serial of n digits, n being the
// setting "G01QP004" (5 when it is not above 0). It continues the code of the row with the
// highest GoodsID among those whose code is the prefix plus exactly n characters. Throws
// DbError for a table or field the account set does not have, or when that code's last n
// characters are not a number.
QString MakeGoodsCode(db::Database& db, const QString& prefix, const QString& tableName, const QString& codeField);

// The date part of a kind (0 none, 1 yyyy-mm-dd, 2 yyyymmdd, 3 yy-mm-dd, 4 yymmdd,
// 5 yyyy-mm, 6 yyyymm, 7 yy-mm, 8 yymm; any other kind none). Empty for an invalid date.
QString BillDatePart(int kind, const QDate& date);
// The serial of a stored number: the text after its last "-" (the whole number without one),
// blanks around it aside, when it is digits only and has at most 18 digits after its leading
// zeros; otherwise 0, with `ok` false. Signs, inner blanks and other digits than 0-9 make it
// not a serial.
qint64 BillSerial(const QString& number, bool* ok = nullptr);
// BillSerial of the column `field` written as an SQL expression of the engine: the draws order
// by it and the serial indexes are built on it, so both must take this one text.
QString serialExpression(db::Engine engine, const QString& field);
// The name of the serial index of a numbered column.
QString serialIndexName(const QString& table, const QString& field);
// Creates the serial index of `table`.`field` (names as the schema spells them) when the
// account set lacks it; true when it was created. A failure is logged, not thrown: draws stay
// right without it, only slower. Not inside a transaction (PostgreSQL would abort it).
bool ensureSerialIndex(db::Database& db, const QString& table, const QString& field);
// The serial indexes of every numbered column DicBill names (names the schema does not know
// are skipped); the names of those created. Run when an account set is opened for work.
QStringList ensureSerialIndexes(db::Database& db);
// A number of the rule with the serial highest + 1: prefix 1, "-" prefix 2 (prefix 2 alone
// when prefix 1 is empty), "-" date part when there is one, "-" serial padded with zeros to
// BillNumLenght digits (never cut). The separators are written even after an empty prefix.
QString ComposeBillNo(const TkxRecNo& rule, qint64 highest);

} // namespace lumeno::numbering
