// The bank-account and postal-area dictionaries: new, save, edit and delete with the counter
// and the states, the authority code each action asks for and what a refusal stops, closing
// in the edit state, the columns the postal captions write, and the account types.

#include "kernel/db/Database.h"
#include "masters/model/SmallDict.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno;
using masters::SmallDictDescription;
using masters::SmallDictEditor;

namespace {

// Any name other than TBankAccount selects the postal-area description.
const SmallDictDescription& dictNamed(const QString& table)
{
    return table == u"TBankAccount" ? masters::bankAccountDict() : masters::postalAreaDict();
}

// The stored rows in entry order, each as its values joined by "|" in the description's order.
QStringList storedRows(db::Database& db, const SmallDictDescription& d)
{
    QStringList columns;
    for (const auto& f : d.fields)
        columns << f.column;
    db::RecordSet rs(db);
    // Rows are sorted by the key field, so the result follows entry order.
    rs.setQuery(QStringLiteral("SELECT ") + columns.join(u',') + QStringLiteral(" FROM ") + d.table + QStringLiteral(" ORDER BY ")
        + d.keyField);
    rs.setPacketRecords(0);
    rs.open();
    QStringList rows;
    for (int row = 0; row < rs.recordCount(); ++row) {
        QStringList values;
        for (int f = 0; f < columns.size(); ++f)
            values << rs.value(row, f).toString();
        rows << values.join(u'|');
    }
    return rows;
}

// Types a row: each field gets its column name with a suffix, so that values cannot swap unseen.
QString typeRow(SmallDictEditor& editor, const QString& suffix)
{
    QStringList values;
    for (const auto& f : editor.description().fields) {
        editor.setValue(f.column, f.column + suffix);
        values << f.column + suffix;
    }
    // The values are joined the same way storedRows joins them, so the two results can be compared
    // directly.
    return values.join(u'|');
}

// Records every authority code the editor asks about. It answers true, meaning the code is
// refused, only for the code held in refuse.
struct Checks {
    QStringList asked;
    QString refuse;
    SmallDictEditor::NoAuthority function()
    {
        // The lambda captures this, so each Checks object is declared before its editor and
        // outlives it.
        return [this](const QString& code) {
            asked << code;
            return code == refuse;
        };
    }
};

} // namespace

class TestSmallDict : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void newSaveEditDelete_data()
    {
        QTest::addColumn<QString>("table");
        QTest::newRow("bank accounts") << QStringLiteral("TBankAccount");
        QTest::newRow("postal areas") << QStringLiteral("TPostalArea");
    }
    void newSaveEditDelete()
    {
        QFETCH(QString, table);
        const SmallDictDescription& d = dictNamed(table);
        test::TestDatabase t;
        test::ScriptedMessages messages;
        Checks checks;
        SmallDictEditor editor(d, t.db(), messages, checks.function());
        editor.open();
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：0 条"));
        QVERIFY(editor.canAdd() && editor.canEdit() && !editor.canRemove() && !editor.canSave());
        // The table is empty, so there is no row to edit.
        QVERIFY(!editor.edit()); // nothing to edit
        QVERIFY(!editor.remove()); // browse state

        QVERIFY(editor.add());
        QVERIFY(editor.isEditing());
        QVERIFY(!editor.canAdd() && !editor.canEdit() && editor.canRemove() && editor.canSave());
        // A second add is refused while a new row is still being edited.
        QVERIFY(!editor.add()); // not twice
        // The suffix " 1'" puts a single quote into every column, which checks that saving handles
        // quotes.
        const QString first = typeRow(editor, QStringLiteral(" 1'"));
        QVERIFY(editor.save());
        QVERIFY(!editor.isEditing());
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：1 条"));
        QCOMPARE(storedRows(t.db(), d), QStringList{first});

        QVERIFY(editor.add());
        const QString second = typeRow(editor, QStringLiteral(" 2"));
        QVERIFY(editor.save());
        // After the second save, the current row is the new one, at index 1.
        QCOMPARE(editor.current(), 1);
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：2 条"));

        // Edit the first row: one field changed, the other row untouched.
        editor.setCurrent(0);
        QVERIFY(editor.edit());
        // Moving the current row is ignored in the edit state.
        editor.setCurrent(1); // the row stays while editing
        QCOMPARE(editor.current(), 0);
        const QString focus = d.focusColumn;
        editor.setValue(focus, QStringLiteral("改过"));
        QVERIFY(editor.save());
        QString edited = first;
        // The first row was typed as each column name plus " 1'", so replacing the focus column's
        // value with "改过" gives the expected stored row.
        edited.replace(focus + QStringLiteral(" 1'"), QStringLiteral("改过"));
        QCOMPARE(storedRows(t.db(), d), QStringList({edited, second}));

        // Delete: in the edit state only, applied at once, back to browse.
        QVERIFY(editor.edit());
        QVERIFY(editor.remove());
        QVERIFY(!editor.isEditing());
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：1 条"));
        QCOMPARE(editor.current(), 0);
        QCOMPARE(storedRows(t.db(), d), QStringList{second});

        const QStringList expected = {d.newCode, d.newCode, d.editCode, d.editCode, d.deleteCode};
        QCOMPARE(checks.asked, expected);
        QVERIFY(messages.shown().isEmpty());
    }

    void refusedAuthorityStops_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("code");
        // Each table gets new, edit and delete rows. Only the bank-account dictionary has account
        // types, so the types row is added for it alone.
        for (const char* table : {"TBankAccount", "TPostalArea"}) {
            QTest::addRow("%s new", table) << table << "new"
                                           << "S02M04B01";
            QTest::addRow("%s edit", table) << table << "edit"
                                            << "S02M04B02";
            QTest::addRow("%s delete", table) << table << "delete"
                                              << "S02M04B03";
        }
        QTest::addRow("TBankAccount types") << "TBankAccount"
                                            << "types"
                                            << "S02M04B04";
    }
    void refusedAuthorityStops()
    {
        QFETCH(QString, table);
        QFETCH(QString, action);
        QFETCH(QString, code);
        const SmallDictDescription& d = dictNamed(table);
        test::TestDatabase t;
        // One existing row gives the edit and delete cases a target.
        t.db().insert(d.table, {{d.focusColumn, QStringLiteral("已有")}});
        const QStringList before = storedRows(t.db(), d);
        test::ScriptedMessages messages;
        Checks checks;
        checks.refuse = code;
        SmallDictEditor editor(d, t.db(), messages, checks.function());
        int opened = 0;
        // Counts how often the opener is called, so the test can confirm that a refused types
        // action never opens the list editor.
        editor.setOtherDictOpener([&](const QString&, const QString&) { ++opened; });
        editor.open();
        if (action == u"delete") {
            QVERIFY(editor.edit());
            QVERIFY(!editor.remove());
            // A refused delete leaves the row in place and keeps the editor in the edit state.
            QVERIFY(editor.isEditing()); // still editing the row that stays
        } else if (action == u"new") {
            QVERIFY(!editor.add());
            QVERIFY(!editor.isEditing());
        } else if (action == u"edit") {
            QVERIFY(!editor.edit());
            QVERIFY(!editor.isEditing());
        } else {
            QVERIFY(!editor.editTypes());
            QCOMPARE(opened, 0);
        }
        // The last code asked is the refused one, so the stop came from that check and not from an
        // earlier one.
        QCOMPARE(checks.asked.last(), code);
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：1 条"));
        QCOMPARE(storedRows(t.db(), d), before);
    }

    void closingInEditDiscards()
    {
        const SmallDictDescription& d = masters::postalAreaDict();
        test::TestDatabase t;
        t.db().insert(d.table, {{QStringLiteral("PaProvince"), QStringLiteral("江苏")}});
        test::ScriptedMessages messages;
        // This editor gets an empty authority function, and add and edit still go ahead.
        SmallDictEditor editor(d, t.db(), messages, {});
        editor.open();

        QVERIFY(editor.add());
        typeRow(editor, QStringLiteral(" 新"));
        editor.cancel();
        QCOMPARE(editor.counterText(), QStringLiteral("记录总数：1 条"));
        // Cancelling the new row returns the editor to the single existing row.
        QCOMPARE(editor.current(), 0);

        QVERIFY(editor.edit());
        editor.setValue(QStringLiteral("PaProvince"), QStringLiteral("浙江"));
        editor.cancel();
        QVERIFY(!editor.isEditing());
        QCOMPARE(editor.value(QStringLiteral("PaProvince")), QStringLiteral("江苏"));
        // Only PaProvince was set. The other four fields of the postal description are stored
        // empty, which gives "江苏" followed by four separators.
        QCOMPARE(storedRows(t.db(), d), QStringList{QStringLiteral("江苏||||")});
    }

    void postalCaptionsWriteTheirColumns()
    {
        // "邮编：" holds the postal code in PaAreaCode, "区号：" the area code in PaZip.
        const SmallDictDescription& d = masters::postalAreaDict();
        auto columnOf = [&](const QString& caption) {
            for (const auto& f : d.fields)
                if (f.caption == caption)
                    return f.column;
            return QString();
        };
        // The captions appear crossed against the column names, so the test pins which column each
        // caption writes.
        QCOMPARE(columnOf(QStringLiteral("邮编：")), QStringLiteral("PaAreaCode"));
        QCOMPARE(columnOf(QStringLiteral("区号：")), QStringLiteral("PaZip"));

        test::TestDatabase t;
        test::ScriptedMessages messages;
        SmallDictEditor editor(d, t.db(), messages, {});
        editor.open();
        QVERIFY(editor.add());
        editor.setValue(columnOf(QStringLiteral("邮编：")), QStringLiteral("215000"));
        editor.setValue(columnOf(QStringLiteral("区号：")), QStringLiteral("0512"));
        QVERIFY(editor.save());
        // The table holds a single row, so a scalar query without a WHERE clause reads that row.
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT PaAreaCode FROM TPostalArea")).toString(), QStringLiteral("215000"));
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT PaZip FROM TPostalArea")).toString(), QStringLiteral("0512"));
    }

    void accountTypes()
    {
        const SmallDictDescription& d = masters::bankAccountDict();
        test::TestDatabase t;
        test::ScriptedMessages messages;
        Checks checks;
        SmallDictEditor editor(d, t.db(), messages, checks.function());
        QStringList opened;
        editor.setOtherDictOpener([&](const QString& type, const QString& caption) {
            opened << type << caption;
            // What the user adds in the list editor is offered the next time the box is entered.
            t.db().insert(QStringLiteral("DicOther"), {{"OtherType", type}, {"OtherName", QStringLiteral("临时账户")}});
        });
        editor.open();
        QVERIFY(editor.hasTypes());
        // The account type the opener inserts is not offered before the types editor has been
        // opened.
        QVERIFY(!editor.comboItems(QStringLiteral("BaType")).items.contains(QStringLiteral("临时账户")));
        const config::ComboItems seeded = editor.comboItems(QStringLiteral("BaType"));
        QCOMPARE(seeded.items.value(0), QString()); // the empty first choice
        QVERIFY(seeded.items.contains(QStringLiteral("基本存款账户")));
        // Keys equal the items, so the text itself is what gets stored for the chosen entry.
        QCOMPARE(seeded.keys, seeded.items);
        // The bank-name field offers no choices.
        QVERIFY(editor.comboItems(QStringLiteral("BaBankName")).items.isEmpty());

        QVERIFY(editor.editTypes());
        // The opener receives the dictionary name and the caption, and the check asks only for the
        // types authority code.
        QCOMPARE(opened, QStringList({QStringLiteral("账户类别"), QStringLiteral("银行账户管理 - [账户类别]")}));
        QCOMPARE(checks.asked, QStringList{QStringLiteral("S02M04B04")});
        // Asking for the combo items again now includes the entry the opener inserted.
        QVERIFY(editor.comboItems(QStringLiteral("BaType")).items.contains(QStringLiteral("临时账户")));

        // The postal-area dictionary has no account types.
        QVERIFY(!SmallDictEditor(masters::postalAreaDict(), t.db(), messages, {}).hasTypes());
    }
};

QTEST_MAIN(TestSmallDict)
#include "tst_small_dict.moc"
