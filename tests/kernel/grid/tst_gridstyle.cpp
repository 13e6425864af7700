// The grid style window's behaviour without its widgets, on the engine the test runs on:
// choosing and reloading a grid (ShowID gap-free), the column dialogs writing at once (moves,
// hides, the ends), browse and edit states, what a save writes, a save the database refuses,
// column widths from the preview, one footer colour for all grids, and the back-office list.

#include "kernel/db/Database.h"
#include "kernel/db/Query.h"
#include "kernel/db/RecordSet.h"
#include "kernel/grid/GridStyleController.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno::grid;
using lumeno::db::Database;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

constexpr int kClients = 9; // the client list: some columns shown, some hidden

struct Position {
    int showId;
    QString field;
};

QList<Position> positions(Database& db, int gridId)
{
    QList<Position> out;
    lumeno::db::Query q(db, QStringLiteral("SELECT ShowID, FieldName FROM DicGrids WHERE GridID = ? ORDER BY ShowID, GridsID"));
    q.bind(gridId).exec();
    while (q.next())
        out.append({q.value(0).toInt(), q.value(1).toString()});
    return out;
}

QStringList fieldsInOrder(Database& db, int gridId)
{
    QStringList out;
    for (const Position& p : positions(db, gridId))
        out << p.field;
    return out;
}

void verifyGapFree(Database& db, int gridId)
{
    const auto ps = positions(db, gridId);
    for (int i = 0; i < ps.size(); ++i)
        QCOMPARE(ps[i].showId, i + 1);
}

int value(Database& db, const QString& sql, const QVariantList& values = {})
{
    return db.scalar(sql, values).toInt();
}

const GridFieldsController::Item* find(const QList<GridFieldsController::Item>& items, const QString& field)
{
    for (const auto& it : items)
        if (it.FieldName == field)
            return &it;
    return nullptr;
}

} // namespace

class TestGridStyle : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each slot opens its own TestDatabase and controller, so no slot depends on state left by
    // another.
    void reloadRenumbersShowIdGapFree()
    {
        TestDatabase t;
        Database& db = t.db();
        // Gaps, a tie and a negative position, as hand edits leave them.
        db.exec(QStringLiteral("UPDATE DicGrids SET ShowID = ShowID * 10 WHERE GridID = ?"), {kClients});
        // Starting from ShowIDs multiplied by ten, the row at 30 is moved onto 20 to tie with it,
        // and the row at 50 becomes -5, ahead of every other row; the stored order now has gaps, a
        // tie and a negative value.
        db.exec(QStringLiteral("UPDATE DicGrids SET ShowID = 20 WHERE GridID = ? AND ShowID = 30"), {kClients});
        db.exec(QStringLiteral("UPDATE DicGrids SET ShowID = -5 WHERE GridID = ? AND ShowID = 50"), {kClients});
        // Taken before the controller opens, so the comparison after chooseGrid shows that the
        // reload kept the order the hand edits produced and changed only the numbers.
        const QStringList before = fieldsInOrder(db, kClients);

        ScriptedMessages messages;
        GridStyleController c(db, messages);
        c.open();
        // open fills the list of offered grids, more than thirty in the seeded data, and chooses
        // none; gridId reports that as -1.
        QVERIFY(c.gridList().recordCount() > 30);
        QCOMPARE(c.gridId(), -1);
        // chooseGrid loads the grid's style and columns and renumbers the grid's ShowIDs in the
        // database, as the checks below show.
        QVERIFY(c.chooseGrid(kClients));
        QCOMPARE(c.gridId(), kClients);
        QCOMPARE(c.style().ShowText, QStringLiteral("客户明细表"));
        QVERIFY(c.style().ShowAll);
        QCOMPARE(fieldsInOrder(db, kClients), before);
        verifyGapFree(db, kClients);
        QCOMPARE(c.columnList().recordCount(), before.size());
        // The renumbering is written straight to DicGrids, so the column list holds no pending
        // edits afterwards.
        QVERIFY(!c.columnList().hasPendingChanges());
        // The preview lays the grid out with every column, hidden ones too.
        QCOMPARE(c.previewLayout().columns.size(), before.size());
        // A grid the list does not offer cannot be chosen.
        QVERIFY(!c.chooseGrid(1));
        // A refused choice leaves the earlier grid chosen.
        QCOMPARE(c.gridId(), kClients);
        // Neither the renumbering nor the refused choice shows a message.
        QVERIFY(messages.shown().isEmpty());
    }

    void columnDialogsWriteAtOnceAndReloadRenumbers()
    {
        TestDatabase t;
        Database& db = t.db();
        ScriptedMessages messages;
        GridStyleController c(db, messages);
        c.open();
        QVERIFY(c.chooseGrid(kClients));
        // Counts every column, shown or hidden, so later checks can confirm that the two dialog
        // lists together always cover the whole grid.
        const int total = c.columnList().recordCount();

        // The dialog works on the database apart from the style controller; each change it makes
        // is read back below from DicGrids with plain queries, before any reload.
        GridFieldsController v(db, messages, kClients, GridFieldsController::Kind::Visibility);
        QCOMPARE(v.caption(), QStringLiteral("设置字段显隐性"));
        QCOMPARE(v.offTitle(), QStringLiteral("隐藏的字段"));
        QCOMPARE(v.onTitle(), QStringLiteral("显示的字段"));
        QCOMPARE(v.offItems().size() + v.onItems().size(), total);
        const int shown = int(v.onItems().size());
        // The steps below move the first and last shown columns and hide the third, so at least
        // four shown columns are needed, plus a hidden one to show.
        QVERIFY(shown >= 4 && !v.offItems().isEmpty());

        // Moves swap with the shown neighbour; hidden columns between them stay where they are.
        const auto first = v.onItems()[0];
        const auto second = v.onItems()[1];
        // moveDown on the first shown column swaps it with the second shown one.
        QVERIFY(v.moveDown(first.GridsID));
        QCOMPARE(v.onItems()[1].GridsID, first.GridsID);
        QCOMPARE(v.onItems()[0].GridsID, second.GridsID);
        // Moving it back up restores the starting order, so the next moveUp finds nothing above
        // it.
        QVERIFY(v.moveUp(first.GridsID));
        QVERIFY(v.moveUp(first.GridsID) == false); // already first
        // A refused move returns false and shows a message with a title; ScriptedMessages keeps
        // each message for these checks.
        QCOMPARE(messages.lastText(), QStringLiteral("当前选择的字段已经显示在第一位！"));
        QCOMPARE(messages.shown().last().title, QStringLiteral("提示"));
        const auto last = v.onItems().last();
        // Remembered so that, after the reload, the test can check that the last column sits
        // directly above it.
        const auto beforeLast = v.onItems()[shown - 2];
        QVERIFY(!v.moveDown(last.GridsID));
        QCOMPARE(messages.lastText(), QStringLiteral("当前选择的字段已经显示在最后！"));
        QVERIFY(v.moveUp(last.GridsID));
        // One moveUp on the last shown column puts it at index shown - 2, just above the column
        // that was before it.
        QCOMPARE(v.onItems()[shown - 2].GridsID, last.GridsID);

        // Hide and show.
        const auto hideMe = v.onItems()[2];
        // turnOff writes Show = 0 at once, and the item moves from the on list to the off list.
        v.turnOff(hideMe.GridsID);
        QCOMPARE(v.onItems().size(), shown - 1);
        QVERIFY(find(v.offItems(), hideMe.FieldName));
        QCOMPARE(value(db, QStringLiteral("SELECT Show FROM DicGrids WHERE GridsID = ?"), {hideMe.GridsID}), 0);
        // The last hidden column; turnOn appends it to the end of the shown list.
        const auto showMe = v.offItems().last();
        v.turnOn(showMe.GridsID);
        QVERIFY(find(v.onItems(), showMe.FieldName));
        QCOMPARE(v.onItems().last().GridsID, showMe.GridsID);
        // The reload renumbers what the dialog left, keeping its order.
        const QStringList order = fieldsInOrder(db, kClients);
        // The style controller's reload renumbers ShowIDs; the field order taken just before must
        // come through unchanged.
        c.reload();
        verifyGapFree(db, kClients);
        QCOMPARE(fieldsInOrder(db, kClients), order);
        QCOMPARE(c.columnList().recordCount(), total);
        // The dialog reloads too, so its lists reflect the renumbered rows.
        v.reload();
        // Index of a column among the shown items, or -1 when it is not shown.
        auto at = [&](int gridsId) {
            for (int i = 0; i < v.onItems().size(); ++i)
                if (v.onItems()[i].GridsID == gridsId)
                    return i;
            return -1;
        };
        QCOMPARE(at(last.GridsID) + 1, at(beforeLast.GridsID)); // the moves survive the renumbering
        QVERIFY(find(v.offItems(), hideMe.FieldName));

        v.turnOffAll();
        QVERIFY(v.onItems().isEmpty());
        // turnOffAll hides every column of this grid, as the count of shown rows confirms.
        QCOMPARE(value(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID = ? AND Show = 1"), {kClients}), 0);
        v.turnOnAll();
        QCOMPARE(v.onItems().size(), total);
        // Only this grid changes: other grids still have hidden columns after turnOnAll.
        QCOMPARE(value(db, QStringLiteral("SELECT count(*) FROM DicGrids WHERE GridID <> ? AND Show = 0"), {kClients}) > 0, true);

        // The sum dialog: the same lists over SumField, and no ordering.
        GridFieldsController s(db, messages, kClients, GridFieldsController::Kind::Sum);
        QCOMPARE(s.caption(), QStringLiteral("设置合计字段[数字类型]"));
        QCOMPARE(s.offTitle(), QStringLiteral("非合计字段"));
        QCOMPARE(s.onTitle(), QStringLiteral("合计字段"));
        const auto sumMe = s.offItems().first();
        s.turnOn(sumMe.GridsID);
        // One column turned on gives exactly one summed column, so the seeded client grid starts
        // with none.
        QCOMPARE(s.onItems().size(), 1);
        QCOMPARE(value(db, QStringLiteral("SELECT SumField FROM DicGrids WHERE GridsID = ?"), {sumMe.GridsID}), 1);
        // The sum dialog refuses moves even for a column that is on.
        QVERIFY(!s.moveUp(sumMe.GridsID));
        s.turnOffAll();
        QVERIFY(s.onItems().isEmpty());
    }

    void statesAndCaption()
    {
        TestDatabase t;
        ScriptedMessages messages;
        GridStyleController c(t.db(), messages);
        c.open();
        QCOMPARE(c.caption(), QStringLiteral("网格风格"));
        // In browse state the window can start editing but cannot save, and its fields are
        // read-only.
        QVERIFY(c.canEdit() && !c.canSave() && c.fieldsReadOnly());
        // Nothing chosen: the message with an empty title, no state change.
        QVERIFY(!c.edit());
        QCOMPARE(messages.lastText(), QStringLiteral("请先选择目标表。"));
        QCOMPARE(messages.shown().last().title, QString());
        // save and prepareFieldsDialog are refused in the same way; each refusal shows one
        // message, three in all.
        QVERIFY(!c.save(TDicGrid(), false));
        QVERIFY(!c.prepareFieldsDialog());
        QCOMPARE(messages.shown().size(), 3);
        QVERIFY(!c.isEditing());

        QVERIFY(c.chooseGrid(4));
        QVERIFY(c.edit());
        // A second edit still returns true and changes nothing.
        QVERIFY(c.edit());
        QCOMPARE(c.caption(), QStringLiteral("网格风格[编辑中...]")); // appended once
        QVERIFY(!c.canEdit() && c.canSave() && !c.fieldsReadOnly());
        // In edit state the column list can be edited in place.
        QVERIFY(c.isColumnListEditable());
        // Choosing again returns to browse state.
        QVERIFY(c.chooseGrid(5));
        QVERIFY(!c.isEditing() && !c.isColumnListEditable());
        QCOMPARE(c.caption(), QStringLiteral("网格风格"));
    }

    // Rows give a column index, the footer flag and the stored value: with the footer on, 0 or
    // above is kept and anything below 0 becomes 1; with it off, -1 is stored whatever the column.
    void footerColumnToSave_data()
    {
        QTest::addColumn<int>("column");
        QTest::addColumn<bool>("footerOn");
        QTest::addColumn<int>("stored");
        QTest::newRow("on, a column") << 3 << true << 3;
        QTest::newRow("on, first column") << 0 << true << 0;
        QTest::newRow("on, -1 becomes 1") << -1 << true << 1;
        QTest::newRow("on, below -1 becomes 1") << -9 << true << 1;
        QTest::newRow("off: -1") << 3 << false << -1;
    }
    void footerColumnToSave()
    {
        QFETCH(int, column);
        QFETCH(bool, footerOn);
        QFETCH(int, stored);
        // footerColumnToSave is static, so it is checked without a database or controller.
        QCOMPARE(GridStyleController::footerColumnToSave(column, footerOn), stored);
    }

    void saveWritesTheGridRowAndTheColumnRows()
    {
        TestDatabase t;
        Database& db = t.db();
        ScriptedMessages messages;
        GridStyleController c(db, messages);
        c.open();
        QVERIFY(c.chooseGrid(kClients));
        QVERIFY(c.edit());
        // An in-place edit of the column list, and the window's fields.
        const int row = c.columnList().locate(QStringLiteral("FieldName"), QStringLiteral("ClientName"));
        QVERIFY(row >= 0);
        // The caption change is held in the column list until save writes it.
        c.columnList().setValue(row, QStringLiteral("Caption"), QStringLiteral("客户全称"));
        TDicGrid f = c.style();
        f.FlatFlag = true;
        f.RowSelect = false;
        f.STFilter = true;
        f.EhMultiSortMarking = true;
        f.EhFootText = QStringLiteral("总计");
        // -1 with the footer on; footerColumnToSave turns it into 1, as the stored value below
        // shows.
        f.EhSumList = -1;
        f.EhSumListCol = QColor(0x12, 0xAB, 0xEF);
        f.FrozenCols = 3;
        f.Formula = QStringLiteral("ClientName");
        // The second argument is the footer flag; a successful save ends edit state and shows no
        // message.
        QVERIFY(c.save(f, true));
        QVERIFY(!c.isEditing());
        QCOMPARE(c.caption(), QStringLiteral("网格风格"));
        QVERIFY(messages.shown().isEmpty());

        // Reads one DicGrid column of the chosen grid by name; the name is pasted into the SQL
        // because a column name cannot be bound as a parameter.
        auto grid = [&](const char* field) {
            return db.scalar(QStringLiteral("SELECT %1 FROM DicGrid WHERE GridID = ?").arg(QLatin1String(field)), {kClients});
        };
        QCOMPARE(grid("FlatFlag").toInt(), 1);
        QCOMPARE(grid("RowSelect").toInt(), 0);
        QCOMPARE(grid("STFilter").toInt(), 1);
        QCOMPARE(grid("EhMultiSortMarking").toInt(), 1);
        QCOMPARE(grid("EhFootText").toString(), QStringLiteral("总计"));
        QCOMPARE(grid("EhSumList").toInt(), 1); // footer on with no column: 1
        // Stored as # followed by six uppercase hex digits: 0x12, 0xAB, 0xEF give #12ABEF.
        QCOMPARE(grid("EhSumListCol").toString(), QStringLiteral("#12ABEF"));
        QCOMPARE(grid("FrozenCols").toInt(), 3);
        QCOMPARE(grid("Formula").toString(), QStringLiteral("ClientName"));
        // The in-place caption edit reached DicGrids through the same save.
        QCOMPARE(GetGridCaption(db, kClients, QStringLiteral("ClientName")), QStringLiteral("客户全称"));
        // The window shows what was stored.
        QCOMPARE(c.style().EhSumList, 1);
        // The preview's footer text column follows the stored 1, not the -1 that was passed in.
        QCOMPARE(c.previewLayout().flags->footerTextColumn, 1);

        // Footer off.
        QVERIFY(c.edit());
        // edit is needed again because the save returned to browse state; saving with the footer
        // off stores -1 and hides the footer in the preview.
        f = c.style();
        QVERIFY(c.save(f, false));
        QCOMPARE(grid("EhSumList").toInt(), -1);
        QVERIFY(!c.previewLayout().flags->footerVisible);
    }

    // A formula the module that runs it refuses is not stored: the window says why and stays
    // in edit; one it takes is stored.
    void aRefusedFormulaIsNotStored()
    {
        TestDatabase t;
        Database& db = t.db();
        ScriptedMessages messages;
        // The checker returns a non-empty reason to refuse and an empty string to accept; this one
        // refuses any formula containing ';' on the client grid.
        GridStyleController::setFormulaCheck([](int gridId, const QString& formula) {
            return gridId == kClients && formula.contains(u';') ? QStringLiteral("第5个字符起：不能含有“;”") : QString();
        });
        GridStyleController c(db, messages);
        c.open();
        QVERIFY(c.chooseGrid(kClients));
        // The stored formula before the refused save, compared after it to show that nothing was
        // written.
        const QVariant before = db.scalar(QStringLiteral("SELECT Formula FROM DicGrid WHERE GridID = ?"), {kClients});
        QVERIFY(c.edit());
        TDicGrid f = c.style();
        f.Formula = QStringLiteral("A=1; DELETE FROM SysLog");
        // Refused: save returns false, the window stays in edit and the message carries the
        // checker's reason.
        QVERIFY(!c.save(f, true));
        QVERIFY(c.isEditing());
        QVERIFY2(messages.lastText().contains(QStringLiteral("第5个字符起")), qPrintable(messages.lastText()));
        QCOMPARE(db.scalar(QStringLiteral("SELECT Formula FROM DicGrid WHERE GridID = ?"), {kClients}), before);
        f.Formula = QStringLiteral("A=1");
        QVERIFY(c.save(f, true));
        QCOMPARE(db.scalar(QStringLiteral("SELECT Formula FROM DicGrid WHERE GridID = ?"), {kClients}).toString(),
            QStringLiteral("A=1"));
        // The checker is static, so it is reset here to keep it out of later slots.
        GridStyleController::setFormulaCheck({});
    }

    void aSaveTheDatabaseRefusesIsReported()
    {
        TestDatabase t;
        Database& db = t.db();
        // A second connection to the same test database, acting as another workstation.
        auto other = t.openAnother();
        ScriptedMessages messages;
        GridStyleController c(db, messages);
        c.open();
        QVERIFY(c.chooseGrid(kClients));

        // Another workstation changed the same column row meanwhile.
        QVERIFY(c.edit());
        const int row = c.columnList().locate(QStringLiteral("FieldName"), QStringLiteral("ClientName"));
        c.columnList().setValue(row, QStringLiteral("Caption"), QStringLiteral("我的标题"));
        other->exec(QStringLiteral("UPDATE DicGrids SET Caption = ? WHERE GridID = ? AND FieldName = ?"),
            {QStringLiteral("别人的标题"), kClients, QStringLiteral("ClientName")});
        // The column row changed under the pending edit, so the save is refused with a
        // warning-titled message and the warning icon.
        QVERIFY(!c.save(c.style(), false));
        QCOMPARE(messages.lastText(), QStringLiteral("编辑冲突，保存操作被终止！"));
        QCOMPARE(messages.shown().last().title, QStringLiteral("警告"));
        QCOMPARE(messages.shown().last().icon, lumeno::MessageIcon::Warning);
        QCOMPARE(c.caption(), QStringLiteral("网格风格[数据被保护，请关闭本窗体并重新加载后再试！]"));
        // The other connection's caption stays in the database, while the window's own change is
        // still pending, not discarded.
        QCOMPARE(GetGridCaption(db, kClients, QStringLiteral("ClientName")), QStringLiteral("别人的标题"));
        QVERIFY(c.columnList().hasPendingChanges()); // nothing of it was written, nothing lost

        // And the grid row.
        QVERIFY(c.chooseGrid(4));
        QVERIFY(c.edit());
        // This time the grid row itself changes on the other connection between edit and save.
        other->exec(QStringLiteral("UPDATE DicGrid SET FrozenCols = 5 WHERE GridID = 4"));
        TDicGrid f = c.style();
        f.FrozenCols = 1;
        // Cleared so that the last message checked below comes from this save alone.
        messages.clear();
        QVERIFY(!c.save(f, false));
        QCOMPARE(messages.lastText(), QStringLiteral("编辑冲突，保存操作被终止！"));
        QCOMPARE(value(db, QStringLiteral("SELECT FrozenCols FROM DicGrid WHERE GridID = 4")), 5);
        QVERIFY(c.caption().endsWith(QStringLiteral("[数据被保护，请关闭本窗体并重新加载后再试！]")));
        QVERIFY(!c.caption().contains(QStringLiteral("[编辑中...]")));
        // After a second refusal the caption carries the protected suffix once, without the edit
        // suffix.
        QCOMPARE(c.caption().count(QStringLiteral("[数据被保护")), 1);
    }

    void columnWidthsAndOneFooterColour()
    {
        TestDatabase t;
        Database& db = t.db();
        // Gives grid 4's second column a title button, which the width checks below depend on.
        db.exec(QStringLiteral("UPDATE DicGrids SET TitleButton = 1 WHERE GridID = 4 AND ShowID = 2"));
        ScriptedMessages messages;
        GridStyleController c(db, messages);
        c.open();
        QVERIFY(c.chooseGrid(4));
        QVERIFY(c.edit());
        const auto layout = c.previewLayout();
        QList<int> widths;
        for (int i = 0; i < layout.columns.size(); ++i)
            widths << layout.columns[i].width + (i < 3 ? 7 : 0); // the user widened the first three
        c.saveColumnWidths(widths);
        // "统一" spreads the window's colour, which the save writes into the chosen grid's row.
        TDicGrid f = c.style();
        f.EhSumListCol = QColor(0xAB, 0xCD, 0xEF);
        // The colour goes in as an HTML string built by ColorToHtml from the same QColor that the
        // save then writes.
        c.unifyFooterColour(ColorToHtml(f.EhSumListCol));
        QVERIFY(c.save(f, false));
        const auto after = c.previewLayout();
        for (int i = 0; i < layout.columns.size(); ++i)
            QCOMPARE(after.columns[i].width, widths[i]); // the title button's ten pixels counted once
        // The title-button column is stored as 160 + 7, while the preview reads back exactly the
        // width passed in.
        QCOMPARE(value(db, QStringLiteral("SELECT Width FROM DicGrids WHERE GridID = 4 AND ShowID = 2")), 160 + 7);
        // Every offered grid, ShowFlag = 1, now carries the one colour.
        QCOMPARE(value(db, QStringLiteral("SELECT count(*) FROM DicGrid WHERE ShowFlag = 1 AND EhSumListCol <> '#ABCDEF'")), 0);
        // Only the rows of the list: grids not offered keep theirs.
        QCOMPARE(
            db.scalar(QStringLiteral("SELECT EhSumListCol FROM DicGrid WHERE GridID = 1")).toString(), QStringLiteral("#FDE9D9"));
    }

    void backOfficeListsEveryGrid()
    {
        TestDatabase t;
        Database& db = t.db();
        ScriptedMessages messages;
        GridStyleController c(db, messages);
        c.open();
        const int offered = c.gridList().recordCount();
        // The offered list holds exactly the grids with ShowFlag = 1.
        QCOMPARE(offered, value(db, QStringLiteral("SELECT count(*) FROM DicGrid WHERE ShowFlag = 1")));
        QVERIFY(!c.isBackOfficeButtonVisible());
        c.toggleBackOfficeButton(); // F12
        QVERIFY(c.isBackOfficeButtonVisible());
        QVERIFY(!c.isBackOffice());
        // The back-office list holds every DicGrid row, including grids that are not offered.
        c.showBackOffice();
        QVERIFY(c.isBackOffice());
        QCOMPARE(c.gridList().recordCount(), value(db, QStringLiteral("SELECT count(*) FROM DicGrid")));
        // Grid 1 can be chosen only from the back-office list.
        QVERIFY(c.chooseGrid(1)); // the column list's own grid
        QVERIFY(c.edit());
        c.toggleBackOfficeButton(); // F12 again: the offered grids, browse state
        QVERIFY(!c.isBackOfficeButtonVisible());
        QVERIFY(!c.isBackOffice());
        QVERIFY(!c.isEditing());
        QCOMPARE(c.gridList().recordCount(), offered);
        QCOMPARE(c.gridId(), -1); // grid 1 is not in that list
    }

    void columnDialogsKeepPendingEdits()
    {
        TestDatabase t;
        Database& db = t.db();
        ScriptedMessages messages;
        GridStyleController c(db, messages);
        c.open();
        QVERIFY(c.chooseGrid(kClients));
        QVERIFY(c.edit());
        c.columnList().setValue(0, QStringLiteral("Caption"), QStringLiteral("改过的"));
        // prepareFieldsDialog writes the pending caption edit first, so the list has nothing
        // pending while the dialog works on the stored rows.
        QVERIFY(c.prepareFieldsDialog());
        QVERIFY(!c.columnList().hasPendingChanges());
        c.reload(); // what the dialog's OK does
        // The reload shows the caption edit was stored, not dropped.
        QCOMPARE(c.columnList().value(0, QStringLiteral("Caption")).toString(), QStringLiteral("改过的"));
    }
};

// Runs the slots without a GUI application.
QTEST_GUILESS_MAIN(TestGridStyle)
#include "tst_gridstyle.moc"
