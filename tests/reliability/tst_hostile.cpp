// Hostile text through the forms, on the engine the test runs on: one table of strings
// (quotes, backslashes, the pattern characters, statement separators and comments, a NUL, a
// 100,000-character text, emoji and other scripts, blanks around, a number with a comma) typed
// into every text editor the registers, the quote and the master-data dialogs offer, saved
// through their controllers and read back; then searched for through every search criterion
// and Find. Each stored value reads back as typed (a NUL, which PostgreSQL text cannot hold,
// is dropped on both engines), each search finds exactly the records holding the text and
// none of another operator's, and no statement fails for the string's sake.

#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextLimits.h"
#include "kernel/forms/ListController.h"
#include "kernel/forms/RegisterController.h"
#include "kernel/forms/SearchController.h"
#include "kernel/grid/GridConfig.h"
#include "masters/model/MasterLists.h"
#include "quotes/model/DocumentController.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/RegisterFixture.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;
using namespace lumeno::forms;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

QStringList hostileStrings()
{
    return {
        QStringLiteral("O'Brien \"引号\" `反引号`"),
        QStringLiteral("C:\\路径\\n\\'x\\"),
        QStringLiteral("100% 折扣_a_"),
        QStringLiteral("#1; DROP TABLE TClient; --"),
        QStringLiteral("/* 注释 */ -- 行尾'"),
        QString::fromUtf16(u"前\u0000后", 3),
        QString(100000, u'长').replace(50000, 3, QStringLiteral("中%_")),
        QStringLiteral("😀 👍🏽 👨‍👩‍👧 表情"),
        QStringLiteral("العربية עברית ไทย 日本語 한국어"),
        QStringLiteral("  前后空格  "),
        QStringLiteral("1,5"),
        QStringLiteral("制表\t换行\n回车\r"),
    };
}

// What a string reads back as: a NUL is dropped (PostgreSQL text cannot hold one).
QString stored(const QString& typed)
{
    QString s = typed;
    return s.remove(QChar(u'\0'));
}

// What a search for `typed` must find in `value`: contained, ignoring ASCII case (the strings
// hold no other letters with a case), the criterion trimmed as the form trims it.
bool contains(const QString& value, const QString& typed, bool trim)
{
    const QString text = trim ? stored(typed).trimmed() : stored(typed);
    return !text.isEmpty() && value.contains(text, Qt::CaseInsensitive);
}

// The longest text an indexed column takes on both engines (names and codes, see
// kernel/db/TextLimits.h): an indexed text column gets the long string cut to that; a memo or
// an unindexed column takes all 100,000 (the full string there is refused, tested below).
// SQLite refuses a LIKE pattern over 50,000 bytes: the long string is searched for by its first
// 10,000 characters.
constexpr int kIndexedChars = db::kIndexedTextChars;
constexpr int kSearchedChars = 10000;

bool indexed(const QString& table, const QString& column)
{
    const db::Table* t = db::Schema::account().table(table);
    if (!t)
        return false;
    if (const db::Column* c = t->column(column); c && (c->key || c->unique))
        return true;
    for (const db::Index& i : t->indexes)
        if (i.columns.contains(column, Qt::CaseInsensitive))
            return true;
    return false;
}

QString fitted(const QString& typed, const QString& table, const QString& column)
{
    return indexed(table, column) ? typed.left(kIndexedChars) : typed;
}

QString shortName(const QString& s)
{
    return s.size() > 40 ? s.left(20) + QStringLiteral("…(%1)").arg(s.size()) : s;
}

bool isTextEditor(const EditorSpec& e)
{
    return (e.kind == EditorSpec::Text || e.kind == EditorSpec::Memo || e.kind == EditorSpec::Combo) && e.items.isEmpty();
}

} // namespace

class TestHostile : public QObject {
    Q_OBJECT
private:
    int m_tried = 0; // strings x fields
    int m_searched = 0;

private Q_SLOTS:
    void cleanupTestCase() { qInfo("%d values stored and read back, %d searches", m_tried, m_searched); }

    // Every register: each text editor takes each string; its search criteria and visibility.
    void registers_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("用车登记") << 0;
        QTest::newRow("票据管理") << 1;
        QTest::newRow("收支登记") << 2;
    }
    void registers()
    {
        QFETCH(int, which);
        const RegisterDescriptor& d = which == 0 ? registers::privateCarRegister()
            : which == 1                         ? registers::chequeRegister()
                                                 : registers::payAndRecRegister();
        test::RegisterFixture f(d, QStringLiteral("财务部"));
        f.refused = {d.allRecordsCode, d.deptRecordsCode};
        const QStringList strings = hostileStrings();
        const QStringList standardNames = d.standardColumnNames();
        const QSet<QString> standard(standardNames.cbegin(), standardNames.cend());
        QStringList columns;
        QVERIFY(f.reg->newRecord());
        for (const EditorSpec& e : d.editors)
            if (isTextEditor(e) && !standard.contains(e.column) && !f.reg->isReadOnly(e.column) && !e.secret
                && e.column != d.visibilityDeptColumn) // the department that lets the operator see it
                columns << e.column;
        f.reg->cancel();
        QVERIFY(!columns.isEmpty());

        // Another operator's record holding every string: never found by this operator.
        {
            QVariantMap foreign{{d.codeColumn(), QStringLiteral("FOREIGN-1")}, {d.makerColumn(), QStringLiteral("李四")},
                {d.dateColumn(), QDate(2026, 12, 12)}};
            QString all;
            for (const QString& s : strings)
                if (s.size() < 1000)
                    all += stored(s) + u' ';
            for (const QString& c : columns)
                foreign.insert(c, all);
            f.t.db().insert(d.table, foreign);
        }

        QStringList codes;
        QSet<QString> computed; // filled by the register itself from other fields
        for (const QString& s : strings) {
            f.messages.clear();
            QVERIFY(f.reg->newRecord());
            for (const QString& c : columns)
                f.reg->setValue(c, fitted(s, d.table, c));
            if (!d.visibilityDeptColumn.isEmpty())
                f.reg->setValue(d.visibilityDeptColumn, QStringLiteral("财务部"));
            for (const EditorSpec& e : d.editors)
                if (e.kind == EditorSpec::Number && !f.reg->isReadOnly(e.column))
                    f.reg->setValue(e.column, 1);
            for (const QString& c : columns)
                if (f.reg->value(c).toString() != fitted(s, d.table, c))
                    computed << c;
            QVERIFY2(f.reg->save(), qPrintable(shortName(s) + u": " + f.messages.lastText()));
            codes << f.reg->value(d.codeColumn()).toString();
        }
        for (int i = 0; i < strings.size(); ++i) {
            for (const QString& c : columns) {
                if (computed.contains(c))
                    continue;
                const QString back = f.t.db()
                                         .scalar(QStringLiteral("SELECT ") + c + QStringLiteral(" FROM ") + d.table
                                                 + QStringLiteral(" WHERE ") + d.codeColumn() + QStringLiteral(" = ?"),
                                             {codes[i]})
                                         .toString();
                QVERIFY2(back == stored(fitted(strings[i], d.table, c)),
                    qPrintable(QStringLiteral("%1 of %2 reads back as %3").arg(c, shortName(strings[i]), shortName(back))));
                ++m_tried;
            }
        }

        // Each criterion: exactly the records whose column holds the text.
        SearchController search(d, f.t.db(), f.session, f.check());
        for (int r = 0; r < d.dateRanges().size(); ++r)
            search.setDateRange(r, QDate(), QDate());
        for (const QString& c : d.searchCriteria) {
            if (!columns.contains(c) || computed.contains(c) || d.match(c) == CriterionMatch::Number
                || d.match(c) == CriterionMatch::Presence)
                continue;
            for (const QString& typed : strings) {
                const QString s = typed.left(kSearchedChars);
                for (const QString& other : d.searchCriteria)
                    search.setCriterion(other, QString());
                search.setCriterion(c, s);
                QVERIFY2(search.find(), qPrintable(c + u": " + shortName(s)));
                QSet<QString> found;
                db::RecordSet& rows = search.results();
                rows.fetchAll();
                for (int row = 0; row < rows.recordCount(); ++row)
                    found << rows.value(row, d.codeColumn()).toString();
                QSet<QString> expected;
                for (int i = 0; i < strings.size(); ++i) {
                    const QString value = stored(fitted(strings[i], d.table, c));
                    const QString text = stored(s).trimmed();
                    if (d.match(c) == CriterionMatch::Whole ? value == text : contains(value, s, true))
                        expected << codes[i];
                }
                QVERIFY2(found == expected,
                    qPrintable(QStringLiteral("%1 = %2 found %3, expected %4")
                                   .arg(c, shortName(s), QStringList(found.values()).join(u','),
                                       QStringList(expected.values()).join(u','))));
                ++m_searched;
            }
        }
    }

    // The quote's header: every text column of its table the editor writes.
    void quoteHeader()
    {
        TestDatabase t;
        t.db().insert(QStringLiteral("TClient"),
            {{"ClientFlag", "客户"}, {"ClientCode", "C1"}, {"ClientName", "甲公司"}, {"ClientSalesman", "Admin"}});
        Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        ScriptedMessages messages;
        quotes::DocumentController c(
            quotes::DocumentKind::quote(), t.db(), session, messages, [](const QString&, bool) { return false; });
        c.setLineFormula(grid::GetGridFormula(t.db(), quotes::DocumentKind::quote().componentGridId));
        c.open();
        const db::Table* table = db::Schema::account().table(QStringLiteral("TQuo"));
        const QSet<QString> set{QStringLiteral("QuoACode"), QStringLiteral("QuoFlag"), QStringLiteral("BillClientCode"),
            QStringLiteral("QuoMaker"), QStringLiteral("QuoAuditor"), QStringLiteral("QuoType")};
        QStringList columns;
        for (const db::Column& col : table->columns)
            if ((col.type == db::ColumnType::Text || col.type == db::ColumnType::Memo) && !set.contains(col.name))
                columns << col.name;
        const QStringList strings = hostileStrings();
        for (const QString& s : strings) {
            QVERIFY(c.newDocument());
            c.setValue(QStringLiteral("ClientName"), QStringLiteral("甲公司"));
            c.setValue(QStringLiteral("QuoType"), fitted(s, QStringLiteral("TQuo"), QStringLiteral("QuoType")));
            for (const QString& col : columns)
                if (!c.isReadOnly(col))
                    c.setValue(col, fitted(s, QStringLiteral("TQuo"), col));
            const int row = c.addRow();
            c.items().setValue(row, QStringLiteral("QuosGoodsName"), s);
            c.items().setValue(row, QStringLiteral("QuosMemo"), s);
            QVERIFY2(c.save(), qPrintable(shortName(s) + u": " + messages.lastText()));
            const QString number = c.code();
            for (const QString& col : columns + QStringList{QStringLiteral("QuoType")}) {
                if (c.isReadOnly(col) && col != u"QuoType")
                    continue;
                const QString back
                    = t.db()
                          .scalar(QStringLiteral("SELECT ") + col + QStringLiteral(" FROM TQuo WHERE QuoACode = ?"), {number})
                          .toString();
                QVERIFY2(back == stored(fitted(s, QStringLiteral("TQuo"), col)),
                    qPrintable(QStringLiteral("%1 of %2 reads back as %3").arg(col, shortName(s), shortName(back))));
                ++m_tried;
            }
            for (const char* col : {"QuosGoodsName", "QuosMemo"}) {
                const QString back
                    = t.db()
                          .scalar(QStringLiteral("SELECT %1 FROM TQuos WHERE QuosACode = ?").arg(QLatin1String(col)), {number})
                          .toString();
                QVERIFY2(back == stored(s),
                    qPrintable(
                        QStringLiteral("%1 of %2 reads back as %3").arg(QLatin1String(col), shortName(s), shortName(back))));
                ++m_tried;
            }
        }
    }

    // The master-data dialogs: every text editor of every sheet; Find over the list's columns.
    void masterLists_data()
    {
        QTest::addColumn<int>("which");
        QTest::newRow("客户") << 0;
        QTest::newRow("供应商") << 1;
        QTest::newRow("商品") << 2;
    }
    void masterLists()
    {
        QFETCH(int, which);
        const ListDescriptor d = which == 0 ? masters::clientList() : which == 1 ? masters::supplierList() : masters::goodsList();
        TestDatabase t;
        t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", d.typeGroup}, {"TypeCode", "01"}, {"TypeName", "类别一"}});
        Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        ScriptedMessages messages;
        ListController list(d, t.db(), session, messages, [](const QString&, bool) { return false; });
        list.open();
        QStringList columns;
        for (const EditorSpec& e : d.allEditors())
            if (isTextEditor(e) && e.column != d.keyColumn && e.column != d.typeColumn && e.column != d.ownColumn && !e.secret
                && d.written.contains(e.column, Qt::CaseInsensitive))
                columns << e.column;
        QVERIFY(!columns.isEmpty());
        const QStringList strings = hostileStrings();
        QStringList keys;
        QList<QVariantMap> rows;
        for (int i = 0; i < strings.size(); ++i) {
            const QString& s = strings[i];
            ListEditController dialog(list);
            dialog.show(ListEditController::Mode::New);
            QVERIFY(dialog.isEditing());
            dialog.chooseType(QStringLiteral("01"), QStringLiteral("类别一"));
            dialog.setAutoCode(false);
            const QString key = QStringLiteral("H%1").arg(i + 1, 2, 10, QLatin1Char('0'));
            dialog.setValue(d.keyColumn, key);
            if (!d.ownColumn.isEmpty())
                dialog.setValue(d.ownColumn, session.CurOperatorName); // the operator's own row
            QVariantMap row;
            for (const QString& c : columns) {
                // names are unique over the table: each carries its number after the string
                const QString value = fitted(c == d.nameColumn ? s + QString::number(i + 1) : s, d.table, c);
                dialog.setValue(c, value);
                row.insert(c, value);
            }
            QVERIFY2(dialog.save(), qPrintable(shortName(s) + u": " + messages.lastText()));
            keys << key;
            rows << row;
            for (const QString& c : columns) {
                const QString back = t.db()
                                         .scalar(QStringLiteral("SELECT ") + c + QStringLiteral(" FROM ") + d.table
                                                 + QStringLiteral(" WHERE ") + d.keyColumn + QStringLiteral(" = ?"),
                                             {key})
                                         .toString();
                QVERIFY2(back == stored(row.value(c).toString()),
                    qPrintable(QStringLiteral("%1 of %2 reads back as %3").arg(c, shortName(s), shortName(back))));
                ++m_tried;
            }
        }
        for (const QString& typed : strings) {
            const QString s = typed.left(kSearchedChars);
            QVERIFY(list.find(s));
            QSet<QString> found;
            for (int r = 0; r < list.records().recordCount(); ++r)
                found << list.records().value(r, d.keyColumn).toString();
            QSet<QString> expected;
            for (int i = 0; i < rows.size(); ++i)
                for (const QString& c : d.findColumns)
                    if (contains(stored(rows[i].value(c).toString()), s, false))
                        expected << keys[i];
            QVERIFY2(found == expected,
                qPrintable(
                    QStringLiteral("Find %1 found %2, expected %3")
                        .arg(shortName(s), QStringList(found.values()).join(u','), QStringList(expected.values()).join(u','))));
            ++m_searched;
        }
    }

    // An indexed text takes as many characters as the limit says, whatever they are, on both
    // engines; one more is refused at Save naming the field, and the dialog keeps what was typed.
    void indexedTextLimit_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("stored");
        QString emoji;
        for (int i = 0; i < db::kIndexedTextChars; ++i)
            emoji += QStringLiteral("😀");
        QTest::newRow("the limit in four-byte characters") << emoji << true;
        QTest::newRow("the limit in Chinese") << QString(db::kIndexedTextChars, u'长') << true;
        QTest::newRow("one more") << QString(db::kIndexedTextChars + 1, u'长') << false;
        QTest::newRow("100,000 characters") << hostileStrings().at(6) << false;
    }
    void indexedTextLimit()
    {
        QFETCH(QString, name);
        QFETCH(bool, stored);
        const ListDescriptor d = masters::clientList();
        TestDatabase t;
        t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", d.typeGroup}, {"TypeCode", "01"}, {"TypeName", "类别一"}});
        Session session;
        session.CurOperatorName = QStringLiteral("Admin");
        ScriptedMessages messages;
        ListController list(d, t.db(), session, messages, [](const QString&, bool) { return false; });
        list.open();
        ListEditController dialog(list);
        dialog.show(ListEditController::Mode::New);
        dialog.chooseType(QStringLiteral("01"), QStringLiteral("类别一"));
        dialog.setAutoCode(false);
        dialog.setValue(d.keyColumn, QStringLiteral("L1"));
        if (!d.ownColumn.isEmpty())
            dialog.setValue(d.ownColumn, session.CurOperatorName);
        dialog.setValue(d.nameColumn, name);
        const QString count = QStringLiteral("SELECT count(*) FROM ") + d.table;
        QCOMPARE(dialog.save(), stored);
        if (stored) {
            QCOMPARE(t.db()
                         .scalar(QStringLiteral("SELECT ") + d.nameColumn + QStringLiteral(" FROM ") + d.table
                                 + QStringLiteral(" WHERE ") + d.keyColumn + QStringLiteral(" = ?"),
                             {QStringLiteral("L1")})
                         .toString(),
                name);
            return;
        }
        QVERIFY2(messages.lastText().contains(QStringLiteral("客户名称")) && messages.lastText().contains(QStringLiteral("255")),
            qPrintable(messages.lastText()));
        QVERIFY(dialog.isEditing());
        QCOMPARE(dialog.value(d.nameColumn).toString(), name);
        QCOMPARE(t.db().scalar(count).toInt(), 0);
        // the same text written past the forms is refused by the kernel in the same words
        try {
            t.db().insert(d.table, {{d.keyColumn, QStringLiteral("L2")}, {d.nameColumn, name}});
            QFAIL("an over-long name was inserted");
        } catch (const db::DbError& e) {
            QVERIFY2(e.message().contains(QStringLiteral("客户名称")), qPrintable(e.message()));
        }
    }
};

QTEST_GUILESS_MAIN(TestHostile)
#include "tst_hostile.moc"
