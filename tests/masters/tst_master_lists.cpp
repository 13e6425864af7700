// The client, supplier and goods lists and their dialogs without a screen: type filters, the
// own-partners restriction, uniqueness over both kinds, the refusals of Delete, goods pages,
// codes and Copy, the stored row read back after Save, the name lookup and merging partners.

#include "kernel/config/ConfigStore.h"
#include "kernel/config/Lookups.h"
#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/Schema.h"
#include "kernel/forms/ListController.h"
#include "kernel/session/Session.h"
#include "masters/model/MasterLists.h"
#include "tests/support/LateWriter.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QSet>
#include <QTest>

using namespace lumeno;
using forms::EditorSpec;
using forms::ListController;
using forms::ListEditController;

namespace {

// Builds one list over a fresh test database, a scripted message box and a session with a set
// operator, for the list descriptor given. Members are built in declaration order, so t, session
// and messages exist before list is built from them.
struct Fixture {
    // held names the own-rows rights granted. The callback given to the list returns true when a
    // code is not allowed and ignores its second argument. It reads the fixture's fields on each
    // call, so deniedCodes set after construction still takes effect.
    explicit Fixture(const forms::ListDescriptor& d, QStringList held = {})
        : heldCodes(std::move(held))
        , list(d, t.db(), session, messages, [this](const QString& code, bool) { return !allowed(code); })
    {
        // The own-partners restriction compares this operator name with ClientSalesman.
        session.CurOperatorName = QStringLiteral("张三");
        session.CurOperatorCode = QStringLiteral("0002");
    }
    // Codes of the form S03B0?B08, other than those under S03B01 (for example "S03B02B08"), are
    // granted only when listed in heldCodes. Every other code, "S03B01B08" included, is granted
    // unless it is in deniedCodes.
    bool allowed(const QString& code) const
    {
        // every command is granted; the own-rows rights only when listed
        if (code.endsWith(QLatin1String("B08")) && code.startsWith(QLatin1String("S03B0"))
            && !code.startsWith(QLatin1String("S03B01")))
            return heldCodes.contains(code);
        return !deniedCodes.contains(code);
    }

    // Each fixture gets its own database, so no test sees another test's rows.
    test::TestDatabase t;
    Session session;
    test::ScriptedMessages messages;
    QStringList heldCodes;
    QStringList deniedCodes;
    ListController list;
};

// Clients and suppliers share the TClient table and differ only by ClientFlag. Type and salesman
// default to empty strings, which are still written by the insert.
void addPartner(db::Database& db, const QString& flag, const QString& code, const QString& name, const QString& type = {},
    const QString& salesman = {})
{
    db.insert(QStringLiteral("TClient"),
        {{"ClientFlag", flag}, {"ClientCode", code}, {"ClientName", name}, {"ClientType", type}, {"ClientSalesman", salesman}});
}

// Each type is named "类" plus its code, so code "01" gets "类01". That is why tests choose types as
// "01-类01" and expect TypeName "类01".
void addType(db::Database& db, const QString& group, const QString& code)
{
    db.insert(QStringLiteral("DicType"),
        {{"TypeGroup", group}, {"TypeCode", code}, {"TypeName", QString(QStringLiteral("类") + code)}});
}

// Reads one field of every row of a record set as text, in the set's order.
QStringList column(db::RecordSet& rs, const QString& field)
{
    // Everything is fetched before counting, so the loop below covers the whole result.
    rs.fetchAll();
    QStringList values;
    for (int row = 0; row < rs.recordCount(); ++row)
        values << rs.value(row, field).toString();
    return values;
}

// The two flags as QStrings, used both for inserting rows and for comparing ClientFlag.
const QString kClient = QString::fromUtf8(masters::kClientFlag);
const QString kSupplier = QString::fromUtf8(masters::kSupplierFlag);

} // namespace

class TestMasterLists : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void typeNodeSelectsItsSubtypes()
    {
        Fixture f(masters::clientList());
        // Types nest by code prefix: "0101" and "010203" lie under "01", while "02" does not.
        for (const char* code : {"01", "0101", "010203", "02"})
            addType(f.t.db(), kClient, QLatin1String(code));
        addPartner(f.t.db(), kClient, "C1", "甲", "01");
        addPartner(f.t.db(), kClient, "C2", "乙", "0101");
        addPartner(f.t.db(), kClient, "C3", "丙", "010203");
        addPartner(f.t.db(), kClient, "C4", "丁", "02");
        addPartner(f.t.db(), kClient, "C5", "戊", "1001"); // "01" inside, not in front
        addPartner(f.t.db(), kSupplier, "S1", "供", "01");
        // Unfiltered, the client list shows only client-flagged rows, so supplier S1 is absent and
        // the counter counts five.
        f.list.open();
        QCOMPARE(column(f.list.records(), "ClientCode"), (QStringList{"C1", "C2", "C3", "C4", "C5"}));
        QCOMPARE(f.list.counterText(), QStringLiteral("记录总数：5 条"));
        // Type 01 keeps codes that begin with "01". C5's "1001" holds it only inside and C4's "02"
        // not at all, which leaves C1 to C3.
        f.list.selectType(QStringLiteral("01-类01"));
        QCOMPARE(column(f.list.records(), "ClientCode"), (QStringList{"C1", "C2", "C3"}));
        // The list's rows carry the type's name from the type table, not only its code.
        QCOMPARE(f.list.records().value(0, "TypeName").toString(), QStringLiteral("类01"));
        // showAll drops the type filter and brings back all five clients.
        f.list.showAll();
        QCOMPARE(f.list.records().recordCount(), 5);
    }

    void ownPartnersRestriction_data()
    {
        // Each row gives the rights held, the clients the list must show, and the names the lookup
        // must find. The client right narrows clients to the operator's own, and the supplier
        // right does the same for suppliers. Each right leaves the other kind alone: the "own
        // clients" row still finds the other operator's supplier.
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QStringList>("clients"); // the client list
        QTest::addColumn<QStringList>("lookup"); // FillClientCombo("公司")
        QTest::newRow("neither right") << QStringList{} << QStringList{"C1", "C2"}
                                       << QStringList{"李四的公司", "张三的公司", "张三的供应公司", "李四的供应公司"};
        QTest::newRow("own clients") << QStringList{"S03B02B08"} << QStringList{"C1"}
                                     << QStringList{"张三的公司", "张三的供应公司", "李四的供应公司"};
        QTest::newRow("own clients and suppliers")
            << QStringList{"S03B02B08", "S03B03B08"} << QStringList{"C1"} << QStringList{"张三的公司", "张三的供应公司"};
    }
    void ownPartnersRestriction()
    {
        QFETCH(QStringList, held);
        QFETCH(QStringList, clients);
        QFETCH(QStringList, lookup);
        // The held rights go into the fixture, so the list applies them in open and find.
        Fixture f(masters::clientList(), held);
        // Each kind has one partner whose salesman is the fixture's operator and one partner
        // belonging to another operator.
        addPartner(f.t.db(), kClient, "C1", "张三的公司", {}, "张三");
        addPartner(f.t.db(), kClient, "C2", "李四的公司", {}, "李四");
        addPartner(f.t.db(), kSupplier, "S1", "张三的供应公司", {}, "张三");
        addPartner(f.t.db(), kSupplier, "S2", "李四的供应公司", {}, "李四");
        f.list.open();
        QCOMPARE(column(f.list.records(), "ClientCode"), clients);
        // The lookup takes the two rights as flags plus the operator name. Every partner name
        // contains "公司", so only the rights narrow the result.
        const config::PartnerLookup found = config::FillClientCombo(
            f.t.db(), QStringLiteral("公司"), held.contains("S03B02B08"), held.contains("S03B03B08"), f.session.CurOperatorName);
        // Compared as sets, because the order of the items is not what is checked.
        QCOMPARE(QSet<QString>(found.items.begin(), found.items.end()), QSet<QString>(lookup.begin(), lookup.end()));
        // Two or more names match in every row, so the lookup never reports a single hit.
        QCOMPARE(found.single, false);
        // Find is narrowed the same way: an operator limited to his own clients finds no other
        QVERIFY(f.list.find(QStringLiteral("公司")));
        QCOMPARE(column(f.list.records(), "ClientCode"), clients);
    }

    void lookupWithOneMatchSetsTheText()
    {
        // FillClientCombo works on a database alone, with no list or fixture.
        test::TestDatabase t;
        addPartner(t.db(), kClient, "C1", "上海澄屿机电有限公司");
        addPartner(t.db(), kClient, "C2", "北京某某公司");
        // Exactly one name contains the search text, so single is set and text carries that full
        // name.
        const config::PartnerLookup one = config::FillClientCombo(t.db(), QStringLiteral("澄屿"), false, false, {});
        QVERIFY(one.single);
        QCOMPARE(one.text, QStringLiteral("上海澄屿机电有限公司"));
        // Search text holding a single quote and a percent sign matches none of the names, and an
        // empty result is not single either.
        const config::PartnerLookup none = config::FillClientCombo(t.db(), QStringLiteral("it's%"), false, false, {});
        QVERIFY(!none.single);
        QVERIFY(none.items.isEmpty());
    }

    void saveChecks_data()
    {
        // Columns: the kind edited, the code, the name, the type (empty means none is chosen) and
        // the expected message.
        QTest::addColumn<bool>("supplier");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("message"); // empty: saved
        const QString required = QStringLiteral("编号、名称、类别为必填项目！");
        const QString codeTaken
            = QStringLiteral("客户编号或供应商编号不能重复：\r\n\r\n　1、请重新编辑客户编号或供应商编号，并重试；\r\n"
                             "　2、建议客户编号及供应商编号前分别增加不同的前缀。");
        QTest::newRow("no type") << false << "C9"
                                 << "新客户"
                                 << "" << required;
        QTest::newRow("no name") << false << "C9"
                                 << ""
                                 << "01" << required;
        // Codes are unique across both kinds: a supplier may not take C1, which an existing client
        // holds.
        QTest::newRow("supplier with a client's code") << true << "C1"
                                                       << "新供应商"
                                                       << "01" << codeTaken;
        // Names are likewise unique across kinds: a client may not take the name of supplier S1.
        QTest::newRow("client with a supplier's name") << false << "C9"
                                                       << "老供应商"
                                                       << "01" << QStringLiteral("客户名称或供应商名称不能重复！");
        // A name holding a single quote is saved like any other.
        QTest::newRow("new client") << false << "C9"
                                    << "O'Brien 公司"
                                    << "01"
                                    << "";
    }
    void saveChecks()
    {
        QFETCH(bool, supplier);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, type);
        QFETCH(QString, message);
        // Either list sees the same seeded C1 and S1, since both kinds live in one table.
        Fixture f(supplier ? masters::supplierList() : masters::clientList());
        addPartner(f.t.db(), kClient, "C1", "老客户", "01");
        addPartner(f.t.db(), kSupplier, "S1", "老供应商", "01");
        // Type 01 is added only to the group of the kind being edited.
        addType(f.t.db(), supplier ? kSupplier : kClient, "01");
        f.list.open();
        ListEditController edit(f.list);
        // In New mode the caption names the kind being created.
        edit.show(ListEditController::Mode::New);
        QVERIFY(edit.isEditing());
        QCOMPARE(edit.caption(), supplier ? QStringLiteral("新建供应商资料") : QStringLiteral("新建客户资料"));
        edit.setValue("ClientCode", code);
        edit.setValue("ClientName", name);
        // With no type chosen, Save must give the "required" message for the "no type" row.
        if (!type.isEmpty())
            edit.chooseType(type, QStringLiteral("类01"));
        edit.setValue("ClientNumber02", QString()); // an empty number is stored as 0
        // A successful save shows no message, so lastText is then compared with the empty expected
        // text.
        const bool saved = edit.save();
        QCOMPARE(saved, message.isEmpty());
        QCOMPARE(f.messages.lastText(), message);
        // A refused save leaves the dialog in edit and keeps the typed name.
        if (!saved) {
            QVERIFY(edit.isEditing()); // nothing typed is lost
            QCOMPARE(edit.value("ClientName").toString(), name);
            return;
        }
        // Only the "new client" row reaches here, and its row is stored with the client flag.
        QCOMPARE(f.t.db().scalar("SELECT ClientFlag FROM TClient WHERE ClientCode = ?", {code}).toString(), kClient);
        QCOMPARE(f.t.db().scalar("SELECT ClientNumber02 FROM TClient WHERE ClientCode = ?", {code}).toDouble(), 0.0);
        // the list and the dialog show the stored row, with its type name
        QCOMPARE(f.list.currentRow().value("ClientCode").toString(), code);
        QCOMPARE(edit.value("TypeName").toString(), QStringLiteral("类01"));
        // Two rows, C1 and C9; supplier S1 is not in the client list.
        QCOMPARE(f.list.counterText(), QStringLiteral("记录总数：2 条"));
        // A successful save ends editing.
        QVERIFY(!edit.isEditing());
    }

    // Every editor of every sheet of the dialog, and the memo under a sheet, is stored: a
    // distinct value typed into each is read back from its column after Save.
    void everyEditorOfTheDialogIsStored_data()
    {
        QTest::addColumn<QString>("which");
        QTest::newRow("client") << "client";
        QTest::newRow("supplier") << "supplier";
        QTest::newRow("goods") << "goods";
    }
    void everyEditorOfTheDialogIsStored()
    {
        QFETCH(QString, which);
        // The descriptor is picked by name; everything below walks its sheets without knowing
        // which one it is.
        const forms::ListDescriptor d = which == u"goods" ? masters::goodsList()
            : which == u"supplier"                        ? masters::supplierList()
                                                          : masters::clientList();
        Fixture f(d);
        // Type 01 goes into the descriptor's own type group, so chooseType finds it for each of
        // the three lists.
        addType(f.t.db(), d.typeGroup, "01");
        f.list.open();
        ListEditController edit(f.list);
        edit.show(ListEditController::Mode::New);
        QVERIFY(edit.isEditing());
        // Automatic codes are turned off so the typed key K-1 stays. With them on, a goods code is
        // drawn and read-only, as goodsCodesAndCopy shows.
        edit.setAutoCode(false);
        edit.setValue(d.keyColumn, QStringLiteral("K-1"));
        edit.chooseType(QStringLiteral("01"), QStringLiteral("类01"));
        // The table's schema is used to skip editors whose column is not stored.
        const db::Table* table = f.t.db().schema()->table(d.table);
        QVERIFY(table);
        // typed keeps each column and its value, for reading back after Save.
        QVariantMap typed;
        // n numbers the editors so every value is distinct. A Number editor gets 100+n, and a date
        // gets 2021-01-01 plus n days.
        int n = 0;
        auto type = [&](const QString& column, const QVariant& value) {
            edit.setValue(column, value);
            typed.insert(column, value);
        };
        for (const forms::ListSheet& sheet : d.sheets) {
            for (const EditorSpec& e : sheet.editors) {
                // Editors whose column the table lacks show derived values and are not stored.
                if (e.column == d.keyColumn || e.column == d.typeColumn || !table->column(e.column))
                    continue; // the code and the type were set above; TypeName shows the type
                // Every stored editor must be writable in New mode; a failure names the column.
                QVERIFY2(!edit.isReadOnly(e.column), qPrintable(e.column));
                ++n;
                switch (e.kind) {
                case EditorSpec::Number:
                    // The value typed here is an int, so it is compared later under the Int case.
                    type(e.column, 100 + n);
                    break;
                case EditorSpec::Date:
                    type(e.column, QDate(2021, 1, 1).addDays(n));
                    break;
                case EditorSpec::DateTime:
                    type(e.column, QDateTime(QDate(2021, 1, 1).addDays(n), QTime(8, 30)));
                    break;
                case EditorSpec::Check:
                    type(e.column, true);
                    break;
                case EditorSpec::Radio:
                    // A radio with items gets its last item, so the value is one the editor
                    // offers; a radio without items gets text.
                    type(e.column, e.items.isEmpty() ? QStringLiteral("值%1").arg(n) : e.items.last());
                    break;
                default:
                    type(e.column, QStringLiteral("值%1").arg(n));
                    break;
                }
            }
            if (!sheet.memoColumn.isEmpty())
                type(sheet.memoColumn, QStringLiteral("备注%1\n第二行").arg(++n));
        }
        // At least 21 values must have been typed, so a short or empty descriptor cannot pass by
        // checking almost nothing.
        QVERIFY(n > 20);
        // If Save fails, the last message is shown as the reason.
        QVERIFY2(edit.save(), qPrintable(f.messages.lastText()));
        for (auto it = typed.cbegin(); it != typed.cend(); ++it) {
            // Reads the typed column of row K-1. The column and table names come from the
            // descriptor and schema; only the key is bound.
            const QVariant stored = f.t.db().scalar(QStringLiteral("SELECT ") + it.key() + QStringLiteral(" FROM ") + d.table
                    + QStringLiteral(" WHERE ") + d.keyColumn + QStringLiteral(" = ?"),
                {QStringLiteral("K-1")});
            const QVariant& want = it.value();
            bool same = false;
            // Comparison goes by the kind of value typed. Ints are compared as doubles, so a
            // number read back as another numeric type still matches. Bools, dates and date-times
            // are compared by value; text, radio and memo values by their text.
            switch (want.typeId()) {
            case QMetaType::Int:
                same = stored.toDouble() == want.toDouble();
                break;
            case QMetaType::Bool:
                same = stored.toBool() == want.toBool();
                break;
            case QMetaType::QDate:
                same = stored.toDate() == want.toDate();
                break;
            case QMetaType::QDateTime:
                same = stored.toDateTime() == want.toDateTime();
                break;
            default:
                same = stored.toString() == want.toString();
                break;
            }
            QVERIFY2(same, qPrintable(QStringLiteral("%1: %2 stored as %3").arg(it.key(), want.toString(), stored.toString())));
        }
    }

    void editKeepsTheCodeAndRefusesATakenName()
    {
        Fixture f(masters::clientList());
        addPartner(f.t.db(), kClient, "C1", "甲公司", "01");
        addPartner(f.t.db(), kClient, "C2", "乙公司", "01");
        addType(f.t.db(), kClient, "01");
        f.list.open();
        ListEditController edit(f.list);
        // Edit opens on the current row, which after open is C1, as the later checks on C1 show.
        edit.show(ListEditController::Mode::Edit);
        // The code cannot change in edit.
        QVERIFY(edit.isReadOnly("ClientCode"));
        edit.setValue("ClientCode", "C7"); // ignored
        // C2's name is taken, so this Save is refused.
        edit.setValue("ClientName", "乙公司");
        QVERIFY(!edit.save());
        QCOMPARE(f.messages.lastText(), QStringLiteral("客户名称或供应商名称不能重复！"));
        // With a fresh name, the name and phone are saved to C1.
        edit.setValue("ClientName", "甲公司（新）");
        edit.setValue("ClientTel", "021-1234");
        QVERIFY(edit.save());
        QCOMPARE(
            f.t.db().scalar("SELECT ClientName FROM TClient WHERE ClientCode = 'C1'").toString(), QStringLiteral("甲公司（新）"));
        // Still two rows: Edit updated C1 and added nothing.
        QCOMPARE(f.t.db().scalar("SELECT count(*) FROM TClient").toInt(), 2);
        // The list's current row shows the phone as stored.
        QCOMPARE(f.list.currentRow().value("ClientTel").toString(), QStringLiteral("021-1234"));
    }

    // The dialog edits what is stored when Edit is clicked; a change another workstation
    // saves meanwhile is not overwritten: Save refuses, keeps the typing, writes nothing.
    void editRefusedWhenTheRowChangedMeanwhile()
    {
        Fixture f(masters::clientList());
        addPartner(f.t.db(), kClient, "C1", "甲公司", "01");
        addType(f.t.db(), kClient, "01");
        f.list.open();
        // A second connection to the same test database plays the other workstation.
        auto other = f.t.openAnother();
        // This change is made before Edit, so the dialog shows it.
        other->exec("UPDATE TClient SET ClientTel = '010-1' WHERE ClientCode = 'C1'");
        ListEditController edit(f.list);
        edit.show(ListEditController::Mode::Edit);
        QCOMPARE(edit.value("ClientTel").toString(), QStringLiteral("010-1")); // read again at Edit
        // This change is made after Edit, so the next Save must be refused.
        other->exec("UPDATE TClient SET ClientTel = '010-2' WHERE ClientCode = 'C1'");
        // The local change is to a different column than the other one, yet Save is still refused:
        // the check covers the row, not only the columns typed.
        edit.setValue("ClientAbbr", "甲");
        QVERIFY(!edit.save());
        QCOMPARE(f.messages.lastText(),
            QStringLiteral("保存失败：记录“C1”在您编辑期间已被其他操作员修改，所做的修改没有保存。请记下您的修改，取消后再试。"));
        QVERIFY(edit.isEditing());
        QCOMPARE(edit.value("ClientAbbr").toString(), QStringLiteral("甲"));
        // The other workstation's value stays, and the local ClientAbbr is not written.
        QCOMPARE(f.t.db().scalar("SELECT ClientTel FROM TClient WHERE ClientCode = 'C1'").toString(), QStringLiteral("010-2"));
        QVERIFY(f.t.db().scalar("SELECT ClientAbbr FROM TClient WHERE ClientCode = 'C1'").toString().isEmpty());
        // Cancel and a new Edit read the row again, so the same typing now saves and 010-2 is
        // kept.
        edit.cancel();
        edit.show(ListEditController::Mode::Edit);
        edit.setValue("ClientAbbr", "甲");
        QVERIFY(edit.save());
        QCOMPARE(f.t.db().scalar("SELECT ClientTel FROM TClient WHERE ClientCode = 'C1'").toString(), QStringLiteral("010-2"));
    }

    void dedicatedOperatorCheck()
    {
        Fixture f(masters::clientList());
        // With this setting on, Save refuses a partner that has no ClientSalesman.
        QVERIFY(config::SetConfigValue(f.t.db(), "C01QP002", true));
        f.list.open();
        ListEditController edit(f.list);
        edit.show(ListEditController::Mode::New);
        edit.setValue("ClientCode", "C1");
        edit.setValue("ClientName", "甲");
        edit.chooseType("01", "类01");
        QVERIFY(!edit.save());
        QCOMPARE(f.messages.lastText(), QStringLiteral("系统已经启动专管检测，请为当前往来分配专管操作员！"));
        // Once a salesman is filled in, the same row saves.
        edit.setValue("ClientSalesman", "张三");
        QVERIFY(edit.save());
    }

    void deleteRefusedWhileReferenced_data()
    {
        QTest::addColumn<bool>("goods");
        QTest::newRow("partner in a quote") << false;
        QTest::newRow("goods in a quote line") << true;
    }
    void deleteRefusedWhileReferenced()
    {
        QFETCH(bool, goods);
        Fixture f(goods ? masters::goodsList() : masters::clientList());
        db::Database& db = f.t.db();
        // Both branches use codes G1 and G2, so the last check reads the same values under either
        // key column. Only G1 is referenced: by a quote's BillClientCode or a quote line's
        // BillGoodsCode.
        if (goods) {
            db.insert("TGoods", {{"GoodsCode", "G1"}, {"GoodsName", "螺栓"}, {"GoodsType", "01"}});
            db.insert("TGoods", {{"GoodsCode", "G2"}, {"GoodsName", "螺母"}, {"GoodsType", "01"}});
            db.insert("TQuos", {{"QuosACode", "BJ-1"}, {"BillGoodsCode", "G1"}});
        } else {
            addPartner(db, kClient, "G1", "甲");
            addPartner(db, kClient, "G2", "乙");
            db.insert("TQuo", {{"QuoFlag", "报价单"}, {"QuoACode", "BJ-1"}, {"BillClientCode", "G1"}});
        }
        f.list.open();
        ListEditController edit(f.list);
        // Ok is scripted for any question asked, so the refusal of G1 comes from the reference and
        // not from a declined question.
        f.messages.answer(MessageButton::Ok);
        // After open, the current row is G1.
        QVERIFY(!edit.remove());
        QCOMPARE(f.messages.lastText(),
            goods ? QStringLiteral("该商品在报价项目或项目构件中已经被引用，不允许删除。")
                  : QStringLiteral("该记录在报价单或合同中已经被引用，不允许删除。"));
        // Moves to G2, which nothing references.
        f.list.next();
        // Declining the confirmation leaves G2 in place.
        f.messages.answer(MessageButton::Cancel);
        QVERIFY(!edit.remove()); // the question declined
        f.messages.answer(MessageButton::Ok);
        QVERIFY(edit.remove());
        // Only the referenced G1 remains.
        QCOMPARE(column(f.list.records(), goods ? "GoodsCode" : "ClientCode"), QStringList{"G1"});
    }

    // A reference saved on another workstation while the delete runs: the delete waits for it
    // and refuses, instead of leaving the new row pointing at nothing.
    void deleteSeesAReferenceSavedMeanwhile_data()
    {
        QTest::addColumn<bool>("goods");
        QTest::newRow("partner in a quote") << false;
        QTest::newRow("goods in a quote line") << true;
    }
    void deleteSeesAReferenceSavedMeanwhile()
    {
        QFETCH(bool, goods);
        Fixture f(goods ? masters::goodsList() : masters::clientList());
        db::Database& db = f.t.db();
        if (goods)
            db.insert("TGoods", {{"GoodsCode", "G1"}, {"GoodsName", "螺栓"}, {"GoodsType", "01"}});
        else
            addPartner(db, kClient, "G1", "甲");
        f.list.open();
        ListEditController edit(f.list);
        // Ok is scripted, so the confirmation is accepted and only the reference can stop the
        // delete.
        f.messages.answer(MessageButton::Ok);
        // LateWriter opens a second connection from the test database's info and inserts a quote
        // or quote line that references G1.
        test::LateWriter other(f.t.info(), [goods](db::Database& second) {
            if (goods)
                second.insert("TQuos", {{"QuosACode", "BJ-9"}, {"BillGoodsCode", "G1"}});
            else
                second.insert("TQuo", {{"QuoFlag", "报价单"}, {"QuoACode", "BJ-9"}, {"BillClientCode", "G1"}});
        });
        // The delete is refused.
        QVERIFY(!edit.remove());
        // join waits for the writer and must return true.
        QVERIFY(other.join());
        // Only the wording common to both refusal texts is checked, so either kind passes.
        QVERIFY2(f.messages.lastText().contains(QStringLiteral("已经被引用")), qPrintable(f.messages.lastText()));
        // G1 is still stored.
        QCOMPARE(db.scalar(goods ? "SELECT count(*) FROM TGoods WHERE GoodsCode = 'G1'"
                                 : "SELECT count(*) FROM TClient WHERE ClientCode = 'G1'")
                     .toInt(),
            1);
    }

    void goodsPages_data()
    {
        QTest::addColumn<int>("gapEvery"); // delete every n-th goods line after inserting (0: none)
        QTest::newRow("dense identities") << 0;
        QTest::newRow("gaps in the identities") << 3;
    }
    void goodsPages()
    {
        QFETCH(int, gapEvery);
        Fixture f(masters::goodsList());
        db::Database& db = f.t.db();
        // The number of goods left once the gaps are made.
        const int wanted = 1000;
        {
            // The bulk insert runs in one transaction.
            db::Transaction tx(db);
            // With gaps, enough rows are inserted that deleting every gapEvery-th row leaves
            // wanted. For 3 that is 1000*3/2 = 1500 rows; deleting IDs divisible by 3 removes 500
            // and leaves 1000, when the IDs run from 1.
            const int inserted = gapEvery ? wanted * gapEvery / (gapEvery - 1) : wanted;
            // Codes are G00001 onward, padded to five digits. Odd i gets type 01 and even i gets
            // 0201, so half the goods lie under type 02.
            for (int i = 1; i <= inserted; ++i)
                db.exec("INSERT INTO TGoods (GoodsCode, GoodsName, GoodsType) VALUES (?, ?, ?)",
                    {QStringLiteral("G%1").arg(i, 5, 10, QChar('0')), QStringLiteral("商品%1").arg(i), i % 2 ? "01" : "0201"});
            if (gapEvery)
                db.exec(QStringLiteral("DELETE FROM TGoods WHERE GoodsID % %1 = 0").arg(gapEvery));
            tx.commit();
        }
        const int total = db.scalar("SELECT count(*) FROM TGoods").toInt();
        QVERIFY(total >= wanted);
        // All IDs in ascending order. Page k is expected to start at ids.at((k-1)*300), since
        // pages follow GoodsID order.
        const QList<int> ids = [&db] {
            QList<int> all;
            db::RecordSet rs(db);
            rs.setQuery("SELECT GoodsID FROM TGoods ORDER BY GoodsID");
            rs.open();
            rs.fetchAll();
            for (int r = 0; r < rs.recordCount(); ++r)
                all << rs.value(r, 0).toInt();
            return all;
        }();
        f.list.open();
        f.list.setPageSize(300);
        f.list.firstPage();
        // Ceiling division: 1000 rows give (1000+299)/300 = 4 pages.
        const int pages = (total + 299) / 300;
        QCOMPARE(f.list.counterText(), QStringLiteral("总记录数：%1条(%2页)").arg(total).arg(pages));
        QCOMPARE(f.list.records().recordCount(), 300);
        f.list.nextPage();
        QCOMPARE(f.list.page(), 2);
        // Page 2 starts with the 301st ID, index 300.
        QCOMPARE(f.list.records().value(0, "GoodsID").toInt(), ids.at(300));
        QCOMPARE(f.list.records().recordCount(), 300);
        f.list.lastPage();
        QCOMPARE(f.list.page(), pages);
        QCOMPARE(f.list.records().value(0, "GoodsID").toInt(), ids.at((pages - 1) * 300));
        // The last page holds the remainder: 1000 - 3*300 = 100 rows.
        QCOMPARE(f.list.records().recordCount(), total - (pages - 1) * 300);
        f.list.nextPage(); // on the last page it stays
        QCOMPARE(f.list.page(), pages);
        QCOMPARE(f.list.records().value(0, "GoodsID").toInt(), ids.at((pages - 1) * 300));
        f.list.priorPage();
        QCOMPARE(f.list.page(), pages - 1);
        // One page back, row 299 is the ID just before the last page's first one; with 4 pages
        // that is index 899.
        QCOMPARE(f.list.records().value(299, "GoodsID").toInt(), ids.at((pages - 1) * 300 - 1));
        // A page past the end moves to the last page.
        f.list.goToPage(99);
        QCOMPARE(f.list.page(), pages);
        f.list.goToPage(2);
        QCOMPARE(f.list.records().value(0, "GoodsID").toInt(), ids.at(300));
        // a type restricts pages and counts
        f.list.selectType(QStringLiteral("02-类02"));
        // LIKE '02%' counts type 02 and its subtypes, here all "0201". Without gaps that is 500
        // rows, or 2 pages.
        const int ofType = db.scalar("SELECT count(*) FROM TGoods WHERE GoodsType LIKE '02%'").toInt();
        // For a chosen type the counter changes its wording, and pages are counted over that type
        // only.
        QCOMPARE(f.list.counterText(), QStringLiteral("此类记录数：%1条(%2页)").arg(ofType).arg((ofType + 299) / 300));
        f.list.lastPage();
        // Every row of the type's last page is of subtype 0201.
        for (int r = 0; r < f.list.records().recordCount(); ++r)
            QCOMPARE(f.list.records().value(r, "GoodsType").toString(), QStringLiteral("0201"));
    }

    void fewerGoodsThanAPage()
    {
        Fixture f(masters::goodsList());
        // Twelve goods with the default page size.
        for (int i = 1; i <= 12; ++i)
            f.t.db().insert("TGoods", {{"GoodsCode", QStringLiteral("G%1").arg(i)}, {"GoodsName", "x"}, {"GoodsType", "01"}});
        f.list.open();
        QCOMPARE(f.list.counterText(), QStringLiteral("总记录数：12条(1页)"));
        // On a single page, lastPage and nextPage keep page 1 and all 12 rows.
        f.list.lastPage();
        QCOMPARE(f.list.page(), 1);
        f.list.nextPage();
        QCOMPARE(f.list.records().recordCount(), 12);
    }

    // A saved row that the list's query does not bring back (another type is chosen, the page
    // shown is another) stays the dialog's and the list's current row, so that the next Edit
    // edits it; a row deleted meanwhile is not reported as saved.
    void savedRowStaysCurrent_data()
    {
        QTest::addColumn<bool>("goods");
        QTest::newRow("client saved under another type") << false;
        QTest::newRow("goods copied beyond the first page") << true;
    }
    void savedRowStaysCurrent()
    {
        QFETCH(bool, goods);
        Fixture f(goods ? masters::goodsList() : masters::clientList());
        db::Database& db = f.t.db();
        QString key, name;
        if (goods) {
            // Goods types live in the group "商品". The 40 goods of type 01 are coded 0100001 to
            // 0100040.
            addType(db, "商品", "01");
            db::Transaction tx(db);
            for (int i = 1; i <= 40; ++i)
                db.insert("TGoods",
                    {{"GoodsCode", QStringLiteral("01%1").arg(i, 5, 10, QChar('0'))}, {"GoodsName", "件"}, {"GoodsType", "01"}});
            tx.commit();
            f.list.open();
            // Pages of 30, so the first page shows 30 of the 40 goods.
            f.list.setPageSize(30);
            f.list.firstPage();
            key = QStringLiteral("GoodsCode");
            name = QStringLiteral("GoodsSpec"); // the goods name is locked in edit
        } else {
            addType(db, kClient, "01");
            addType(db, kClient, "02");
            addPartner(db, kClient, "C1", "甲公司", "01");
            f.list.open();
            // The client list is filtered to type 01, so a client saved under type 02 is not in
            // the list's query.
            f.list.selectType(QStringLiteral("01-类01"));
            key = QStringLiteral("ClientCode");
            name = QStringLiteral("ClientName");
        }
        ListEditController edit(f.list);
        // The goods path copies the current goods into a new row with a new code. The client path
        // starts a blank record that needs a code and a type.
        QVERIFY(goods ? edit.copy() : edit.newRecord());
        if (!goods) {
            edit.setValue(key, "C2");
            edit.chooseType("02", "类02");
        }
        edit.setValue(name, "新的一行");
        QVERIFY(edit.save());
        // The key after Save, whatever code was drawn.
        const QString saved = edit.value(key).toString();
        QCOMPARE(edit.value(name).toString(), QStringLiteral("新的一行"));
        // The list's current row is the saved row, even though the list's query does not return
        // it.
        QCOMPARE(f.list.currentRow().value(key).toString(), saved);
        // Edit works on that row, and the change is stored under the saved key.
        QVERIFY(edit.edit());
        edit.setValue(name, "改过的一行");
        QVERIFY(edit.save());
        QCOMPARE(db.scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?")
                               .arg(name, goods ? QStringLiteral("TGoods") : QStringLiteral("TClient"), key),
                       {saved})
                     .toString(),
            QStringLiteral("改过的一行"));

        // Deleted by someone else while being edited: an error, and the dialog stays in edit.
        QVERIFY(edit.edit());
        edit.setValue(name, "没人看到");
        // The row is deleted directly, between Edit and Save.
        db.exec(
            QStringLiteral("DELETE FROM %1 WHERE %2 = ?").arg(goods ? QStringLiteral("TGoods") : QStringLiteral("TClient"), key),
            {saved});
        QVERIFY(!edit.save());
        // The message begins with the "no longer exists" text naming the key.
        QVERIFY(f.messages.lastText().startsWith(QStringLiteral("保存失败：记录“%1”已不存在").arg(saved)));
        QVERIFY(edit.isEditing());
        QCOMPARE(edit.value(name).toString(), QStringLiteral("没人看到"));
    }

    // Every page move counts again: goods added by another workstation show up in the counter
    // and the last page, and the pages counted from the end do not shift.
    void pagesCountAgain()
    {
        Fixture f(masters::goodsList());
        db::Database& db = f.t.db();
        // Adds goods G00xxx from "from" to "to" in one transaction, with no type.
        auto add = [&db](int from, int to) {
            db::Transaction tx(db);
            for (int i = from; i <= to; ++i)
                db.insert("TGoods", {{"GoodsCode", QStringLiteral("G%1").arg(i, 5, 10, QChar('0'))}, {"GoodsName", "x"}});
            tx.commit();
        };
        // 100 rows in pages of 30 make 30+30+30+10, or 4 pages.
        add(1, 100);
        f.list.open();
        f.list.setPageSize(30);
        f.list.firstPage();
        QCOMPARE(f.list.counterText(), QStringLiteral("总记录数：100条(4页)"));
        // Thirty more rows arrive after the list was opened.
        add(101, 130);
        f.list.goToPage(3); // counted from the end: rows 61 to 90
        // The page move counts again, so the counter sees 130 rows and 5 pages.
        QCOMPARE(f.list.counterText(), QStringLiteral("总记录数：130条(5页)"));
        // Page 3 still begins at G00061 and is full.
        QCOMPARE(f.list.records().value(0, "GoodsCode").toString(), QStringLiteral("G00061"));
        QCOMPARE(f.list.records().recordCount(), 30);
        // The last page is 5 and ends with the newest row, G00130.
        f.list.lastPage();
        QCOMPARE(f.list.page(), 5);
        QCOMPARE(f.list.records().value(f.list.records().recordCount() - 1, "GoodsCode").toString(), QStringLiteral("G00130"));
    }

    void goodsCodesAndCopy()
    {
        Fixture f(masters::goodsList());
        db::Database& db = f.t.db();
        addType(db, "商品", "01");
        addType(db, "商品", "0101");
        // GoodsText13 and GoodsText01 tell the fields Copy leaves out from the fields it carries
        // over.
        db.insert("TGoods",
            {{"GoodsCode", "010100007"}, {"GoodsName", "法兰"}, {"GoodsType", "0101"}, {"GoodsSpec", "DN50"},
                {"GoodsQDPrice", 12.5}, {"GoodsText13", "不复制"}, {"GoodsText01", "复制"}});
        f.list.open();
        ListEditController edit(f.list);
        // New takes the type of the goods shown and the next code of that type
        QVERIFY(edit.newRecord());
        // The next code is the type code "0101" plus a five-digit sequence one past 00007.
        QCOMPARE(edit.value("GoodsCode").toString(), QStringLiteral("010100008"));
        QCOMPARE(edit.value("TypeName").toString(), QStringLiteral("类0101"));
        // A drawn code stays read-only while automatic codes are on.
        QVERIFY(edit.isReadOnly("GoodsCode"));
        edit.cancel();
        QVERIFY(edit.copy());
        QCOMPARE(edit.caption(), QStringLiteral("新建商品资料"));
        // Copy draws a new code the same way; it does not reuse the source's code.
        QCOMPARE(edit.value("GoodsCode").toString(), QStringLiteral("010100008"));
        QCOMPARE(edit.value("GoodsSpec").toString(), QStringLiteral("DN50"));
        QCOMPARE(edit.value("GoodsText01").toString(), QStringLiteral("复制"));
        // Copy leaves GoodsText13 empty, and it is stored empty.
        QVERIFY(edit.value("GoodsText13").isNull());
        QVERIFY(edit.save());
        // The price is carried over by Copy even though the dialog check above did not look at it.
        QCOMPARE(db.scalar("SELECT GoodsQDPrice FROM TGoods WHERE GoodsCode = '010100008'").toDouble(), 12.5);
        QCOMPARE(db.scalar("SELECT GoodsText13 FROM TGoods WHERE GoodsCode = '010100008'").toString(), QString());
        // a type chosen in the tree draws that type's code; without "自动" the code is typed
        QVERIFY(edit.newRecord());
        edit.chooseType("01", "类01");
        // Although 010100007 begins with "01", it belongs to 0101, so type 01's own sequence
        // starts at 00001.
        QCOMPARE(edit.value("GoodsCode").toString(), QStringLiteral("0100001"));
        edit.setAutoCode(false);
        QVERIFY(!edit.isReadOnly("GoodsCode"));
        // This code belongs to an existing goods, so Save is refused with the uniqueness message.
        edit.setValue("GoodsCode", "010100007");
        edit.setValue("GoodsName", "重复");
        QVERIFY(!edit.save());
        QCOMPARE(f.messages.lastText(), QStringLiteral("商品编号不能重复！"));
        edit.cancel();
        // the name is locked in edit unless the setting allows it
        QVERIFY(edit.edit());
        QVERIFY(edit.isReadOnly("GoodsName"));
        edit.cancel();
        QVERIFY(config::SetConfigValue(db, "G01QP001", true));
        QVERIFY(edit.edit());
        QVERIFY(!edit.isReadOnly("GoodsName"));
    }

    void goodsPicturesInTheDatabase()
    {
        Fixture f(masters::goodsList());
        db::Database& db = f.t.db();
        // A goods row with an attachment path and name in its first file slot.
        db.insert("TGoods",
            {{"GoodsCode", "G1"}, {"GoodsName", "螺栓"}, {"GoodsType", "01"}, {"GFilePath01", "/data/a.pdf"},
                {"GFileName01", "a.pdf"}});
        addType(db, "商品", "01");
        // With this setting on, the picture is kept in the row, and the checks below read it from
        // GImage01.
        QVERIFY(config::SetConfigValue(db, "G01QP002", true));
        f.list.open();
        ListEditController edit(f.list);
        QVERIFY(edit.edit());
        // Arbitrary bytes; only their round trip is checked.
        const QByteArray jpeg("\xff\xd8\xff\xe0 not really a picture");
        edit.setValue("GImage01", jpeg);
        edit.setValue("GoodsSpec", "M8");
        QVERIFY(edit.save());
        QCOMPARE(db.scalar("SELECT GImage01 FROM TGoods WHERE GoodsCode = 'G1'").toByteArray(), jpeg);
        // The untouched picture slot stays null.
        QVERIFY(db.scalar("SELECT GImage02 FROM TGoods WHERE GoodsCode = 'G1'").isNull());
        // attachments the user did not touch stay
        QCOMPARE(db.scalar("SELECT GFilePath01 FROM TGoods WHERE GoodsCode = 'G1'").toString(), QStringLiteral("/data/a.pdf"));
        QCOMPARE(db.scalar("SELECT GFileName01 FROM TGoods WHERE GoodsCode = 'G1'").toString(), QStringLiteral("a.pdf"));
    }

    void picturePaths_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<bool>("keep");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("shown");
        // A file under the base folder is stored without the base prefix unless keep is set. For
        // example, "/opt/lumeno/pics/a.jpg" becomes "/pics/a.jpg", and that is shown again as base
        // plus stored path.
        QTest::newRow("inside, relative") << "/opt/lumeno/pics/a.jpg" << false << "/pics/a.jpg"
                                          << "/opt/lumeno/pics/a.jpg";
        QTest::newRow("inside, kept") << "/opt/lumeno/pics/a.jpg" << true << "/opt/lumeno/pics/a.jpg"
                                      << "/opt/lumeno/pics/a.jpg";
        QTest::newRow("outside keeps its path") << "/home/u/b.jpg" << false << "/home/u/b.jpg"
                                                << "/opt/lumeno/home/u/b.jpg";
        // "/opt/lumeno2" begins with the base's text but is not under that folder, so it is stored
        // as chosen.
        QTest::newRow("a look-alike folder is outside") << "/opt/lumeno2/c.jpg" << false << "/opt/lumeno2/c.jpg"
                                                        << "/opt/lumeno/opt/lumeno2/c.jpg";
    }
    void picturePaths()
    {
        QFETCH(QString, chosen);
        QFETCH(bool, keep);
        QFETCH(QString, stored);
        QFETCH(QString, shown);
        // The base folder is passed in, so no real program folder is involved.
        QCOMPARE(masters::storedPicturePath(chosen, "/opt/lumeno", keep), stored);
        // shown: a stored absolute path that does not exist here is read under the program's folder
        QCOMPARE(masters::shownPicturePath(stored, "/opt/lumeno"), shown);
    }

    void mergingMovesEveryReference()
    {
        // Merging needs only a database, with no list or dialog.
        test::TestDatabase t;
        db::Database& db = t.db();
        addPartner(db, kClient, "C1", "保留公司");
        addPartner(db, kClient, "C2", "被并公司");
        // The quote refers to C2 by code; the TCheck row names 被并公司 in PjFkComp only.
        db.insert("TQuo", {{"QuoFlag", "报价单"}, {"QuoACode", "BJ-1"}, {"BillClientCode", "C2"}});
        db.insert("TQuo", {{"QuoFlag", "合同"}, {"QuoACode", "HT-1"}, {"BillClientCode", "C1"}});
        db.insert("TCheck", {{"PjFkComp", "被并公司"}, {"PjSkComp", "别家"}});
        Session session;
        session.CurOperatorName = "Admin";
        session.CurOperatorCode = "0001";
        // The log count before the merge; exactly one row must be added.
        const int logRows = db.scalar("SELECT count(*) FROM SysLog").toInt();
        // C2 is merged into C1.
        const masters::MergeResult r = masters::mergePartners(db, session, "C1", "C2");
        // Two references move: the quote's code and the TCheck name. The contract already on C1 is
        // not counted.
        QCOMPARE(r.rowsMoved, 2);
        QCOMPARE(db.scalar("SELECT count(*) FROM TQuo WHERE BillClientCode = 'C1'").toInt(), 2);
        // The merged partner's name is replaced with the kept partner's name. PjSkComp names
        // another company and stays.
        QCOMPARE(db.scalar("SELECT PjFkComp FROM TCheck").toString(), QStringLiteral("保留公司"));
        QCOMPARE(db.scalar("SELECT PjSkComp FROM TCheck").toString(), QStringLiteral("别家"));
        // C2 is removed.
        QCOMPARE(db.scalar("SELECT count(*) FROM TClient").toInt(), 1);
        QCOMPARE(db.scalar("SELECT count(*) FROM SysLog").toInt(), logRows + 1);
        // an unknown partner changes nothing
        QVERIFY_THROWS_EXCEPTION(db::DbError, masters::mergePartners(db, session, "C1", "C9"));
        // Merging a partner into itself also throws.
        QVERIFY_THROWS_EXCEPTION(db::DbError, masters::mergePartners(db, session, "C1", "C1"));
        // Neither failed call removed a row.
        QCOMPARE(db.scalar("SELECT count(*) FROM TClient").toInt(), 1);
    }

    void deniedCommandsDoNothing()
    {
        Fixture f(masters::goodsList());
        // Both codes are under S03B01, so allowed() checks them only against deniedCodes.
        f.deniedCodes = {"S03B01B02", "S03B01B07"};
        f.t.db().insert("TGoods", {{"GoodsCode", "G1"}, {"GoodsName", "螺栓"}, {"GoodsType", "01"}});
        f.list.open();
        ListEditController edit(f.list);
        // With these codes denied, New returns false and the dialog does not enter edit.
        QVERIFY(!edit.newRecord());
        QVERIFY(!edit.isEditing());
        // Find is refused too.
        QVERIFY(!f.list.find("螺"));
        // Edit is not among the denied commands and still works.
        QVERIFY(edit.edit());
    }
};

// The tests run under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestMasterLists)
#include "tst_master_lists.moc"
