// Record sets on the engine the test runs on: packets as a grid scrolls, the change log and
// its apply (all or nothing, refusals keep the changes), conflicts with another workstation,
// local filter, locate and sort, and the model face grids use.

#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QPersistentModelIndex>
#include <QSignalSpy>
#include <QTest>

#include <functional>
#include <memory>

using namespace lumeno::db;
using lumeno::test::TestDatabase;

namespace {

void fillCars(Database& db, int count)
{
    Transaction tx(db);
    for (int i = 1; i <= count; ++i)
        db.insert(QStringLiteral("TPrivateCar"),
            {{"PCarCode", QStringLiteral("YC%1").arg(i, 4, 10, QChar(u'0'))}, {"PCarDate", QDate(2026, 1, 1).addDays(i)},
                {"PCarMaker", i % 2 ? "张三" : "李四"}, {"PCarDestination", QStringLiteral("dest%1").arg(i)}});
    tx.commit();
}

int count(Database& db, const QString& where = {}, const QVariantList& values = {})
{
    return db
        .scalar(QStringLiteral("SELECT count(*) FROM TPrivateCar")
                + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where),
            values)
        .toInt();
}

const QString kCars = QStringLiteral("SELECT * FROM TPrivateCar ORDER BY PCarID");

} // namespace

class TestRecordSet : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fetchesInPackets()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 100);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setPacketRecords(30);
        rs.open();
        QCOMPARE(rs.recordCount(), 30);
        QVERIFY(rs.canFetchMore({}));
        QCOMPARE(rs.fieldName(rs.fieldIndex(QStringLiteral("pcarcode"))), QStringLiteral("PCarCode"));
        QCOMPARE(rs.value(0, QStringLiteral("PCarDate")).toDate(), QDate(2026, 1, 2));
        QSignalSpy inserted(&rs, &QAbstractItemModel::rowsInserted);
        rs.fetchMore({});
        QCOMPARE(rs.recordCount(), 60);
        QCOMPARE(inserted.count(), 1);
        rs.fetchAll();
        QCOMPARE(rs.recordCount(), 100);
        QVERIFY(rs.isFullyFetched());
        QVERIFY(!rs.fetchPacket());
        QCOMPARE(rs.value(99, QStringLiteral("PCarCode")).toString(), QStringLiteral("YC0100"));

        RecordSet all(t.db());
        all.setQuery(QStringLiteral("SELECT PCarCode FROM TPrivateCar WHERE PCarMaker = ?"), {QStringLiteral("张三")});
        all.setPacketRecords(0);
        all.open();
        QCOMPARE(all.recordCount(), 50);
        QVERIFY(all.isFullyFetched());
    }

    void editInsertDeleteThenApply()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 5);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.open();
        rs.setValue(0, QStringLiteral("PCarDestination"), QStringLiteral("机场"));
        const int added = rs.appendRecord({{"PCarCode", "YC9000"}, {"PCarDate", QDate(2026, 6, 1)}});
        rs.deleteRecord(1);
        QCOMPARE(rs.rowState(0), RecordSet::RowState::Modified);
        QCOMPARE(rs.rowState(added - 1), RecordSet::RowState::Inserted);
        QCOMPARE(rs.pendingChangeCount(), 3);
        QCOMPARE(count(t.db()), 5); // nothing written before apply

        rs.applyUpdates();
        QVERIFY(!rs.hasPendingChanges());
        QCOMPARE(count(t.db()), 5);
        QCOMPARE(count(t.db(), QStringLiteral("PCarDestination = ?"), {QStringLiteral("机场")}), 1);
        QCOMPARE(count(t.db(), QStringLiteral("PCarCode = ?"), {QStringLiteral("YC0002")}), 0);
        const int row = rs.locate(QStringLiteral("PCarCode"), QStringLiteral("YC9000"));
        QVERIFY(row >= 0);
        const QVariant newId = rs.value(row, QStringLiteral("PCarID"));
        QVERIFY(!newId.isNull());
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT PCarDate FROM TPrivateCar WHERE PCarID = ?"), {newId}).toDate(),
            QDate(2026, 6, 1));

        // The new row is now stored: editing it updates by its identity.
        rs.setValue(row, QStringLiteral("PCarPlate"), QStringLiteral("沪A12345"));
        rs.applyUpdates();
        QCOMPARE(count(t.db(), QStringLiteral("PCarPlate = ?"), {QStringLiteral("沪A12345")}), 1);
    }

    // Rows inserted together hold afterwards exactly what a fresh read of the table gives
    // (identities, defaults, numbers and texts as the engine stored them), so that editing them
    // again is not taken for another workstation's change.
    void insertedRowsHoldWhatTheTableMade()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.open();
        for (int i = 0; i < 3; ++i)
            rs.appendRecord({{"PCarCode", QStringLiteral("YC%1").arg(i)}, {"PCarDate", QDate(2026, 6, 1 + i)},
                {"PCarDestination", QStringLiteral("机场")},
                // a number typed into a text column, a figure finer than the column keeps
                {"PCarPlate", i == 1 ? QVariant(12345) : QVariant(QStringLiteral("沪A%1").arg(i))},
                {"PCarFuelCosts", 1.0 / 3.0 + i}});
        rs.applyUpdates();
        RecordSet fresh(t.db());
        fresh.setQuery(kCars);
        fresh.open();
        fresh.fetchAll();
        QCOMPARE(fresh.recordCount(), 3);
        for (int row = 0; row < 3; ++row) {
            QVERIFY(!rs.value(row, QStringLiteral("PCarID")).isNull());
            for (const QString& field : rs.fieldNames())
                QVERIFY2(rs.value(row, field) == fresh.value(row, field),
                    qPrintable(QStringLiteral("row %1 %2: %3 held, %4 stored")
                                   .arg(row)
                                   .arg(field, rs.value(row, field).toString(), fresh.value(row, field).toString())));
        }
        QCOMPARE(rs.value(0, QStringLiteral("PCarBeginMileage")).toDouble(), 0.0); // the default
        for (int row = 0; row < 3; ++row)
            rs.setValue(row, QStringLiteral("PCarStroke"), QStringLiteral("往返"));
        rs.applyUpdates();
        QCOMPARE(count(t.db(), QStringLiteral("PCarStroke = ?"), {QStringLiteral("往返")}), 3);
    }

    // A first packet read apart, then the rest from the whole statement: the same rows in the
    // same order as one read, packet by packet; a row another workstation adds or deletes in
    // between neither shows twice nor takes another's place.
    void firstPacketApartReadsEveryRowOnce()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 45);
        const QString newestFirst = QStringLiteral("SELECT * FROM TPrivateCar WHERE PCarDestination LIKE ? "
                                                   "ORDER BY PCarDate DESC, PCarID DESC");
        auto codesOf = [](RecordSet& rs) {
            QStringList codes;
            for (int row = 0; row < rs.recordCount(); ++row)
                codes << rs.value(row, QStringLiteral("PCarCode")).toString();
            return codes;
        };
        auto opened = [&](bool apart) {
            auto rs = std::make_unique<RecordSet>(t.db());
            rs->setQuery(newestFirst, {QStringLiteral("dest%")});
            rs->setBaseTable(QStringLiteral("TPrivateCar"));
            rs->setPacketRecords(10);
            rs->setFirstPacketApart(apart);
            rs->open();
            return rs;
        };
        auto read = [&](bool apart, const std::function<void()>& between = {}) {
            const std::unique_ptr<RecordSet> opening = opened(apart);
            RecordSet& rs = *opening;
            if (rs.recordCount() != 10)
                return QStringList{QStringLiteral("first packet of %1").arg(rs.recordCount())};
            if (between)
                between();
            if (!rs.canFetchMore({}))
                return QStringList{QStringLiteral("nothing more to read after the first packet")};
            rs.fetchAll();
            return codesOf(rs);
        };
        const QStringList apart = read(true);
        QCOMPARE(apart.size(), 45);
        QCOMPARE(apart.first(), QStringLiteral("YC0045"));
        QCOMPARE(apart, read(false));
        // YC0040 (in the first packet) deleted and a newer one added after it was read
        const QStringList changed = read(true, [&] {
            t.db().exec(QStringLiteral("DELETE FROM TPrivateCar WHERE PCarCode = 'YC0040'"));
            t.db().insert(QStringLiteral("TPrivateCar"),
                {{"PCarCode", QStringLiteral("YC0046")}, {"PCarDate", QDate(2026, 1, 1).addDays(46)},
                    {"PCarDestination", QStringLiteral("dest46")}});
        });
        // PostgreSQL reads the rest afresh; SQLite's one read keeps the state it started from
        const bool afresh = t.db().engine() == Engine::PostgreSQL;
        QCOMPARE(changed.size(), afresh ? 46 : 45);
        QCOMPARE(changed.count(QStringLiteral("YC0040")), 1); // as read, once
        QCOMPARE(changed.count(QStringLiteral("YC0046")), afresh ? 1 : 0); // after the rows shown
        QCOMPARE(QSet<QString>(changed.begin(), changed.end()).size(), changed.size());
        // a row taken off the list before the rest is read stays off it
        const QStringList forgotten = read(true, [] {});
        {
            const std::unique_ptr<RecordSet> opening = opened(true);
            RecordSet& rs = *opening;
            const QString gone = rs.value(3, QStringLiteral("PCarCode")).toString();
            rs.forgetRecord(3);
            rs.fetchAll();
            QStringList codes = forgotten;
            codes.removeOne(gone);
            QCOMPARE(codesOf(rs), codes);
        }
        // a result no longer than a packet is read whole at once
        RecordSet small(t.db());
        small.setQuery(newestFirst, {QStringLiteral("dest4%")});
        small.setPacketRecords(10);
        small.setFirstPacketApart(true);
        small.open();
        QCOMPARE(small.recordCount(), 7); // dest4, dest41 to dest46
        QVERIFY(!small.canFetchMore({}));
    }

    void cancelRestoresWhatWasRead()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 3);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.open();
        rs.setValue(0, QStringLiteral("PCarDestination"), QStringLiteral("changed"));
        rs.appendRecord({{"PCarCode", "YC7"}});
        rs.deleteRecord(2);
        rs.cancelUpdates();
        QCOMPARE(rs.recordCount(), 3);
        QCOMPARE(rs.value(0, QStringLiteral("PCarDestination")).toString(), QStringLiteral("dest1"));
        QCOMPARE(rs.value(2, QStringLiteral("PCarCode")).toString(), QStringLiteral("YC0003"));
        QVERIFY(!rs.hasPendingChanges());

        rs.setValue(1, QStringLiteral("PCarDestination"), QStringLiteral("x"));
        rs.revertRecord(1);
        QCOMPARE(rs.value(1, QStringLiteral("PCarDestination")).toString(), QStringLiteral("dest2"));
        QVERIFY(!rs.hasPendingChanges());
    }

    void refusedApplyKeepsEveryChangePending()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 3);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.open();
        rs.setValue(0, QStringLiteral("PCarDestination"), QStringLiteral("first change"));
        rs.appendRecord({{"PCarCode", "YC5000"}});
        const int dup = rs.appendRecord({{"PCarCode", "YC0002"}}); // taken: the unique index refuses it
        try {
            rs.applyUpdates();
            QFAIL("a duplicate number was accepted");
        } catch (const ApplyError& e) {
            QCOMPARE(e.row(), dup);
            QVERIFY(!e.message().isEmpty());
        }
        // Nothing of the apply reached the database, and nothing typed is lost.
        QCOMPARE(count(t.db()), 3);
        QCOMPARE(count(t.db(), QStringLiteral("PCarDestination = ?"), {QStringLiteral("first change")}), 0);
        QCOMPARE(rs.pendingChangeCount(), 3);
        QCOMPARE(rs.value(0, QStringLiteral("PCarDestination")).toString(), QStringLiteral("first change"));

        rs.setValue(dup, QStringLiteral("PCarCode"), QStringLiteral("YC5001"));
        rs.applyUpdates();
        QCOMPARE(count(t.db()), 5);
        QVERIFY(!t.db().inTransaction());
    }

    void conflictingEditFromAnotherWorkstation()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 2);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.open();
        auto other = t.openAnother();
        other->exec(QStringLiteral("UPDATE TPrivateCar SET PCarDestination = ? WHERE PCarCode = ?"),
            {QStringLiteral("theirs"), QStringLiteral("YC0001")});

        // The same field changed meanwhile: refused, kept pending.
        rs.setValue(0, QStringLiteral("PCarDestination"), QStringLiteral("mine"));
        QVERIFY_THROWS_EXCEPTION(ApplyError, rs.applyUpdates());
        QVERIFY(rs.hasPendingChanges());
        QCOMPARE(count(t.db(), QStringLiteral("PCarDestination = ?"), {QStringLiteral("theirs")}), 1);

        // Another field of the same record: the row is no longer what this edit was made on
        // (an audit, say), so it is refused too and says what is stored now.
        rs.revertRecord(0);
        rs.setValue(0, QStringLiteral("PCarPlate"), QStringLiteral("京B1"));
        try {
            rs.applyUpdates();
            QFAIL("a stale row was written");
        } catch (const ApplyError& e) {
            QVERIFY(e.isStale());
            QCOMPARE(e.row(), 0);
            QCOMPARE(e.stored().value(QStringLiteral("PCarDestination")).toString(), QStringLiteral("theirs"));
        }
        QCOMPARE(count(t.db(), QStringLiteral("PCarPlate = ?"), {QStringLiteral("京B1")}), 0);

        // Read again, the edit is made on what is stored and kept with it.
        rs.revertRecord(0);
        QVERIFY(rs.reloadRecord(0));
        QCOMPARE(rs.value(0, QStringLiteral("PCarDestination")).toString(), QStringLiteral("theirs"));
        rs.setValue(0, QStringLiteral("PCarPlate"), QStringLiteral("京B1"));
        rs.applyUpdates();
        QCOMPARE(count(t.db(), QStringLiteral("PCarDestination = ? AND PCarPlate = ?"),
                     {QStringLiteral("theirs"), QStringLiteral("京B1")}),
            1);

        // A row deleted meanwhile: a delete of it is what was wanted, an update is refused.
        other->exec(QStringLiteral("DELETE FROM TPrivateCar WHERE PCarCode = ?"), {QStringLiteral("YC0002")});
        QVERIFY(!rs.reloadRecord(1));
        rs.setValue(1, QStringLiteral("PCarPlate"), QStringLiteral("京C1"));
        try {
            rs.applyUpdates();
            QFAIL("an update of a deleted row was taken as done");
        } catch (const ApplyError& e) {
            QVERIFY(e.isStale());
            QVERIFY(e.stored().isEmpty());
        }
        rs.cancelUpdates();
        rs.deleteRecord(1);
        rs.applyUpdates();
        QCOMPARE(rs.recordCount(), 1);
    }

    // Sorts, filters, saves and cancels rearrange the rows as layout changes: what a grid or a
    // form holds as current stays with its record, and a record no longer shown is not
    // replaced by the one now at its place.
    void persistentRowsFollowTheirRecords()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 40);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.setPacketRecords(10);
        rs.open();
        auto codeAt = [&rs](const QPersistentModelIndex& ix) {
            return ix.isValid() ? rs.value(ix.row(), QStringLiteral("PCarCode")).toString() : QString();
        };
        const QPersistentModelIndex held(rs.index(2, 0)); // YC0003, maker 张三
        QSignalSpy resets(&rs, &QAbstractItemModel::modelReset);

        rs.sortBy({{rs.fieldIndex(QStringLiteral("PCarCode")), Qt::DescendingOrder}});
        QCOMPARE(codeAt(held), QStringLiteral("YC0003"));
        QCOMPARE(held.row(), 37);
        rs.setFilter({{QStringLiteral("PCarMaker"), RecordSet::Condition::Equal, QStringLiteral("张三")}});
        QCOMPARE(codeAt(held), QStringLiteral("YC0003"));
        rs.setFilterPredicate([](const RecordSet& set, const QVector<QVariant>& values) {
            return values[set.fieldIndex(QStringLiteral("PCarCode"))].toString() != u"YC0003";
        });
        QVERIFY(!held.isValid()); // filtered out: no row stands in for it
        rs.clearFilter();
        QVERIFY(!held.isValid());

        const QPersistentModelIndex again(rs.index(rs.locate(QStringLiteral("PCarCode"), QStringLiteral("YC0010")), 0));
        rs.appendRecord({{"PCarCode", "YC0100"}});
        rs.setValue(again.row(), QStringLiteral("PCarPlate"), QStringLiteral("沪A9"));
        rs.deleteRecord(0); // YC0040
        rs.applyUpdates();
        QCOMPARE(codeAt(again), QStringLiteral("YC0010"));
        rs.appendRecord({{"PCarCode", "YC0101"}});
        rs.deleteRecord(0);
        rs.cancelUpdates();
        QCOMPARE(codeAt(again), QStringLiteral("YC0010"));
        QCOMPARE(resets.count(), 0);

        // By key, further than the rows read so far.
        RecordSet lazy(t.db());
        lazy.setQuery(kCars);
        lazy.setBaseTable(QStringLiteral("TPrivateCar"));
        lazy.setPacketRecords(10);
        lazy.open();
        const QVariantList key = rs.keyOf(rs.locate(QStringLiteral("PCarCode"), QStringLiteral("YC0030")));
        QCOMPARE(lazy.rowOfKey(key, false), -1);
        QCOMPARE(lazy.value(lazy.rowOfKey(key), QStringLiteral("PCarCode")).toString(), QStringLiteral("YC0030"));
    }

    void filterLocateAndSort()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        {
            Transaction tx(t.db());
            const char* types[] = {"01", "0101", "010203", "02", "0201", "1001"};
            for (int i = 0; i < 60; ++i)
                t.db().insert(QStringLiteral("TGoods"),
                    {{"GoodsCode", QStringLiteral("G%1").arg(i, 3, 10, QChar(u'0'))},
                        {"GoodsName", QStringLiteral("Item %1").arg(i)}, {"GoodsType", QString::fromLatin1(types[i % 6])},
                        {"GoodsQDPrice", double(i % 7) + 0.5}});
            tx.commit();
        }
        RecordSet rs(t.db());
        rs.setQuery(QStringLiteral("SELECT GoodsID, GoodsCode, GoodsName, GoodsType, GoodsQDPrice FROM TGoods ORDER BY GoodsID"));
        rs.setPacketRecords(10);
        rs.open();
        // A type node's filter: the node and every code below it, also in packets fetched later.
        rs.setFilter({{QStringLiteral("GoodsType"), RecordSet::Condition::Like, QStringLiteral("01%")}});
        const int shownBefore = rs.recordCount();
        rs.fetchAll();
        QCOMPARE(rs.recordCount(), 30);
        QVERIFY(shownBefore < 30);
        for (int r = 0; r < rs.recordCount(); ++r)
            QVERIFY(rs.value(r, QStringLiteral("GoodsType")).toString().startsWith(QStringLiteral("01")));
        rs.clearFilter();
        QCOMPARE(rs.recordCount(), 60);

        RecordSet lazy(t.db());
        lazy.setQuery(QStringLiteral("SELECT * FROM TGoods ORDER BY GoodsID"));
        lazy.setPacketRecords(10);
        lazy.open();
        QCOMPARE(lazy.locate(QStringLiteral("GoodsCode"), QStringLiteral("G045")), 45); // beyond the first packet
        QCOMPARE(lazy.locate(
                     QStringLiteral("GoodsName"), QStringLiteral("item 5"), RecordSet::CaseInsensitive | RecordSet::PartialKey),
            5);
        QCOMPARE(lazy.locate(QStringList{QStringLiteral("GoodsType"), QStringLiteral("GoodsCode")},
                     QVariantList{QStringLiteral("02"), QStringLiteral("G009")}),
            9);
        QCOMPARE(lazy.locate(QStringLiteral("GoodsCode"), QStringLiteral("nothing")), -1);

        rs.sortBy({{rs.fieldIndex(QStringLiteral("GoodsQDPrice")), Qt::DescendingOrder},
            {rs.fieldIndex(QStringLiteral("GoodsID")), Qt::AscendingOrder}});
        QCOMPARE(rs.value(0, QStringLiteral("GoodsQDPrice")).toDouble(), 6.5);
        QCOMPARE(rs.value(0, QStringLiteral("GoodsCode")).toString(), QStringLiteral("G006"));
        QCOMPARE(rs.value(59, QStringLiteral("GoodsQDPrice")).toDouble(), 0.5);
    }

    void readsAConsistentSnapshotWhileWriting()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 25);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.setPacketRecords(10);
        rs.open();
        rs.appendRecord({{"PCarCode", "YC9999"}});
        rs.applyUpdates();
        // The stored new row must not come back a second time from the packets still to fetch.
        rs.fetchAll();
        QCOMPARE(rs.recordCount(), 26);
        int seen = 0;
        for (int r = 0; r < rs.recordCount(); ++r)
            seen += rs.value(r, QStringLiteral("PCarCode")).toString() == u"YC9999";
        QCOMPARE(seen, 1);

        // Inside a transaction a record set sees what the transaction wrote.
        Transaction tx(t.db());
        t.db().insert(QStringLiteral("TPrivateCar"), {{"PCarCode", "YC8888"}});
        RecordSet inside(t.db());
        inside.setQuery(QStringLiteral("SELECT PCarCode FROM TPrivateCar WHERE PCarCode = ?"), {QStringLiteral("YC8888")});
        inside.open();
        QCOMPARE(inside.recordCount(), 1);
    }

    void modelFaceForGrids()
    {
        TestDatabase t(TestDatabase::Content::Schema);
        fillCars(t.db(), 3);
        RecordSet rs(t.db());
        rs.setQuery(kCars);
        rs.setBaseTable(QStringLiteral("TPrivateCar"));
        rs.open();
        QCOMPARE(rs.rowCount(), 3);
        const int col = rs.fieldIndex(QStringLiteral("PCarDestination"));
        QCOMPARE(rs.headerData(col, Qt::Horizontal).toString(), QStringLiteral("PCarDestination"));
        QVERIFY(rs.flags(rs.index(0, col)) & Qt::ItemIsEditable);
        QSignalSpy changed(&rs, &QAbstractItemModel::dataChanged);
        QVERIFY(rs.setData(rs.index(2, col), QStringLiteral("港口")));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(rs.data(rs.index(2, col)).toString(), QStringLiteral("港口"));
        rs.applyUpdates();
        QCOMPARE(count(t.db(), QStringLiteral("PCarDestination = ?"), {QStringLiteral("港口")}), 1);

        rs.setReadOnly(true);
        QVERIFY(!rs.setData(rs.index(0, col), QStringLiteral("no")));
        // A record set cannot be pointed at a table or key the description does not have.
        QVERIFY_THROWS_EXCEPTION(DbError, rs.setBaseTable(QStringLiteral("TPrivateCar; DROP TABLE TQuo")));
        QVERIFY_THROWS_EXCEPTION(DbError, rs.setBaseTable(QStringLiteral("TPrivateCar"), {QStringLiteral("Nope")}));
    }
};

QTEST_GUILESS_MAIN(TestRecordSet)
#include "tst_recordset.moc"
