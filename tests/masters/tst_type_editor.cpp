// The type tree editor: the codes new siblings and children get, what save and delete refuse,
// and what they write, with the tree following.

#include "kernel/db/Database.h"
#include "masters/model/TypeEditor.h"
#include "tests/support/LateWriter.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno;
using masters::TypeEditor;

namespace {

const QString kGroup = QStringLiteral("商品");

void addTypes(db::Database& db, const QStringList& codes, const QString& group = kGroup)
{
    for (const QString& code : codes)
        db.insert(QStringLiteral("DicType"),
            {{"TypeGroup", group}, {"TypeCode", code}, {"TypeName", QString(QStringLiteral("类") + code)}});
}

QStringList storedCodes(db::Database& db, const QString& group = kGroup)
{
    QStringList codes;
    for (const config::TypeRow& row : config::ReadTypeRows(db, group))
        codes << row.TypeCode;
    return codes;
}

} // namespace

class TestTypeEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newCode_data()
    {
        QTest::addColumn<QStringList>("codes");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<bool>("child");
        QTest::addColumn<QString>("expected"); // the proposed code, or the message shown
        const QString full = QStringLiteral("每级类别不能超过99个。");
        // A sibling takes one more than the highest code at the selected node's level, not the
        // selected code plus one: with 01, 02 and 03 and 02 selected, the proposal is 04.
        QTest::newRow("sibling after the highest, not the selected") << QStringList{"01", "02", "03"} << "02" << false << "04";
        // The proposal keeps the level's width of two digits per level, so 0109 plus one becomes
        // 0110, not 010.
        QTest::newRow("sibling gains a digit") << QStringList{"01", "0101", "0109"} << "0101" << false << "0110";
        QTest::newRow("sibling on the tenth top node") << QStringList{"09"} << "09" << false << "10";
        QTest::newRow("sibling deep down") << QStringList{"01", "0101", "010101"} << "010101" << false << "010102";
        // A level that already holds 99 has no code left, so both the sibling and the child rows
        // expect the same level-full message.
        QTest::newRow("sibling level full") << QStringList{"01", "99"} << "01" << false << full;
        QTest::newRow("first node of an empty tree") << QStringList{} << "" << false << "01";
        QTest::newRow("first child") << QStringList{"01", "02"} << "01" << true << "0101";
        QTest::newRow("child after 0109") << QStringList{"01", "0101", "0105", "0109", "02"} << "01" << true << "0110";
        // 010105 sits two levels below 01, so it is not a child of 01; the highest child is 0101,
        // which gives 0102 rather than 010106.
        QTest::newRow("child ignores grandchildren") << QStringList{"01", "0101", "010105"} << "01" << true << "0102";
        QTest::newRow("children full") << QStringList{"01", "0199"} << "01" << true << full;
        QTest::newRow("child in an empty tree")
            << QStringList{} << "" << true << QStringLiteral("没有任何可以作为父节点的节点，不能创建下级节点。");
    }
    // Builds the tree from the row's codes, selects the given node, then asks for a sibling or a
    // child and checks the code the editor proposes or the message it shows.
    void newCode()
    {
        QFETCH(QStringList, codes);
        QFETCH(QString, selected);
        QFETCH(bool, child);
        QFETCH(QString, expected);
        test::TestDatabase t;
        addTypes(t.db(), codes);
        // Without the group filter, 0150 would be the highest child of 01, and the row "child
        // after 0109" would give 0151 instead of 0110.
        addTypes(t.db(), {"03", "0150", "0210"}, QStringLiteral("客户")); // another group never counts
        test::ScriptedMessages messages;
        TypeEditor editor(t.db(), messages, kGroup);
        editor.open();
        // An empty selected value leaves the selection as open() set it; only the empty-tree rows
        // use that.
        if (!selected.isEmpty())
            editor.setCurrent(editor.nodeOf(selected));
        const bool started = child ? editor.newChild() : editor.newSibling();
        // A leading digit marks the expected value as a proposed code; anything else is a message.
        // Every row gives a non-empty expected value.
        if (expected.front().isDigit()) {
            QVERIFY(started);
            QCOMPARE(editor.code(), expected);
            QCOMPARE(editor.mode(), TypeEditor::Mode::New);
            // A new entry starts with a blank name for the user to type, and no message is shown.
            QVERIFY(editor.name().isEmpty());
            QVERIFY(messages.shown().isEmpty());
        } else {
            QVERIFY(!started);
            // A refused start leaves the editor out of its edit state.
            QVERIFY(!editor.isEditing());
            QCOMPARE(messages.lastText(), expected);
        }
    }

    // Lists the three ways save refuses a new sibling: a name with a hyphen, a name of spaces only
    // (so the name is trimmed before the empty check), and a code that exists by the time of
    // saving.
    void saveRefusals_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("taken"); // another workstation stored the proposed code meanwhile
        QTest::addColumn<QString>("message");
        QTest::newRow("hyphen") << "钢-铁" << false << QStringLiteral("类别名称不能包含“-”。");
        QTest::newRow("empty") << "  " << false << QStringLiteral("类别名称不能为空。");
        QTest::newRow("code taken") << "钢材" << true << QStringLiteral("您期望新建的节点的编号或名称已经存在！");
    }
    void saveRefusals()
    {
        QFETCH(QString, name);
        QFETCH(bool, taken);
        QFETCH(QString, message);
        test::TestDatabase t;
        addTypes(t.db(), {"01"});
        test::ScriptedMessages messages;
        TypeEditor editor(t.db(), messages, kGroup);
        editor.open();
        QVERIFY(editor.newSibling());
        // Proposing 02 happens first, and only then is 02 stored. Save has to check the database
        // again rather than trust the code it proposed, and it must refuse.
        if (taken)
            addTypes(t.db(), {"02"});
        editor.setName(name);
        QVERIFY(!editor.save());
        QCOMPARE(messages.lastText(), message);
        QVERIFY(editor.isEditing()); // the typing is kept
        // A refusal writes nothing; in the taken case the only 02 is the one the other writer
        // stored.
        QCOMPARE(storedCodes(t.db()), taken ? QStringList({"01", "02"}) : QStringList({"01"}));
    }

    // Checks that a new child is saved under the code proposed for it and joins the tree under its
    // parent, and that a rename keeps the code and changes one group only.
    void saveNewAndEdit()
    {
        test::TestDatabase t;
        addTypes(t.db(), {"01", "02"});
        // The other group also has a code 01, so the checks at the end can show that the rename
        // wrote only to kGroup.
        addTypes(t.db(), {"01"}, QStringLiteral("客户"));
        test::ScriptedMessages messages;
        TypeEditor editor(t.db(), messages, kGroup);
        editor.open();
        QCOMPARE(editor.caption(), QStringLiteral("商品类别管理"));

        editor.setCurrent(editor.nodeOf("01"));
        QVERIFY(editor.newChild());
        // A name with a quote and a semicolon is stored word for word, and the table is still
        // there for storedCodes to read afterwards.
        const QString quoted = QStringLiteral("O'Brien; DROP TABLE DicType");
        editor.setName(quoted);
        QVERIFY(editor.save());
        QVERIFY(!editor.isEditing());
        QCOMPARE(storedCodes(t.db()), QStringList({"01", "0101", "02"}));
        QCOMPARE(editor.nodes()[editor.current()].caption, "0101-" + quoted); // the new node is chosen
        // The parent of the new node is the index of node 01.
        QCOMPARE(editor.nodes()[editor.current()].parent, editor.nodeOf("01"));

        // Renaming keeps the code and touches only this group.
        editor.setCurrent(editor.nodeOf("01"));
        // setName is ignored outside the edit state, so the stored name is still there until
        // edit() is called.
        editor.setName(QStringLiteral("ignored outside the edit state"));
        QCOMPARE(editor.name(), QStringLiteral("类01"));
        QVERIFY(editor.edit());
        editor.setName(QStringLiteral("钢材"));
        QVERIFY(editor.save());
        QCOMPARE(editor.code(), QStringLiteral("01"));
        QCOMPARE(editor.name(), QStringLiteral("钢材"));
        // Reads the row straight from the table, so the check covers what was written and not only
        // the editor's copy.
        QCOMPARE(t.db().scalar("SELECT TypeName FROM DicType WHERE TypeGroup = ? AND TypeCode = ?", {kGroup, "01"}).toString(),
            QStringLiteral("钢材"));
        // The other group's row with the same code keeps the name addTypes gave it.
        QCOMPARE(config::ReadTypeRows(t.db(), QStringLiteral("客户")).front().TypeName, QStringLiteral("类01"));
        QVERIFY(messages.shown().isEmpty());
    }

    // On an empty tree, edit, remove and select each refuse, and edit and remove each give their
    // own message.
    void editNeedsANode()
    {
        test::TestDatabase t;
        test::ScriptedMessages messages;
        TypeEditor editor(t.db(), messages, kGroup);
        editor.open();
        QVERIFY(!editor.edit());
        QCOMPARE(messages.lastText(), QStringLiteral("没有任何节点可供编辑。"));
        QVERIFY(!editor.remove());
        QCOMPARE(messages.lastText(), QStringLiteral("没有任何节点可供删除。"));
        QVERIFY(!editor.select());
    }

    // After a leaf is deleted, the node listed just before it is chosen: deleting 0102 chooses
    // 0101, and deleting 02 chooses 0102 (the node before it in the list) rather than 01. A
    // refused delete changes neither the rows nor the choice.
    void remove_data()
    {
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("left");
        QTest::addColumn<QString>("chosen"); // the node chosen afterwards
        QTest::addColumn<QString>("message");
        const QStringList all{"01", "0101", "0102", "02"};
        QTest::newRow("leaf selects the node before") << "0102" << QStringList{"01", "0101", "02"} << "0101"
                                                      << "";
        QTest::newRow("last leaf") << "02" << QStringList{"01", "0101", "0102"} << "0102"
                                   << "";
        QTest::newRow("node with children refused") << "01" << all << "01" << QStringLiteral("包含子类的节点不允许删除！");
    }
    void remove()
    {
        QFETCH(QString, selected);
        QFETCH(QStringList, left);
        QFETCH(QString, chosen);
        QFETCH(QString, message);
        test::TestDatabase t;
        addTypes(t.db(), {"01", "0101", "0102", "02"});
        // A row with the same code 0102 in another group must outlive the delete of this group's
        // 0102; this is checked at the end.
        addTypes(t.db(), {"0102"}, QStringLiteral("客户"));
        test::ScriptedMessages messages;
        TypeEditor editor(t.db(), messages, kGroup);
        editor.open();
        editor.setCurrent(editor.nodeOf(selected));
        // remove() has to return true exactly when no message was shown; the success rows expect
        // an empty last text.
        QCOMPARE(editor.remove(), message.isEmpty());
        QCOMPARE(messages.lastText(), message);
        QCOMPARE(storedCodes(t.db()), left);
        QCOMPARE(editor.code(), chosen);
        QCOMPARE(storedCodes(t.db(), QStringLiteral("客户")), QStringList({"0102"}));
    }

    // A child added on another workstation while the delete of its parent runs: the delete
    // waits for it and refuses, so that no child is left without its parent.
    void removeSeesAChildAddedMeanwhile()
    {
        test::TestDatabase t;
        addTypes(t.db(), {"01", "02"});
        test::ScriptedMessages messages;
        TypeEditor editor(t.db(), messages, kGroup);
        editor.open();
        editor.setCurrent(editor.nodeOf(QStringLiteral("01")));
        // The lambda gets the second connection that LateWriter opens from t.info(), so the child
        // is written through that connection and not through t.db().
        test::LateWriter other(t.info(), [](db::Database& second) { addTypes(second, {"0101"}); });
        QVERIFY(!editor.remove());
        // join() has to report that the other writer finished, so that its row is really in the
        // table when the refusal and the rows are checked.
        QVERIFY(other.join());
        QCOMPARE(messages.lastText(), QStringLiteral("包含子类的节点不允许删除！"));
        // The parent is kept and the late child stays with it.
        QCOMPARE(storedCodes(t.db()), (QStringList{"01", "0101", "02"}));
    }

    void removeFirstAndSelect()
    {
        test::TestDatabase t;
        addTypes(t.db(), {"01", "02", "03"});
        test::ScriptedMessages messages;
        TypeEditor editor(t.db(), messages, kGroup);
        editor.open();
        // open() chooses the first node.
        QCOMPARE(editor.code(), QStringLiteral("01"));
        QVERIFY(editor.remove());
        // Node 01 has nothing before it, so after it is deleted the choice moves to the node that
        // is now first.
        QCOMPARE(editor.code(), QStringLiteral("02")); // the new first node
        editor.setCurrent(editor.nodeOf("03"));
        QVERIFY(editor.select());
        // select() is checked by the text it passes to the message sink.
        QCOMPARE(messages.lastText(), QStringLiteral("1"));
    }
};

// Runs the suite without a GUI application object; the office suite below needs one for report
// fonts.
QTEST_GUILESS_MAIN(TestTypeEditor)
#include "tst_type_editor.moc"
