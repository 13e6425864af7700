// The list editor of a DicOther dictionary: entry order, the browse and edit states, new and
// save with what save refuses, delete applied at once, and closing without saving.

#include "kernel/db/Database.h"
#include "masters/model/OtherDictEditor.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno;
using masters::OtherDictEditor;

namespace {

const QString kType = QStringLiteral("测试字典");

// Reads the stored names straight from the database in entry order, so the checks see what save
// and delete actually wrote.
QStringList stored(db::Database& db, const QString& type = kType)
{
    QStringList names;
    db::RecordSet rs(db);
    rs.setQuery(QStringLiteral("SELECT OtherName FROM DicOther WHERE OtherType = ? ORDER BY OtherID"), {type});
    rs.setPacketRecords(0);
    rs.open();
    for (int row = 0; row < rs.recordCount(); ++row)
        names << rs.value(row, 0).toString();
    return names;
}

// Returns the names the editor holds in its list, in the editor's own order.
QStringList shown(const OtherDictEditor& editor)
{
    QStringList names;
    for (int row = 0; row < editor.list().recordCount(); ++row)
        names << editor.list().value(row, QStringLiteral("OtherName")).toString();
    return names;
}

} // namespace

class TestOtherDict : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newSaveDelete()
    {
        test::TestDatabase t;
        // The names are inserted out of sorted order, so the check below proves the list follows
        // entry order rather than sorting by name.
        for (const char* name : {"乙", "甲"})
            t.db().insert(QStringLiteral("DicOther"), {{"OtherType", kType}, {"OtherName", QString::fromUtf8(name)}});
        t.db().insert(QStringLiteral("DicOther"), {{"OtherType", "别的字典"}, {"OtherName", "other"}});
        test::ScriptedMessages messages;
        OtherDictEditor editor(t.db(), messages, kType);
        editor.open();
        QCOMPARE(shown(editor), QStringList({"乙", "甲"})); // entry order, this dictionary only
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：2 条"));
        // This is the browse state: New and Edit are on, Delete and Save are off.
        QVERIFY(editor.canAdd() && editor.canEdit() && !editor.canRemove() && !editor.canSave());

        // New, an empty name refused, then saved with a quote in it.
        QVERIFY(editor.add());
        QVERIFY(!editor.canAdd() && !editor.canEdit() && editor.canRemove() && editor.canSave());
        // An empty name is refused with a warning. This is the only message the test expects, as
        // the count at the end confirms.
        QVERIFY(!editor.save());
        QCOMPARE(messages.lastText(), QStringLiteral("名称不能为空。"));
        // Single and double quotes in the name and the memo must be stored unchanged.
        const QString quoted = QStringLiteral("O'Neil's \"部门\"");
        editor.setName(quoted);
        editor.setMemo(QStringLiteral("备注'"));
        QVERIFY(editor.save());
        QVERIFY(!editor.isEditing());
        QCOMPARE(stored(t.db()), QStringList({"乙", "甲", quoted}));
        QCOMPARE(
            t.db().scalar("SELECT OtherMemo FROM DicOther WHERE OtherName = ?", {quoted}).toString(), QStringLiteral("备注'"));
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：3 条"));

        // Delete works in the edit state only, applies at once and keeps that state.
        editor.setCurrent(0);
        // Delete is refused in the browse state, and the row is still there.
        QVERIFY(!editor.remove());
        QVERIFY(editor.edit());
        QVERIFY(editor.remove());
        QVERIFY(editor.isEditing());
        QCOMPARE(stored(t.db()), QStringList({"甲", quoted}));
        // Deleting row 0 leaves the current position at 0, which now holds the next name, "甲".
        QCOMPARE(editor.name(), QStringLiteral("甲"));
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：2 条"));
        QCOMPARE(stored(t.db(), QStringLiteral("别的字典")), QStringList({"other"}));
        QCOMPARE(messages.shown().size(), 1);
    }

    void closingDiscards()
    {
        test::TestDatabase t;
        t.db().insert(QStringLiteral("DicOther"), {{"OtherType", kType}, {"OtherName", "甲"}});
        test::ScriptedMessages messages;
        OtherDictEditor editor(t.db(), messages, kType);
        editor.open();
        QVERIFY(editor.edit());
        editor.setName(QStringLiteral("改"));
        // Moving the current row is ignored while editing, so the position stays at 0.
        editor.setCurrent(-1); // no moving away while editing
        QCOMPARE(editor.current(), 0);
        editor.cancel();
        QCOMPARE(editor.name(), QStringLiteral("甲"));
        QVERIFY(editor.add());
        editor.setName(QStringLiteral("新"));
        // Cancelling a new record drops the unsaved row, returns to row 0 and writes nothing.
        editor.cancel();
        QCOMPARE(shown(editor), QStringList({"甲"}));
        QCOMPARE(editor.current(), 0);
        QCOMPARE(stored(t.db()), QStringList({"甲"}));
    }
};

QTEST_GUILESS_MAIN(TestOtherDict)
#include "tst_other_dict.moc"
