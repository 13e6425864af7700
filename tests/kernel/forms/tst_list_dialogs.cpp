// The edit dialog of the master lists deletes only the row its user looked at: a row another
// workstation changed after it was read is kept, with the reason; one deleted meanwhile is
// reported as gone; a row the dialog itself has just saved is deleted at once, without a
// Refresh. Run over the client list and the paged goods list (with its pictures).

#include "kernel/forms/ListController.h"
#include "kernel/session/Session.h"
#include "masters/model/MasterLists.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QTest>

using namespace lumeno;
using forms::ListController;
using forms::ListEditController;

namespace {

// Runs each of the two master lists through four things that can happen between reading a row in
// the edit dialog and pressing Delete. kind supplies, per list, its descriptor, table, key column,
// a column to change and one row to store. Each case opens the list and shows the row keyed C1 in
// View. It then changes or deletes that row through a second connection, or edits it through the
// dialog's own Save, and answers the delete question with Ok. Finally it checks what Delete
// returned, the last message other than the question, and what is still stored.
struct Kind {
    forms::ListDescriptor descriptor;
    QString table, key, changed; // the column the other workstation (or Edit) changes
    QVariantMap row;
};

// Any name other than clients yields the goods list. Both rows use the key C1, which the test
// locates, filters on and names in the expected refusal.
Kind kind(const QString& name)
{
    if (name == u"clients")
        return {masters::clientList(), QStringLiteral("TClient"), QStringLiteral("ClientCode"), QStringLiteral("ClientTel"),
            {{"ClientFlag", QString::fromUtf8(masters::kClientFlag)}, {"ClientCode", "C1"}, {"ClientName", "甲公司"},
                {"ClientType", "01"}, {"ClientTel", "021-1"}, {"ClientSalesman", "张三"}}};
    // The picture bytes contain zero bytes, so the length 12 is passed to QByteArray; without it
    // the array would end at the first zero.
    return {masters::goodsList(), QStringLiteral("TGoods"), QStringLiteral("GoodsCode"), QStringLiteral("GoodsSpec"),
        {{"GoodsCode", "C1"}, {"GoodsName", "配电柜"}, {"GoodsType", "01"}, {"GoodsSpec", "800×600"}, {"GoodsQDPrice", 1280.5},
            {"GImage01", QByteArray("\xff\xd8\xff\xe0\0\x10JFIF\0\xff", 12)}}};
}

} // namespace

class TestListDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Each list gets the same four rows. done is what Delete must return; message is the last text
    // Delete shows other than its question, and is empty when it shows none.
    void deleteOnlyWhatWasSeen_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("before"); // what happens between reading the row and Delete
        QTest::addColumn<bool>("done");
        QTest::addColumn<QString>("message");
        const QString changed = QStringLiteral("删除失败：记录“C1”在您查看之后已被其他操作员修改，没有删除。请刷新后查看。");
        const QString gone = QStringLiteral("删除失败或者已经没有记录可删除！");
        for (const char* list : {"clients", "goods"}) {
            QTest::addRow("%s: nothing", list) << list << "nothing" << true << "";
            QTest::addRow("%s: changed elsewhere", list) << list << "changed elsewhere" << false << changed;
            QTest::addRow("%s: deleted elsewhere", list) << list << "deleted elsewhere" << false << gone;
            QTest::addRow("%s: saved here, then at once", list) << list << "saved here" << true << "";
        }
    }
    void deleteOnlyWhatWasSeen()
    {
        QFETCH(QString, list);
        QFETCH(QString, before);
        QFETCH(bool, done);
        QFETCH(QString, message);
        const Kind k = kind(list);
        test::TestDatabase t;
        Session session;
        session.CurOperatorName = QStringLiteral("张三");
        test::ScriptedMessages messages;
        const QString group = k.descriptor.typeGroup;
        // Type 01 of the list's group is deleted before it is inserted, so the insert works
        // whether or not the test database already holds it.
        t.db().exec(QStringLiteral("DELETE FROM DicType WHERE TypeGroup = ? AND TypeCode = '01'"), {group});
        t.db().insert(QStringLiteral("DicType"), {{"TypeGroup", group}, {"TypeCode", "01"}, {"TypeName", "类01"}});
        t.db().insert(k.table, k.row);
        // The check returns false for every code, so no action of the list or the dialog is
        // refused.
        ListController rows(k.descriptor, t.db(), session, messages, [](const QString&, bool) { return false; });
        rows.open();
        // The dialog works on the row the list has current, so C1 must be located first.
        QVERIFY(rows.locateKey(QStringLiteral("C1"), false));
        ListEditController dialog(rows);
        // This is the read Delete is held to: everything below happens after the row was seen.
        dialog.show(ListEditController::Mode::View);
        QCOMPARE(dialog.value(k.key).toString(), QStringLiteral("C1"));

        // A second connection to the same database stands in for the other workstation.
        auto other = t.openAnother();
        const QString where = QStringLiteral(" WHERE ") + k.key + QStringLiteral(" = 'C1'");
        if (before == u"changed elsewhere") {
            other->exec(
                QStringLiteral("UPDATE ") + k.table + QStringLiteral(" SET ") + k.changed + QStringLiteral(" = ?") + where,
                {QStringLiteral("他改过")});
        } else if (before == u"deleted elsewhere") {
            other->exec(QStringLiteral("DELETE FROM ") + k.table + where);
        } else if (before == u"saved here") {
            // The dialog's own Save rewrites the row. Delete must count that write as its own,
            // with no Refresh between, and still delete the row.
            QVERIFY(dialog.edit());
            dialog.setValue(k.changed, QStringLiteral("改过"));
            QVERIFY2(dialog.save(), qPrintable(messages.lastText()));
        }
        // Only messages shown from here on count, and Ok is queued as the answer to the delete
        // question.
        const qsizetype shown = messages.shown().size();
        messages.answer(MessageButton::Ok);
        QCOMPARE(dialog.remove(), done);
        QString said;
        // The delete question is skipped, so said ends as the last refusal or error text, or stays
        // empty.
        for (qsizetype i = shown; i < messages.shown().size(); ++i)
            if (messages.shown().at(i).text != QString::fromUtf8(ListEditController::kDeleteQuestion))
                said = messages.shown().at(i).text;
        QCOMPARE(said, message);
        const QVariant stored = t.db().scalar(QStringLiteral("SELECT ") + k.changed + QStringLiteral(" FROM ") + k.table + where);
        // When the row is gone, scalar gives either no value or a null one; otherwise the other
        // connection's write must still be stored.
        if (done || before == u"deleted elsewhere")
            QVERIFY(!stored.isValid() || stored.isNull());
        else
            QCOMPARE(stored.toString(), QStringLiteral("他改过")); // the other's change stands
    }
};

QTEST_GUILESS_MAIN(TestListDialogs)
#include "tst_list_dialogs.moc"
