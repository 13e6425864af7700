// Searches served by the text index: the same rows as the plain LIKE for texts that trip up
// either side (LIKE's escapes, the index's query language, case beyond ASCII, short texts,
// characters outside the basic plane), an index that follows every insert, update and delete,
// an account set of an earlier version upgraded in place, the rebuild of the repair command,
// and texts too long for the engines refused in words.

#include "kernel/db/AccountSet.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/Schema.h"
#include "kernel/db/TextSearch.h"
#include "maintenance/model/Maintenance.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

#include <memory>

using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

const QStringList kGoodsColumns = {QStringLiteral("GoodsName"), QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel")};

QSet<QString> codes(Database& db, const QString& table, const QString& key, const QString& where, const QVariantList& values)
{
    Query q(db, QStringLiteral("SELECT ") + key + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE ") + where);
    q.bindAll(values).exec();
    QSet<QString> found;
    while (q.next())
        found << q.value(0).toString();
    return found;
}

// The rows the plain statement finds: any of the columns LIKE '%text%'.
QSet<QString> plain(Database& db, const QString& table, const QString& key, const QStringList& columns, const QString& text)
{
    QStringList any;
    QVariantList values;
    for (const QString& c : columns) {
        any << db.dialect().likeCondition(table + u'.' + c);
        values << SqlDialect::containsPattern(text);
    }
    return codes(db, table, key, any.join(QStringLiteral(" OR ")), values);
}

QSet<QString> indexed(Database& db, const QString& table, const QString& key, const QStringList& columns, const QString& text)
{
    const TextCondition c = TextSearch::contains(db, table, QString(), columns, text);
    return codes(db, table, key, c.sql, c.values);
}

// SQLite: the index agrees with its table row for row (nothing missing, nothing stale).
void verifyIndexInStep(Database& db, const QString& table)
{
    if (db.engine() != Engine::SQLite)
        return;
    const QString fts = TextSearch::indexTable(table);
    QSqlQuery q(db.connection());
    QVERIFY2(q.exec(QStringLiteral("INSERT INTO ") + fts + u'(' + fts + QStringLiteral(", rank) VALUES ('integrity-check', 1)")),
        qPrintable(table + u": " + q.lastError().text()));
}

int totalChanges(Database& db)
{
    return db.scalar(QStringLiteral("SELECT total_changes()")).toInt();
}

void addGoods(Database& db, const QString& code, const QString& name, const QString& spec, const QVariant& model)
{
    db.insert(QStringLiteral("TGoods"), {{"GoodsCode", code}, {"GoodsName", name}, {"GoodsSpec", spec}, {"GoodsModel", model}});
}

} // namespace

class TestTextSearch : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_goods;

private Q_SLOTS:
    void cleanupTestCase() { m_goods.reset(); }

    void findsWhatLikeFinds_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found"); // by a search over the three goods columns, on either engine
        QTest::newRow("ASCII case") << "STEEL" << true;
        QTest::newRow("percent") << "50%" << true;
        QTest::newRow("percent, short") << "0%" << true;
        QTest::newRow("underscore") << "l_b" << true;
        QTest::newRow("underscore alone") << "_" << true;
        QTest::newRow("backslash") << "m\\2" << true;
        QTest::newRow("backslash alone") << "\\" << true;
        QTest::newRow("single quote") << "O'Brien" << true;
        QTest::newRow("double quotes") << "\"quoted\"" << true;
        QTest::newRow("Chinese, two") << "钢材" << true;
        QTest::newRow("Chinese, three") << "不锈钢" << true;
        QTest::newRow("outside the basic plane, two") << "𠀀𠀁" << true;
        QTest::newRow("outside the basic plane, three") << "格𠀀𠀁" << true;
        QTest::newRow("upper umlaut") << "Ä-K" << true;
        QTest::newRow("lower umlaut") << "ä-k" << true;
        QTest::newRow("umlaut word") << "Äpfel" << true;
        QTest::newRow("umlaut word, lower") << "äpfel" << true;
        QTest::newRow("without umlaut") << "pfel" << true;
        QTest::newRow("two letters") << "ab" << true;
        QTest::newRow("one letter") << "z" << true;
        QTest::newRow("across two columns") << "xyzdef" << false;
        QTest::newRow("query words") << "a OR b" << false;
        QTest::newRow("query operators") << "NEAR(x y) *" << false;
        QTest::newRow("column filter") << "{GoodsSpec} : abc" << false;
        QTest::newRow("end of one column") << "xyz" << true;
        QTest::newRow("start of the other") << "def" << true;
    }
    void findsWhatLikeFinds()
    {
        QFETCH(QString, text);
        QFETCH(bool, found);
        if (!m_goods) { // one account set for the whole table of cases
            m_goods = std::make_unique<TestDatabase>(TestDatabase::Content::Schema);
            Database& db = m_goods->db();
            addGoods(
                db, QStringLiteral("G1"), QStringLiteral("Steel 50% off"), QStringLiteral("Ä-Klasse"), QStringLiteral("M_1"));
            addGoods(db, QStringLiteral("G2"), QStringLiteral("steel 500"), QStringLiteral("ä-klasse"), QStringLiteral("m\\2"));
            addGoods(
                db, QStringLiteral("G3"), QStringLiteral("STEEL_BAR"), QStringLiteral("O'Brien \"quoted\""), QStringLiteral("X"));
            addGoods(db, QStringLiteral("G4"), QStringLiteral("不锈钢材料"), QStringLiteral("规格𠀀𠀁"), QStringLiteral("型号"));
            addGoods(db, QStringLiteral("G5"), QStringLiteral("abcxyz"), QStringLiteral("defuvw"), QVariant());
            addGoods(
                db, QStringLiteral("G6"), QStringLiteral("Äpfel und Birnen"), QStringLiteral("ÄPFEL"), QStringLiteral("apfel"));
            addGoods(db, QStringLiteral("G7"), QStringLiteral("Zange"), QString(), QStringLiteral("äpfel"));
        }
        Database& db = m_goods->db();
        const QString table = QStringLiteral("TGoods");
        const QString key = QStringLiteral("GoodsCode");
        const QSet<QString> expectedAny = plain(db, table, key, kGoodsColumns, text);
        QCOMPARE(indexed(db, table, key, kGoodsColumns, text), expectedAny);
        QCOMPARE(!expectedAny.isEmpty(), found);
        for (const QString& column : kGoodsColumns)
            QCOMPARE(indexed(db, table, key, {column}, text), plain(db, table, key, {column}, text));
        // the index is what answers, not the LIKE alone, wherever it can
        const TextCondition c = TextSearch::contains(db, table, QString(), kGoodsColumns, text);
        QCOMPARE(c.sql.contains(QStringLiteral(" MATCH ?")), db.engine() == Engine::SQLite && text.toUcs4().size() >= 3);
    }

    // Every change of a searched column reaches the index, on a table keyed by its identity and
    // on one keyed by a text code.
    void indexFollowsInsertUpdateDelete()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        auto goods = [&db](const QString& text) {
            return indexed(db, QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), kGoodsColumns, text);
        };
        auto partners = [&db](const QString& text) {
            return indexed(db, QStringLiteral("TClient"), QStringLiteral("ClientCode"), {QStringLiteral("ClientName")}, text);
        };
        using Codes = QSet<QString>;

        addGoods(db, QStringLiteral("G1"), QStringLiteral("Schraube M8"), QStringLiteral("verzinkt"), QStringLiteral("DIN 933"));
        addGoods(db, QStringLiteral("G2"), QStringLiteral("螺母"), QStringLiteral("镀锌 M8"), QVariant());
        db.insert(QStringLiteral("TClient"), {{"ClientCode", "C1"}, {"ClientName", "华东机械有限公司"}});
        db.insert(QStringLiteral("TClient"), {{"ClientCode", "C2"}, {"ClientName", "华南机械厂"}});
        QCOMPARE(goods(QStringLiteral(" M8")), (Codes{QStringLiteral("G1"), QStringLiteral("G2")}));
        QCOMPARE(partners(QStringLiteral("机械有")), Codes{QStringLiteral("C1")});
        verifyIndexInStep(db, QStringLiteral("TGoods"));
        verifyIndexInStep(db, QStringLiteral("TClient"));

        db.exec(QStringLiteral("UPDATE TGoods SET GoodsSpec = ? WHERE GoodsCode = ?"),
            {QStringLiteral("镀镍"), QStringLiteral("G2")});
        db.exec(QStringLiteral("UPDATE TGoods SET GoodsModel = ? WHERE GoodsCode = ?"),
            {QStringLiteral("DIN 934"), QStringLiteral("G2")});
        db.exec(QStringLiteral("UPDATE TClient SET ClientName = ?, ClientCode = ? WHERE ClientCode = ?"),
            {QStringLiteral("华南机械有限公司"), QStringLiteral("C3"), QStringLiteral("C2")});
        QCOMPARE(goods(QStringLiteral(" M8")), Codes{QStringLiteral("G1")});
        QCOMPARE(goods(QStringLiteral("DIN 93")), (Codes{QStringLiteral("G1"), QStringLiteral("G2")}));
        QCOMPARE(partners(QStringLiteral("机械有")), (Codes{QStringLiteral("C1"), QStringLiteral("C3")}));
        QCOMPARE(partners(QStringLiteral("机械厂")), Codes());
        verifyIndexInStep(db, QStringLiteral("TGoods"));
        verifyIndexInStep(db, QStringLiteral("TClient"));

        db.exec(QStringLiteral("DELETE FROM TGoods WHERE GoodsCode = ?"), {QStringLiteral("G1")});
        db.exec(QStringLiteral("DELETE FROM TClient WHERE ClientCode = ?"), {QStringLiteral("C1")});
        QCOMPARE(goods(QStringLiteral("DIN 93")), Codes{QStringLiteral("G2")});
        QCOMPARE(partners(QStringLiteral("机械有")), Codes{QStringLiteral("C3")});
        verifyIndexInStep(db, QStringLiteral("TGoods"));
        verifyIndexInStep(db, QStringLiteral("TClient"));
        // a new row after the delete: a fresh identity, indexed as it arrives
        addGoods(db, QStringLiteral("G9"), QStringLiteral("Schraube M10"), QString(), QVariant());
        QCOMPARE(goods(QStringLiteral("Schraube")), Codes{QStringLiteral("G9")});
        verifyIndexInStep(db, QStringLiteral("TGoods"));
    }

    // An account set made before the indexes (or before a column was flagged) gets them at the
    // next login, built from the rows it holds; one that has them is not touched again.
    void olderAccountSetIsUpgraded()
    {
        TestDatabase t;
        Database& db = t.db();
        addGoods(db, QStringLiteral("G1"), QStringLiteral("Kugellager 6204"), QStringLiteral("2RS"), QVariant());
        addGoods(db, QStringLiteral("G2"), QStringLiteral("轴承 6204"), QString(), QStringLiteral("ZZ"));
        db.insert(QStringLiteral("TClient"), {{"ClientCode", "C1"}, {"ClientName", "Lager GmbH"}});
        if (db.engine() == Engine::SQLite) {
            TextSearch::dropIndex(db, QStringLiteral("TClient"));
            // made when only the name was searched
            TextSearch::dropIndex(db, QStringLiteral("TGoods"));
            db.exec(QStringLiteral("CREATE VIRTUAL TABLE fts_TGoods USING fts5(GoodsName, content='TGoods', "
                                   "content_rowid='GoodsID', tokenize='trigram')"));
            db.exec(QStringLiteral("INSERT INTO fts_TGoods(fts_TGoods) VALUES ('rebuild')"));
            QVERIFY(!db.tableNames().contains(QStringLiteral("fts_TClient")));
        } else {
            db.exec(QStringLiteral("DROP EXTENSION pg_trgm CASCADE"));
            QVERIFY(!TextSearch::available(db));
        }
        QCOMPARE(AccountSet::check(db, Schema::account()), QStringList()); // the indexes are not the description's tables

        // searches without the index find the same rows meanwhile
        QCOMPARE(indexed(db, QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), kGoodsColumns, QStringLiteral("6204")),
            (QSet<QString>{QStringLiteral("G1"), QStringLiteral("G2")}));

        auto reopened = t.openAnother();
        QCOMPARE(TextSearch::install(*reopened), TextSearch::State::Indexed);
        QVERIFY(TextSearch::available(*reopened));
        if (db.engine() == Engine::SQLite) {
            QVERIFY(reopened->tableNames().contains(QStringLiteral("fts_TClient")));
        } else {
            const QStringList indexes = reopened->indexNames();
            for (const char* name : {"tx_tgoods_goodsname", "tx_tgoods_goodsspec", "tx_tclient_clientname", "tx_tquo_quotitle"})
                QVERIFY2(indexes.contains(QLatin1String(name), Qt::CaseInsensitive), name);
        }
        verifyIndexInStep(*reopened, QStringLiteral("TGoods"));
        verifyIndexInStep(*reopened, QStringLiteral("TClient"));
        QCOMPARE(indexed(*reopened, QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), {QStringLiteral("GoodsSpec")},
                     QStringLiteral("2RS")),
            QSet<QString>{QStringLiteral("G1")});
        QCOMPARE(indexed(*reopened, QStringLiteral("TClient"), QStringLiteral("ClientCode"), {QStringLiteral("ClientName")},
                     QStringLiteral("ager")),
            QSet<QString>{QStringLiteral("C1")});

        // a second run finds everything in place and writes nothing
        const QStringList indexesBefore = reopened->indexNames();
        const int changes = reopened->engine() == Engine::SQLite ? totalChanges(*reopened) : 0;
        QCOMPARE(TextSearch::install(*reopened), TextSearch::State::Indexed);
        QCOMPARE(reopened->indexNames(), indexesBefore);
        if (reopened->engine() == Engine::SQLite)
            QCOMPARE(totalChanges(*reopened), changes);
    }

    // "压缩和修复数据库" fills the indexes again: a damaged one is mended, and rows that
    // VACUUM renumbered (a table keyed by a text code) are found where they now are.
    void repairRebuildsTheIndex()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        for (int i = 0; i < 60; ++i)
            db.insert(QStringLiteral("TClient"),
                {{"ClientCode", QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))},
                    {"ClientName", QStringLiteral("往来单位%1号").arg(i)}});
        db.exec(QStringLiteral("DELETE FROM TClient WHERE ClientCode < ?"), {QStringLiteral("C040")});
        addGoods(db, QStringLiteral("G1"), QStringLiteral("Hydraulikpumpe"), QString(), QVariant());
        if (db.engine() == Engine::SQLite)
            db.exec(QStringLiteral("INSERT INTO fts_TGoods(fts_TGoods) VALUES ('delete-all')")); // damaged
        const lumeno::maintenance::Outcome outcome = lumeno::maintenance::compact(db);
        QVERIFY2(outcome.ok, qPrintable(outcome.message));
        verifyIndexInStep(db, QStringLiteral("TClient"));
        verifyIndexInStep(db, QStringLiteral("TGoods"));
        QCOMPARE(indexed(db, QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), kGoodsColumns, QStringLiteral("pumpe")),
            QSet<QString>{QStringLiteral("G1")});
        for (int i = 40; i < 60; ++i) {
            const QString name = QStringLiteral("单位%1号").arg(i);
            QCOMPARE(indexed(db, QStringLiteral("TClient"), QStringLiteral("ClientCode"), {QStringLiteral("ClientName")}, name),
                QSet<QString>{QStringLiteral("C%1").arg(i, 3, 10, QLatin1Char('0'))});
        }
    }

    // A NUL typed into a criterion is no part of any stored text: it is dropped, not read as the
    // end of the text (which made "前<NUL>后" find everything holding 前).
    void typedNulIsDropped()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        addGoods(db, QStringLiteral("G1"), QStringLiteral("前后左右"), QString(), QVariant());
        addGoods(db, QStringLiteral("G2"), QStringLiteral("前夕"), QString(), QVariant());
        for (const QString& typed : {QString::fromUtf16(u"前\u0000后", 3), QString::fromUtf16(u"前\u0000后左", 4)})
            QCOMPARE(indexed(db, QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), kGoodsColumns, typed),
                QSet<QString>{QStringLiteral("G1")});
    }

    // A statement that stops after a page of rows in an indexed order leaves the text index aside
    // for a text most rows hold (the walk finds its page at once, the index would name them all)
    // and keeps it for a rare one; either way it finds what the plain statement finds.
    void firstPageWalksForCommonTexts()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        const int rows = TextSearch::kCommonFloor + 500;
        {
            Transaction tx(db);
            for (int i = 1; i <= rows; ++i)
                addGoods(db, QStringLiteral("G%1").arg(i),
                    i % 500 == 0 ? QStringLiteral("铸铁阀门") : QStringLiteral("不锈钢阀门"), QString(), QVariant());
            tx.commit();
        }
        const QString table = QStringLiteral("TGoods");
        const QString key = QStringLiteral("GoodsCode");
        struct Expect {
            QString text;
            bool walked;
        };
        for (const Expect& e : {Expect{QStringLiteral("不锈钢"), true}, Expect{QStringLiteral("钢阀门"), true},
                 Expect{QStringLiteral("铸铁阀"), false}, Expect{QStringLiteral("无此物"), false}}) {
            const TextCondition page
                = TextSearch::contains(db, table, QString(), kGoodsColumns, e.text, TextSearch::Reading::FirstPage);
            const TextCondition all = TextSearch::contains(db, table, QString(), kGoodsColumns, e.text);
            const bool sqlite = db.engine() == Engine::SQLite;
            QCOMPARE(page.sql.contains(QStringLiteral(" MATCH ?")), sqlite && !e.walked);
            QCOMPARE(page.common, sqlite && e.walked);
            QVERIFY(!all.common);
            QCOMPARE(all.sql.contains(QStringLiteral(" MATCH ?")), sqlite);
            const QSet<QString> expected = plain(db, table, key, kGoodsColumns, e.text);
            QCOMPARE(codes(db, table, key, page.sql, page.values), expected);
            QCOMPARE(codes(db, table, key, all.sql, all.values), expected);
        }
    }

    // Up to the limit every text is searched on both engines; beyond it the user is told in
    // words before any statement runs.
    void tooLongTextIsRefusedInWords()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        Database& db = t.db();
        addGoods(db, QStringLiteral("G1"), QStringLiteral("x"), QString(), QVariant());
        for (const QString& longest : {QString(TextSearch::kMaxLength, u'%'), QString(TextSearch::kMaxLength, u'钢'),
                 QString(TextSearch::kMaxLength / 2, u'x').repeated(2)}) {
            const TextCondition c
                = TextSearch::contains(db, QStringLiteral("TGoods"), QStringLiteral("g"), kGoodsColumns, longest);
            QVERIFY(c.sql.contains(QStringLiteral("g.GoodsName")));
            QCOMPARE(codes(db, QStringLiteral("TGoods g"), QStringLiteral("GoodsCode"), c.sql, c.values), QSet<QString>());
        }
        try {
            TextSearch::contains(
                db, QStringLiteral("TGoods"), QString(), QStringLiteral("GoodsName"), QString(TextSearch::kMaxLength + 1, u'x'));
            QFAIL("a text over the limit was searched for");
        } catch (const DbError& e) {
            QCOMPARE(e.message(), QString::fromUtf8(TextSearch::kTooLong));
        }
        // names that do not belong to the description never reach a statement
        QVERIFY_THROWS_EXCEPTION(DbError,
            TextSearch::contains(
                db, QStringLiteral("TGoods; --"), QString(), QStringLiteral("GoodsName"), QStringLiteral("abc")));
        QVERIFY_THROWS_EXCEPTION(DbError,
            TextSearch::contains(db, QStringLiteral("TGoods"), QString(), QStringLiteral("GoodsName)"), QStringLiteral("abc")));
        QVERIFY_THROWS_EXCEPTION(DbError,
            TextSearch::contains(
                db, QStringLiteral("TGoods"), QStringLiteral("g x"), QStringLiteral("GoodsName"), QStringLiteral("abc")));
    }
};

QTEST_GUILESS_MAIN(TestTextSearch)
#include "tst_textsearch.moc"
