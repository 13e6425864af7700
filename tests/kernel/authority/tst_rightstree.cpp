// The rights tree on the engine the test runs on: the catalogue as a tree, check states that
// follow the tree, a holder's rights loaded from his own rows alone and saved as one row per
// catalogue entry, and no rights passing from one holder to another, on one workstation or two.

#include "kernel/authority/AuthorityCheck.h"
#include "kernel/authority/RightsTree.h"
#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/session/Session.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace lumeno;
using namespace lumeno::authority;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

using States = QMap<QString, int>; // AuthorityID -> 1, 2 or 3

// Registers a holder in DicOperator; save() throws DbError for a holder code without such a row,
// as saveRefusesAHolderThatIsNotThere shows.
void addOperator(db::Database& db, const QString& code, const QString& name)
{
    db.insert(QStringLiteral("DicOperator"), {{"OperatorCode", code}, {"OperatorName", name}, {"OperatorType", "操作员"}});
}

// Adds a catalogue entry whose Authoritied column is 1; catalogueColumn later reads that column
// back to show the tree never writes it. Ids nest by prefix, two characters per level, for example
// 01 > 0103 > 010302.
void addEntry(db::Database& db, const QString& id, const QString& code, const QString& name, const QString& remark = {})
{
    db.insert(QStringLiteral("DicAuthority"),
        {{"AuthorityID", id}, {"AuthorityCode", code}, {"AuthorityName", name}, {"AuthorityRemark", remark}, {"Authoritied", 1}});
}

// Writes a holder's row straight into DicAuthoritys without a tree. The state is 1 for unchecked,
// 2 for checked and 3 for partly checked.
void addRight(db::Database& db, const QString& holder, const QString& id, const QString& code, int state)
{
    db.insert(QStringLiteral("DicAuthoritys"),
        {{"UserCode", holder}, {"AuthorityID", id}, {"AuthorityCode", code}, {"Authoritied", state}});
}

// Walks the whole model depth first from the invisible root and records every node, inner nodes
// included, keyed by its AuthorityIdRole data.
States treeStates(const RightsTree& tree)
{
    States states;
    // The lambda is held in a std::function so it can call itself through the captured name.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < tree.rowCount(parent); ++r) {
            const QModelIndex i = tree.index(r, 0, parent);
            states.insert(i.data(RightsTree::AuthorityIdRole).toString(), tree.state(i));
            walk(i);
        }
    };
    walk({});
    return states;
}

// Reads only the rows whose UserCode is the holder, so other holders' rows never enter the
// comparison.
States storedStates(db::Database& db, const QString& holder)
{
    States states;
    db::Query q(db, QStringLiteral("SELECT AuthorityID, Authoritied FROM DicAuthoritys WHERE UserCode = ?"));
    q.bind(holder).exec();
    while (q.next())
        states.insert(q.value(0).toString(), q.value(1).toInt());
    return states;
}

// The catalogue's own state column, which the rights tree must never write.
States catalogueColumn(db::Database& db)
{
    States states;
    db::Query q(db, QStringLiteral("SELECT AuthorityID, Authoritied FROM DicAuthority"));
    q.exec();
    while (q.next())
        states.insert(q.value(0).toString(), q.value(1).toInt());
    return states;
}

// Counts every catalogue row, orphans included. Tests compare this with entryCount and with the
// number of rows a save writes.
int catalogueSize(db::Database& db)
{
    return db.scalar(QStringLiteral("SELECT count(*) FROM DicAuthority")).toInt();
}

// Keeps the keys of like and sets every value to state, for example all({01:3, 0101:2}, 1) gives
// {01:1, 0101:1}. The tests use it to build "every entry in this state" expectations.
States all(const States& like, int state)
{
    States out;
    for (auto it = like.cbegin(); it != like.cend(); ++it)
        out.insert(it.key(), state);
    return out;
}

// Builds the smallest session AuthorityCheck needs. The operator name is filled with the code as
// well.
Session sessionOf(const QString& code)
{
    Session s;
    s.CurOperatorCode = code;
    s.CurOperatorName = code;
    return s;
}

} // namespace

// init and cleanup give each test function a fresh TestDatabase, so rows one test adds never reach
// the next.
class TestRightsTree : public QObject {
    Q_OBJECT
    std::unique_ptr<TestDatabase> m_t;

    // Valid only between init and cleanup, while m_t holds a database.
    db::Database& database() { return m_t->db(); }

private Q_SLOTS:
    void init() { m_t = std::make_unique<TestDatabase>(); }
    void cleanup() { m_t.reset(); }

    void buildsTheCatalogueTree()
    {
        addEntry(database(), QStringLiteral("01059901"), QStringLiteral("X1"), QStringLiteral("缺父项")); // no 010599
        addEntry(database(), QStringLiteral("770101"), QStringLiteral("X2"), QStringLiteral("孤项")); // no 77, no 7701
        RightsTree tree(database());
        // Constructing the tree does not read the catalogue; only build() or a first load() does.
        QVERIFY(!tree.isBuilt());
        tree.build();
        // No entry is dropped, not even the two whose ancestors are missing.
        QCOMPARE(tree.entryCount(), catalogueSize(database()));
        QCOMPARE(tree.index(0, 0).data(RightsTree::AuthorityIdRole).toString(), QStringLiteral("01"));

        // indexOfCode looks up by AuthorityCode. S01M03A02 is entry 010302, as its caption below
        // shows.
        const QModelIndex leaf = tree.indexOfCode(QStringLiteral("S01M03A02"));
        QCOMPARE(leaf.parent(), tree.indexOfId(QStringLiteral("0103")));
        QCOMPARE(leaf.parent().parent(), tree.indexOfId(QStringLiteral("01")));
        // Three levels here: 01, then 0103, then 010302.
        QVERIFY(!leaf.parent().parent().parent().isValid());
        // Six children under 0103 in the seeded catalogue; the later loops over rowCount(branch)
        // depend on these.
        QCOMPARE(tree.rowCount(tree.indexOfId(QStringLiteral("0103"))), 6);
        // An entry hangs under its nearest existing ancestor, or at the top.
        QCOMPARE(tree.indexOfId(QStringLiteral("01059901")).parent(), tree.indexOfId(QStringLiteral("0105")));
        QVERIFY(!tree.indexOfId(QStringLiteral("770101")).parent().isValid());

        // The caption is id, a dash and the name, then ideographic spaces (U+3000), then the
        // remark after "|注释：". Here a five-character name gets nine spaces, and the
        // twelve-character name below gets none.
        QCOMPARE(leaf.data().toString(),
            QStringLiteral("010302-编辑操作员") + QString(9, QChar(0x3000)) + QStringLiteral("|注释：含“选择”"));
        // An entry without a remark gets neither padding nor the separator.
        QCOMPARE(tree.indexOfId(QStringLiteral("0101")).data().toString(), QStringLiteral("0101-修改我的登录密码"));
        QCOMPARE(
            RightsTree::caption(QStringLiteral("01050405"), QStringLiteral("一二三四五六七八九十一二"), QStringLiteral("注")),
            QStringLiteral("01050405-一二三四五六七八九十一二|注释：注"));
        // A freshly built tree starts with every entry unchecked.
        QCOMPARE(treeStates(tree), all(treeStates(tree), RightsTree::Unchecked));
    }

    void checkStatesFollowTheTree()
    {
        RightsTree tree(database());
        tree.build();
        const QModelIndex top = tree.indexOfId(QStringLiteral("01"));
        const QModelIndex branch = tree.indexOfId(QStringLiteral("0103"));
        const QModelIndex leaf = tree.indexOfId(QStringLiteral("010301"));

        // Counts dataChanged emissions, so the test can show that a toggle reports the ancestors
        // it recomputes as well.
        QSignalSpy changed(&tree, &QAbstractItemModel::dataChanged);
        // Unchecked leaf becomes checked; each ancestor with some but not all children checked
        // becomes partly checked.
        tree.toggle(leaf);
        QCOMPARE(tree.state(leaf), 2);
        QCOMPARE(tree.state(branch), 3);
        QCOMPARE(tree.state(top), 3);
        QCOMPARE(leaf.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(branch.data(Qt::CheckStateRole).toInt(), int(Qt::PartiallyChecked));
        QCOMPARE(changed.count(), 3); // the leaf and its two ancestors
        // A partly checked branch grants its own code.
        QCOMPARE(tree.grantedCodes(), (QStringList{"S01M03", "S01M03A01"}));

        tree.toggle(branch); // partly checked -> checked, with every child
        for (int r = 0; r < tree.rowCount(branch); ++r)
            QCOMPARE(tree.state(tree.index(r, 0, branch)), 2);
        QCOMPARE(tree.state(branch), 2);
        // The top stays partly checked because its other branches are still unchecked.
        QCOMPARE(tree.state(top), 3);

        tree.toggle(branch); // checked -> unchecked, with every child
        QCOMPARE(tree.state(leaf), 1);
        // With no checked descendant left, the top falls back to unchecked.
        QCOMPARE(tree.state(top), 1);

        // Checking the children one by one, not the branch itself, still rolls the branch up.
        for (int r = 0; r < tree.rowCount(branch); ++r)
            tree.setChecked(tree.index(r, 0, branch), true);
        QCOMPARE(tree.state(branch), 2); // every child checked: the branch is

        // setAll sets every node at once; the roll-up then agrees with the leaves at both
        // extremes.
        tree.setAll(true);
        QCOMPARE(treeStates(tree), all(treeStates(tree), 2));
        tree.setAll(false);
        QCOMPARE(treeStates(tree), all(treeStates(tree), 1));

        // Browse state: the check boxes take no clicks; edit state: they do.
        QVERIFY(!(tree.flags(leaf) & Qt::ItemIsUserCheckable));
        // The tree starts in browse state: setData returns false and the state stays unchanged.
        QVERIFY(!tree.setData(leaf, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(tree.state(leaf), 1);
        tree.setEditable(true);
        QVERIFY(tree.flags(leaf) & Qt::ItemIsUserCheckable);
        // In edit state a CheckStateRole write on a leaf works like toggle, and its branch turns
        // partly checked again.
        QVERIFY(tree.setData(leaf, Qt::Checked, Qt::CheckStateRole));
        QCOMPARE(tree.state(branch), 3);
        QVERIFY(!tree.setData(leaf, RightsTree::PartlyChecked, RightsTree::StateRole)); // derived, never set
        QVERIFY(tree.setData(branch, Qt::PartiallyChecked, Qt::CheckStateRole)); // a view's click
        // The requested PartiallyChecked value is not stored; the partly checked branch goes to
        // fully checked, as toggle did earlier.
        QCOMPARE(tree.state(branch), 2);
    }

    void loadShowsTheHolderOwnRows()
    {
        addOperator(database(), QStringLiteral("T01"), QStringLiteral("张三"));
        addRight(database(), QStringLiteral("T01"), QStringLiteral("010301"), QStringLiteral("S01M03A01"), 2);
        // The stored 1 on 0103 is ignored; 0103 ends as 3 because its child 010301 is checked.
        addRight(database(), QStringLiteral("T01"), QStringLiteral("0103"), QStringLiteral("S01M03"), 1); // parents are derived
        // A 3 stored on a leaf loads as 2, since only branches can be partly checked.
        addRight(database(), QStringLiteral("T01"), QStringLiteral("010501"), QStringLiteral("S01M05A"), 3); // grants: checked
        // Id 019999 is not in the catalogue, but code S01M02 matches entry 0102, so 0102 loads
        // checked.
        addRight(
            database(), QStringLiteral("T01"), QStringLiteral("019999"), QStringLiteral("S01M02"), 2); // entry moved: by code
        // Matching is by code only: id 0101 exists, but S01M99 matches no entry, so 0101 stays
        // unchecked.
        addRight(database(), QStringLiteral("T01"), QStringLiteral("0101"), QStringLiteral("S01M99"), 2); // code gone: nothing

        RightsTree tree(database());
        // The seeded holder R001 shows every entry checked.
        tree.load(QStringLiteral("R001")); // builds on first use
        QCOMPARE(tree.holderCode(), QStringLiteral("R001"));
        QCOMPARE(treeStates(tree), all(treeStates(tree), 2));

        // A load replaces every state: entries without a matching row of T01 go back to 1,
        // whatever R001 had.
        tree.load(QStringLiteral("T01"));
        States expected = all(treeStates(tree), 1);
        expected[QStringLiteral("010301")] = 2;
        expected[QStringLiteral("0103")] = 3;
        expected[QStringLiteral("010501")] = 2;
        expected[QStringLiteral("0105")] = 3;
        expected[QStringLiteral("0102")] = 2;
        expected[QStringLiteral("01")] = 3;
        QCOMPARE(treeStates(tree), expected);

        tree.load(QStringLiteral("0001")); // Admin: no rows of his own
        QCOMPARE(treeStates(tree), all(treeStates(tree), 1));
    }

    void saveWritesOneRowPerCatalogueEntry()
    {
        addOperator(database(), QStringLiteral("T01"), QStringLiteral("张三"));
        // T01 holds S01M01 before the save; the save must overwrite this row, not add one beside
        // it.
        addRight(database(), QStringLiteral("T01"), QStringLiteral("0101"), QStringLiteral("S01M01"), 2); // replaced
        const States catalogueBefore = catalogueColumn(database());
        RightsTree tree(database());
        tree.load(QStringLiteral("T01"));
        // Unchecks the entry T01 held, so its stored row must end as 1.
        tree.setChecked(tree.indexOfId(QStringLiteral("0101")), false);
        // Checks one leaf, which makes 0103 partly checked; the save must store that 3.
        tree.toggle(tree.indexOfId(QStringLiteral("010301")));
        // 0104 goes from unchecked to checked; grantedCodes later shows S01M04.
        tree.toggle(tree.indexOfId(QStringLiteral("0104")));
        // The catalogue changes after the tree was built: the save follows the catalogue.
        addEntry(database(), QStringLiteral("0199"), QStringLiteral("S01M99"), QStringLiteral("新命令"), QStringLiteral("新"));
        // 0102 stays in the tree but leaves the catalogue, so the save must write no row for it.
        database().exec(QStringLiteral("DELETE FROM DicAuthority WHERE AuthorityID = ?"), {QStringLiteral("0102")});

        tree.save(QStringLiteral("T01"));
        const States stored = storedStates(database(), QStringLiteral("T01"));
        // One row for each entry in the catalogue as it is at save time, not as it was when the
        // tree was built.
        QCOMPARE(stored.size(), catalogueSize(database()));
        States expected = treeStates(tree);
        expected.remove(QStringLiteral("0102"));
        // The entry added after the build is not in the tree, so it is saved unchecked.
        expected.insert(QStringLiteral("0199"), 1);
        QCOMPARE(stored, expected);
        QCOMPARE(stored.value(QStringLiteral("0103")), 3);
        db::Query q(database(),
            QStringLiteral("SELECT AuthorityCode, AuthorityName, AuthorityRemark FROM DicAuthoritys WHERE UserCode = ? AND "
                           "AuthorityID = ?"));
        // The new entry's row copies its code, name and remark from the catalogue.
        q.bind(QStringLiteral("T01")).bind(QStringLiteral("0199")).exec();
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("S01M99"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("新命令"));
        QCOMPARE(q.value(2).toString(), QStringLiteral("新"));

        // What was saved is what the check grants.
        ScriptedMessages messages;
        const Session s = sessionOf(QStringLiteral("T01"));
        AuthorityCheck check(database(), s, messages);
        // A partly checked branch, saved as 3, grants its own code to the check as well.
        QVERIFY(check.holds(QStringLiteral("S01M03")));
        QVERIFY(check.holds(QStringLiteral("S01M03A01")));
        QVERIFY(!check.holds(QStringLiteral("S01M03A02")));
        QVERIFY(!check.holds(QStringLiteral("S01M01")));

        // Another tree shows the same; the catalogue's own column was never written.
        RightsTree again(database());
        again.load(QStringLiteral("T01"));
        QCOMPARE(treeStates(again).value(QStringLiteral("0103")), 3);
        // grantedCodes lists the codes of checked and partly checked entries in tree order.
        QCOMPARE(again.grantedCodes(), (QStringList{"S01M03", "S01M03A01", "S01M04"}));
        States catalogueAfter = catalogueColumn(database());
        // 0199 was absent before, so catalogueBefore.value would read 0 against its 1; it is
        // dropped from the comparison.
        catalogueAfter.remove(QStringLiteral("0199"));
        QStringList changedEntries;
        for (auto it = catalogueAfter.cbegin(); it != catalogueAfter.cend(); ++it)
            if (catalogueBefore.value(it.key()) != it.value())
                changedEntries << it.key();
        QCOMPARE(changedEntries, QStringList());
    }

    void saveRefusesAHolderThatIsNotThere()
    {
        RightsTree tree(database());
        tree.build();
        tree.setAll(true);
        // Both an empty code and a code with no DicOperator row throw DbError.
        QVERIFY_THROWS_EXCEPTION(db::DbError, tree.save(QString()));
        QVERIFY_THROWS_EXCEPTION(db::DbError, tree.save(QStringLiteral("T404")));
        // Neither failed save left a row; only the seeded R001 rows remain.
        QCOMPARE(
            database().scalar(QStringLiteral("SELECT count(*) FROM DicAuthoritys WHERE UserCode <> ?"), {"R001"}).toInt(), 0);
    }

    void rightsNeverPassFromOneHolderToAnother()
    {
        // A holds everything; B was saved with a single right, before the catalogue grew, so he
        // has rows for a few entries only.
        addOperator(database(), QStringLiteral("TA"), QStringLiteral("甲"));
        addOperator(database(), QStringLiteral("TB"), QStringLiteral("乙"));
        {
            // The setup tree lives in its own scope, so only the database carries TA's rights into
            // the test.
            RightsTree setup(database());
            setup.build();
            setup.setAll(true);
            // TA gets one checked row for every entry of the catalogue.
            setup.save(QStringLiteral("TA"));
        }
        // The 3 on TB's top row is not used as stored; the top's state is derived from 0101 and
        // 0102 below it.
        addRight(database(), QStringLiteral("TB"), QStringLiteral("01"), QString(), 3);
        addRight(database(), QStringLiteral("TB"), QStringLiteral("0101"), QStringLiteral("S01M01"), 2);
        addRight(database(), QStringLiteral("TB"), QStringLiteral("0102"), QStringLiteral("S01M02"), 1);
        const States catalogueBefore = catalogueColumn(database());

        // A second connection to the same database stands for the second workstation.
        std::unique_ptr<db::Database> second = m_t->openAnother();
        RightsTree first(database()); // workstation 1
        RightsTree other(*second); // workstation 2
        first.load(QStringLiteral("TA"));
        other.load(QStringLiteral("TB"));
        // Entries TB has no row for load unchecked; nothing is taken from TA's rows.
        States onlyS01M01 = all(treeStates(other), 1);
        onlyS01M01[QStringLiteral("01")] = 3;
        onlyS01M01[QStringLiteral("0101")] = 2;
        QCOMPARE(treeStates(other), onlyS01M01);

        // The same workstation, one holder after the other.
        first.load(QStringLiteral("TB"));
        QCOMPARE(treeStates(first), onlyS01M01);
        first.load(QStringLiteral("TA"));
        // Reloading TA brings back every entry checked, so loading TB did not change TA's rows.
        QCOMPARE(treeStates(first), all(onlyS01M01, 2));

        // Unsaved edits on one workstation stay there.
        first.setAll(false);
        other.load(QStringLiteral("TA"));
        QCOMPARE(treeStates(other), all(onlyS01M01, 2));
        other.load(QStringLiteral("TB"));

        // Saving B while A is shown elsewhere gives B exactly what B's tree shows.
        first.load(QStringLiteral("TA"));
        // The save writes TB's rows from other's model alone; the TA tree shown on first plays no
        // part.
        other.save(QStringLiteral("TB"));
        // Read back through the second connection, TB's rows equal what other showed.
        QCOMPARE(storedStates(*second, QStringLiteral("TB")), onlyS01M01);
        // TA's rows are unchanged by TB's save.
        QCOMPARE(storedStates(database(), QStringLiteral("TA")), all(onlyS01M01, 2));
        ScriptedMessages messages;
        const Session b = sessionOf(QStringLiteral("TB"));
        AuthorityCheck check(database(), b, messages);
        QVERIFY(check.holds(QStringLiteral("S01M01")));
        // NoAuthority with false answers true for codes TB was not given.
        QVERIFY(check.NoAuthority(QStringLiteral("S01M03"), false));
        QVERIFY(check.NoAuthority(QStringLiteral("Y01Y01A1"), false));

        // Neither workstation wrote the catalogue's own state column.
        QCOMPARE(catalogueColumn(database()), catalogueBefore);
    }
};

// The model is tested without any view, so no GUI application object is made.
QTEST_GUILESS_MAIN(TestRightsTree)
#include "tst_rightstree.moc"
