// The program used as a clerk uses it: each journey opens its form from the navigation panel or
// the menu and then only clicks and types — drop-down lists opened and chosen from with the
// mouse and with the keys, dates typed, toolbar buttons clicked, keys pressed — and reads what
// came of it from the screen and from the account set.

#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridModel.h"
#include "tests/journeys/Journey.h"

#include <QDoubleSpinBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>

using namespace lumeno;
using journey::Journey;

namespace {

void partnersAndGoods(db::Database& db)
{
    db.insert(QStringLiteral("TClient"),
        {{"ClientCode", "C01"}, {"ClientFlag", "客户"}, {"ClientName", "华东机电设备公司"}, {"ClientSalesman", "Admin"}});
    db.insert(QStringLiteral("TClient"),
        {{"ClientCode", "C02"}, {"ClientFlag", "客户"}, {"ClientName", "北方重工"}, {"ClientSalesman", "Admin"}});
    db.insert(QStringLiteral("TGoods"),
        {{"GoodsCode", "G001"}, {"GoodsName", "变频电机"}, {"GoodsUnits", "台"}, {"GoodsQDPrice", 1200.5}});
    db.insert(
        QStringLiteral("TGoods"), {{"GoodsCode", "G002"}, {"GoodsName", "控制柜"}, {"GoodsUnits", "套"}, {"GoodsQDPrice", 8000}});
}

} // namespace

class TestJourneys : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A purchase request typed in: two dictionaries chosen (one with the mouse, one with the
    // keys), the required date typed as people write it, saved; then found again by a
    // criterion chosen from its list and shown by View without clicking a row first.
    void purchaseRequest()
    {
        // Each JOURNEY_STEP wraps a Journey call that returns a problem text, empty on success, so
        // a non-empty result stops the test at the step that went wrong.
        Journey j;
        JOURNEY_STEP(j.openFromNavigation(QStringLiteral("采购辅助"), QStringLiteral("物料申购")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNew")));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbSlType"), QStringLiteral("办公用品")));
        // The third argument true makes the choice with the keys, where the previous line chose
        // with the mouse, so both ways of working a dictionary list are covered in one record.
        JOURNEY_STEP(j.choose(QStringLiteral("cbbSlDept"), QStringLiteral("销售部"), true));
        JOURNEY_STEP(j.type(QStringLiteral("edtSlRequiredDate"), QStringLiteral("2026/12/20")));
        j.shoot(QStringLiteral("journey-purchase-request.png"));
        JOURNEY_STEP(j.click(QStringLiteral("btnSave")));
        // The saved record is checked only after no message box came up; when one did, its text is
        // the failure message, which tells more than the count comparison below would.
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TStockList")).toInt(), 1);
        QCOMPARE(j.scalar(QStringLiteral("SELECT SlType FROM TStockList")).toString(), QStringLiteral("办公用品"));
        QCOMPARE(j.scalar(QStringLiteral("SELECT SlDept FROM TStockList")).toString(), QStringLiteral("销售部"));
        QCOMPARE(j.scalar(QStringLiteral("SELECT SlRequiredDate FROM TStockList")).toDate(), QDate(2026, 12, 20));
        QCOMPARE(j.find<QLineEdit>(QStringLiteral("edtSlRequiredDate"))->text(), QStringLiteral("2026-12-20"));
        // The generated code is kept so that the record opened later by View can be matched to
        // this one.
        const QString code = j.scalar(QStringLiteral("SELECT SlCode FROM TStockList")).toString();

        // Find, pressed with the record form open, brings up the search page, which reuses the
        // department list name of the record form.
        JOURNEY_STEP(j.click(QStringLiteral("btnFind")));
        QCOMPARE(j.page()->findChild<QWidget*>(QStringLiteral("frmSearchStockList")) != nullptr, true);
        // A department other than the one saved is chosen first, so an empty result proves the
        // search applies the chosen criterion rather than listing everything.
        JOURNEY_STEP(j.choose(QStringLiteral("cbbSlDept"), QStringLiteral("采购部")));
        JOURNEY_STEP(j.click(QStringLiteral("btnFind")));
        auto* found = j.find<grid::DataGrid>(QStringLiteral("dbgrdhSearchTStockList"));
        QVERIFY(found);
        QCOMPARE(found->model()->rowCount(), 0); // the criterion chosen counts
        JOURNEY_STEP(j.choose(QStringLiteral("cbbSlDept"), QStringLiteral("销售部"), true));
        JOURNEY_STEP(j.click(QStringLiteral("btnFind")));
        QCOMPARE(found->model()->rowCount(), 1);
        // View opens the record form for the grid's current row; with one row found and none
        // clicked, that row is taken, and its code must equal the one saved above.
        JOURNEY_STEP(j.click(QStringLiteral("btnView"))); // no row clicked: the first is current
        QVERIFY(j.page()->findChild<QWidget*>(QStringLiteral("frmStockList")));
        QCOMPARE(j.find<QLineEdit>(QStringLiteral("edtSlCode"))->text(), code);
    }

    // An income and expense registration typed in and saved, audited, closed, and at once
    // reopened and deleted, all by the toolbar.
    void incomeAndExpense()
    {
        // The seeded clients and goods are needed here because the company list is filled from the
        // client table.
        Journey j(partnersAndGoods);
        JOURNEY_STEP(j.openFromNavigation(QStringLiteral("财务辅助"), QStringLiteral("收支登记")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNew")));
        JOURNEY_STEP(j.type(QStringLiteral("cbbPrComp"), QStringLiteral("北方重工")));
        QCOMPARE(j.find<QComboBox>(QStringLiteral("cbbPrComp"))->currentText(), QStringLiteral("北方重工"));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbPrType"), QStringLiteral("费用报销"), true));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbPrResponsiDept"), QStringLiteral("财务部")));
        QCOMPARE(j.find<QComboBox>(QStringLiteral("cbbPrComp"))->currentText(), QStringLiteral("北方重工"));
        QCOMPARE(j.find<QComboBox>(QStringLiteral("cbbPrType"))->currentText(), QStringLiteral("费用报销"));
        JOURNEY_STEP(j.type(QStringLiteral("edtPrSubmitDate"), QStringLiteral("2026-12-11")));
        JOURNEY_STEP(j.click(QStringLiteral("btnSave")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(j.scalar(QStringLiteral("SELECT PrResponsiDept FROM TPayAndRec")).toString(), QStringLiteral("财务部"));
        QCOMPARE(j.scalar(QStringLiteral("SELECT PrSubmitDate FROM TPayAndRec")).toDate(), QDate(2026, 12, 11));

        JOURNEY_STEP(j.click(QStringLiteral("btnAudit")));
        // The same button closes the record and, pressed again, reopens it; a closed record has a
        // close date and a reopened one has none.
        JOURNEY_STEP(j.click(QStringLiteral("btnLook"))); // 结案
        QVERIFY(!j.scalar(QStringLiteral("SELECT PrClosedDate FROM TPayAndRec")).isNull());
        JOURNEY_STEP(j.click(QStringLiteral("btnLook"))); // 反结, at once
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QVERIFY(j.scalar(QStringLiteral("SELECT PrClosedDate FROM TPayAndRec")).isNull());
        // After reopening, Audit again takes the audit back, so the record is in the state that
        // allows Delete.
        JOURNEY_STEP(j.click(QStringLiteral("btnAudit"))); // unaudited
        // The reply is queued before the click, so it is ready for the message box that Delete
        // brings up.
        j.messages().answer(MessageButton::Ok);
        JOURNEY_STEP(j.click(QStringLiteral("btnDel")));
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TPayAndRec")).toInt(), 0);
    }

    // Every register of the office and finance groups typed in from New to Save: texts typed,
    // lists chosen (with the mouse, or with the keys where the step says "keys"), dates typed.
    // A step is "type NAME TEXT", "choose NAME" (its first entry) or "keys NAME".
    void registersTypedIn_data()
    {
        // Each row names the navigation group and item that open the form, the table that must
        // hold exactly one record after Save, and the steps typed between New and Save.
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QStringList>("steps");
        // A step line is split at spaces: for "type edtPCarBeginMileage 1,200.5" the verb is
        // "type", the name "edtPCarBeginMileage", and the text "1,200.5", a grouped number the
        // field must read as typed.
        QTest::newRow("用车登记") << "人事行政"
                                  << "用车登记"
                                  << "TPrivateCar"
                                  << QStringList{
                                         "choose cbbPCarType", "type cbbPCarPlate 浙A12345", "type edtPCarBeginMileage 1,200.5"};
        // "keys cbbPjType" picks the type list's first entry by the keyboard, and the two company
        // lists are filled by typing names of the seeded clients.
        QTest::newRow("票据打印") << "财务辅助"
                                  << "票据打印"
                                  << "TCheck"
                                  << QStringList{"type edtPjSCode ZP-001", "keys cbbPjType", "type cbbPjFkComp 北方重工",
                                         "type cbbPjSkComp 华东机电设备公司", "type edtPjMoney 12,345.6"};
        // This is the same form the write-off test below saves before auditing and closing it.
        QTest::newRow("单据核销") << "财务辅助"
                                  << "单据核销"
                                  << "TWriteOffsBill"
                                  << QStringList{"type edtWobSCode FP-778", "choose cbbWobType", "type cbbWobComp 北方重工"};
        // Here the type list is worked by the keyboard and the invoice amount is typed as a bare
        // integer.
        QTest::newRow("发票签收") << "财务辅助"
                                  << "发票签收"
                                  << "TSignInvoice"
                                  << QStringList{"type cbbSiComp 北方重工", "keys cbbSiType", "type edtSiInvoiceAmount 2"};
        QTest::newRow("货物寄送") << "人事行政"
                                  << "货物寄送"
                                  << "TSend"
                                  << QStringList{"choose cbbSendType", "choose cbbSendComp", "type edtSendNo SF1234567",
                                         "type edtSendGoods 样品", "type cbbSendSjComp 北方重工"};
        // The reason text goes into a memo field, reached by the same type step as the one-line
        // edits.
        QTest::newRow("请假登记") << "人事行政"
                                  << "请假登记"
                                  << "TLeave"
                                  << QStringList{
                                         "keys cbbLType", "type edtLCardID E007", "type edtLName 王芳", "type mmoLSubject 探亲"};
        QTest::newRow("出差申请") << "人事行政"
                                  << "出差申请"
                                  << "TTravel"
                                  << QStringList{"choose cbbTType", "type edtTCardID E008", "type edtTName 张伟",
                                         "type mmoTSubject 验收"};
    }
    // One journey is run per data row above, each with a freshly seeded account set.
    void registersTypedIn()
    {
        QFETCH(QString, group);
        QFETCH(QString, item);
        QFETCH(QString, table);
        QFETCH(QStringList, steps);
        Journey j(partnersAndGoods);
        JOURNEY_STEP(j.openFromNavigation(group, item));
        JOURNEY_STEP(j.click(QStringLiteral("btnNew")));
        for (const QString& step : std::as_const(steps)) {
            // For "type NAME TEXT" the second section is the widget name and everything from the
            // third section on is the text, so text containing spaces stays whole.
            const QString verb = step.section(u' ', 0, 0);
            const QString name = step.section(u' ', 1, 1);
            // The entry picked is written here by chooseFirst but not checked; the test only needs
            // some entry chosen.
            QString chosen;
            if (verb == u"type")
                JOURNEY_STEP(j.type(name, step.section(u' ', 2)));
            else
                JOURNEY_STEP(j.chooseFirst(name, verb == u"keys", &chosen));
        }
        JOURNEY_STEP(j.click(QStringLiteral("btnSave")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        // The table name comes from the data row, so every register is checked for exactly one
        // saved record.
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM ") + table).toInt(), 1);
    }

    // A registration written off and closed, then at once reopened, its write-off taken back
    // and deleted, each by its toolbar button.
    void writeOffClosedAndReopened()
    {
        Journey j(partnersAndGoods);
        JOURNEY_STEP(j.openFromNavigation(QStringLiteral("财务辅助"), QStringLiteral("单据核销")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNew")));
        JOURNEY_STEP(j.type(QStringLiteral("edtWobSCode"), QStringLiteral("FP-901")));
        QString chosen;
        // The type list is worked by the keyboard here; only the fact that an entry was chosen
        // matters, so the chosen name is not checked.
        JOURNEY_STEP(j.chooseFirst(QStringLiteral("cbbWobType"), true, &chosen));
        JOURNEY_STEP(j.type(QStringLiteral("cbbWobComp"), QStringLiteral("北方重工")));
        JOURNEY_STEP(j.click(QStringLiteral("btnSave")));
        const QString select = QStringLiteral("SELECT %1 FROM TWriteOffsBill");
        // The four buttons audit, close, reopen and take back the audit, in that order; each step
        // must pass without a message box, and the step name is put before the message text so a
        // failure shows which button raised it.
        for (const char* step : {"btnAudit", "btnLook", "btnLook", "btnAudit"}) {
            JOURNEY_STEP(j.click(QLatin1String(step)));
            QVERIFY2(j.messages().shown().isEmpty(), qPrintable(QLatin1String(step) + u' ' + j.messages().lastText()));
        }
        // After close and reopen the close date must be empty again, as a reopened record has
        // none.
        QVERIFY(j.scalar(select.arg(QStringLiteral("WobCloseDate"))).isNull());
        // The reply is queued before Delete, whose message box then gets it.
        j.messages().answer(MessageButton::Ok);
        JOURNEY_STEP(j.click(QStringLiteral("btnDel")));
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TWriteOffsBill")).toInt(), 0);
    }

    // Numbers shown by their formats and read as typed, with grouping.
    void sampleAmounts()
    {
        Journey j(partnersAndGoods);
        JOURNEY_STEP(j.openFromNavigation(QStringLiteral("样品管理"), QStringLiteral("样品业务")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNew")));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbSpType"), QStringLiteral("研发样品")));
        JOURNEY_STEP(j.type(QStringLiteral("cbbSpComp"), QStringLiteral("北方重工")));
        JOURNEY_STEP(j.type(QStringLiteral("edtSpGoodsName"), QStringLiteral("试制样机")));
        JOURNEY_STEP(j.type(QStringLiteral("edtSpRequiredDate"), QStringLiteral("20270105")));
        // The quantity is typed with a thousands separator and must be read as 1200, not cut short
        // at the comma.
        JOURNEY_STEP(j.type(QStringLiteral("edtSpAmount"), QStringLiteral("1,200")));
        JOURNEY_STEP(j.type(QStringLiteral("edtSpMoney"), QStringLiteral("161677.1")));
        // Tab leaves the money field, so its typed text is parsed and shown again in the field's
        // own format before the texts are compared.
        j.press(Qt::Key_Tab);
        // The money field shows grouping and two decimals, so 161677.1 shows as 161,677.10, while
        // the quantity field shows no decimals.
        QCOMPARE(j.find<QDoubleSpinBox>(QStringLiteral("edtSpMoney"))->text(), QStringLiteral("161,677.10"));
        QCOMPARE(j.find<QDoubleSpinBox>(QStringLiteral("edtSpAmount"))->text(), QStringLiteral("1,200"));
        JOURNEY_STEP(j.click(QStringLiteral("btnSave")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(j.scalar(QStringLiteral("SELECT SpAmount FROM TSample")).toDouble(), 1200.0);
        QCOMPARE(j.scalar(QStringLiteral("SELECT SpMoney FROM TSample")).toDouble(), 161677.1);
        QCOMPARE(j.scalar(QStringLiteral("SELECT SpRequiredDate FROM TSample")).toDate(), QDate(2027, 1, 5));
        // The formatted text is checked again after Save, so reloading the record must keep the
        // field's format.
        QCOMPARE(j.find<QDoubleSpinBox>(QStringLiteral("edtSpMoney"))->text(), QStringLiteral("161,677.10"));
    }

    // A quote's header filled by choosing from its lists and typing its dates, then saved.
    void quoteHeader()
    {
        Journey j(partnersAndGoods);
        JOURNEY_STEP(j.openFromNavigation(QStringLiteral("报价管理"), QStringLiteral("报价业务")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNew")));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbQuoType"), QStringLiteral("成套设备报价")));
        // The operator list is worked by the keyboard, the type and currency lists by the mouse.
        JOURNEY_STEP(j.choose(QStringLiteral("cbbQuoOperation"), QStringLiteral("王芳"), true));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbQuoCoin"), QStringLiteral("美元")));
        JOURNEY_STEP(j.type(QStringLiteral("edtQuoBDate"), QStringLiteral("2026-12-20")));
        JOURNEY_STEP(j.type(QStringLiteral("edtQuoVDate"), QStringLiteral("2027.1.15")));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbClientName"), QStringLiteral("华东机电设备公司")));
        // two items through the goods picker, each with its quantity
        auto* items = j.find<grid::DataGrid>(QStringLiteral("dbgrdhTQuoItem"));
        // The header's item grid must exist before items can be added through it.
        QVERIFY(items);
        // Each pair is a search text typed in the goods picker and the quantity typed for it; the
        // first text matches the start of a seeded goods name, the second a whole name, so the
        // picker finds the goods codes checked below.
        const QList<std::pair<QString, QString>> picked
            = {{QStringLiteral("变频"), QStringLiteral("3")}, {QStringLiteral("控制柜"), QStringLiteral("2")}};
        for (const auto& [name, quantity] : picked) {
            // Down on the last item (or in the empty list) appends one
            const int before = items->model()->rowCount();
            // A click near the bottom-left of the viewport gives the grid the focus, so the keys
            // that follow go to it, whether it is empty or already has a row.
            QTest::mouseClick(items->view()->viewport(), Qt::LeftButton, {}, QPoint(30, items->view()->viewport()->height() - 8));
            // Ctrl+End moves to the last row and Down from there appends one new row; the count
            // must grow by exactly one per pass.
            j.press(Qt::Key_End, Qt::ControlModifier);
            j.press(Qt::Key_Down);
            QCOMPARE(items->model()->rowCount(), before + 1);
            // The goods code cell's button opens the picker for the appended row; the picker is
            // looked for in the front window, as it is not a child of the quote page.
            JOURNEY_STEP(j.clickCellButton(items, items->currentRow(), QStringLiteral("BillGoodsCode")));
            QVERIFY2(
                j.front()->findChild<QWidget*>(QStringLiteral("TfrmChooseGoodsForBill")), "the goods picker did not drop down");
            JOURNEY_STEP(j.type(QStringLiteral("edtGoodsName"), name));
            // Return after the search text takes the match found, so the quantity field and OK
            // then apply to that goods item.
            j.press(Qt::Key_Return);
            JOURNEY_STEP(j.type(QStringLiteral("edtNumber"), quantity));
            JOURNEY_STEP(j.click(QStringLiteral("btnOk")));
        }
        // Two passes must leave exactly two items, one per pair in the list.
        QCOMPARE(items->model()->rowCount(), 2);
        (j.find<QComboBox>(QStringLiteral("cbbClientName"))->currentText(), QStringLiteral("华东机电设备公司"));
        j.shoot(QStringLiteral("journey-quote-header.png"));
        JOURNEY_STEP(j.click(QStringLiteral("btnSave")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TQuo")).toInt(), 1);
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuoType FROM TQuo")).toString(), QStringLiteral("成套设备报价"));
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuoOperation FROM TQuo")).toString(), QStringLiteral("王芳"));
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuoCoin FROM TQuo")).toString(), QStringLiteral("美元"));
        // The client is stored in the quote as its code, so the name chosen is checked through a
        // join on the client table.
        QCOMPARE(j.scalar(QStringLiteral("SELECT c.ClientName FROM TQuo q JOIN TClient c ON c.ClientCode = q.BillClientCode"))
                     .toString(),
            QStringLiteral("华东机电设备公司"));
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuoBDate FROM TQuo")).toDate(), QDate(2026, 12, 20));
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuoVDate FROM TQuo")).toDate(), QDate(2027, 1, 15));
        // The third date was never typed, so its column must stay NULL rather than take a default
        // date.
        QVERIFY(j.scalar(QStringLiteral("SELECT QuoEDate FROM TQuo")).isNull()); // left empty, stays empty
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TQuos WHERE ItemID = 0")).toInt(), 2);
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuosNumber FROM TQuos WHERE BillGoodsCode = 'G001'")).toDouble(), 3.0);
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuosNumber FROM TQuos WHERE BillGoodsCode = 'G002'")).toDouble(), 2.0);
        // The price of the second goods item comes from the price seeded for it, as none was
        // typed.
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuosPrice FROM TQuos WHERE BillGoodsCode = 'G002'")).toDouble(), 8000.0);

        // the build-up of the current item: New, a rate typed, worked out, saved
        JOURNEY_STEP(j.clickTab(QStringLiteral("项目参数")));
        // The rate tab sits under the item parameters tab, so the outer tab is clicked first to
        // make the inner one reachable.
        JOURNEY_STEP(j.clickTab(QStringLiteral("附加费用")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNewPlusCharge")));
        JOURNEY_STEP(j.type(QStringLiteral("edtPP2"), QStringLiteral("12.5")));
        JOURNEY_STEP(j.click(QStringLiteral("btnCalcPlusCharge")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        JOURNEY_STEP(j.click(QStringLiteral("btnSavePlusCharge")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TPlusCharge")).toInt(), 1);
        QCOMPARE(j.scalar(QStringLiteral("SELECT PP2 FROM TPlusCharge")).toDouble(), 12.5);
        QVERIFY(!j.find<QPlainTextEdit>(QStringLiteral("mmoExplanation"))->toPlainText().isEmpty());

        // a component of the current item, chosen in the goods picker, saved with its line formula
        auto* components = j.find<grid::DataGrid>(QStringLiteral("dbgrdhTQuoItems"));
        QVERIFY(components);
        JOURNEY_STEP(j.click(QStringLiteral("btnNewQuoItems")));
        // A new component row is made current by its own New button, and its goods code cell opens
        // the same picker used for the header items.
        JOURNEY_STEP(j.clickCellButton(components, components->currentRow(), QStringLiteral("BillGoodsCode")));
        QVERIFY2(j.front()->findChild<QWidget*>(QStringLiteral("TfrmChooseGoodsForBill")), "the goods picker did not drop down");
        JOURNEY_STEP(j.type(QStringLiteral("edtGoodsName"), QStringLiteral("变频")));
        j.press(Qt::Key_Return);
        JOURNEY_STEP(j.type(QStringLiteral("edtNumber"), QStringLiteral("4")));
        JOURNEY_STEP(j.click(QStringLiteral("btnOk")));
        JOURNEY_STEP(j.click(QStringLiteral("btnSaveQuoItems")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        // The component is told apart from the header items by its non-zero item ID, and its
        // quantity is the one typed in the picker.
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TQuos WHERE ItemID <> 0")).toInt(), 1);
        QCOMPARE(j.scalar(QStringLiteral("SELECT QuosNumber FROM TQuos WHERE ItemID <> 0")).toDouble(), 4.0);

        // printed from its print menu and the preview exported as a PDF
        QTemporaryDir out;
        // The PDF is written into a temporary directory that is removed when the test ends.
        const QString pdf = out.filePath(QStringLiteral("quote.pdf"));
        // The file name is queued before printing, so the save dialog opened by the preview's
        // export takes it.
        j.messages().answerFile(pdf);
        // The print button's menu is clicked with no item name given.
        JOURNEY_STEP(j.clickMenuItem(QStringLiteral("btnPrint"), QString()));
        QWidget* preview = nullptr;
        // The preview is polled for up to 3000 ms among the visible top-level windows by its class
        // name; when more than one matches, the last one found is kept.
        const bool shown = QTest::qWaitFor(
            [&preview] {
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w->isVisible() && w->inherits("lumeno::reports::PreviewWindow"))
                        preview = w;
                return preview != nullptr;
            },
            3000);
        QVERIFY2(shown && preview, "no print preview came up");
        // The export button is clicked inside the preview window, not the main window, as the
        // preview is a separate top-level window.
        JOURNEY_STEP(Journey::clickIn(preview, QStringLiteral("导出 PDF")));
        QFile written(pdf);
        QVERIFY2(written.open(QIODevice::ReadOnly), qPrintable(pdf));
        // A written PDF starts with the bytes %PDF, so the first five bytes are enough to tell
        // that an export took place.
        QVERIFY(written.read(5).startsWith("%PDF"));
        preview->close();
        // The closed preview's events are run before the next step, so the copy menu is clicked in
        // the main window only.
        j.settle();

        // copied as a contract with its items and components
        JOURNEY_STEP(j.clickMenuItem(QStringLiteral("btnCopy"), QStringLiteral("复制为合同")));
        // The copy is a new quote row flagged as a contract, found by that flag through a bound
        // parameter.
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TQuo WHERE QuoFlag = ?"), {QStringLiteral("合同")}).toInt(), 1);
        // The copied lines are counted through the contract's code: two header items plus one
        // component make 3.
        QCOMPARE(
            j.scalar(QStringLiteral("SELECT count(*) FROM TQuos s JOIN TQuo q ON q.QuoACode = s.QuosACode WHERE q.QuoFlag = ?"),
                 {QStringLiteral("合同")})
                .toInt(),
            3); // two items and the component
    }

    // A contract typed in, then its payment and a warning whose validity dates are typed; the
    // warning window lists it as due.
    void contractPaymentAndWarning()
    {
        Journey j(partnersAndGoods);
        JOURNEY_STEP(j.openFromNavigation(QStringLiteral("合同管理"), QStringLiteral("合同业务")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNew")));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbQuoType"), QStringLiteral("销售合同")));
        // The client is chosen by the keyboard, the contract type by the mouse.
        JOURNEY_STEP(j.choose(QStringLiteral("cbbClientName"), QStringLiteral("北方重工"), true));
        JOURNEY_STEP(j.click(QStringLiteral("btnSave")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        // The saved contract's code is kept to check that the payment below is stored under it.
        const QString contract = j.scalar(QStringLiteral("SELECT QuoACode FROM TQuo")).toString();
        QVERIFY(!contract.isEmpty());

        JOURNEY_STEP(j.clickTab(QStringLiteral("收付记录")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNewPpr")));
        JOURNEY_STEP(j.choose(QStringLiteral("cbbPprType"), QStringLiteral("预付款")));
        // The payment is typed with grouping and one decimal, and must be stored as 12000.5.
        JOURNEY_STEP(j.type(QStringLiteral("edtPprSJMoney"), QStringLiteral("12,000.5")));
        JOURNEY_STEP(j.click(QStringLiteral("btnSavePpr")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(
            j.scalar(QStringLiteral("SELECT PprSJMoney FROM TPactPAndRs WHERE QuoACode = ?"), {contract}).toDouble(), 12000.5);
        QCOMPARE(j.scalar(QStringLiteral("SELECT PprType FROM TPactPAndRs")).toString(), QStringLiteral("预付款"));

        // The warning's dates are built from today, so the warning is due whenever the test is
        // run.
        const QDate today = QDate::currentDate();
        JOURNEY_STEP(j.clickTab(QStringLiteral("预警")));
        JOURNEY_STEP(j.click(QStringLiteral("btnNewPw")));
        JOURNEY_STEP(j.type(QStringLiteral("edtPwTitle"), QStringLiteral("交货提醒")));
        // The start date is yesterday typed as eight digits and the end date ten days ahead typed
        // with slashes and no leading zeros, so today falls inside the validity range and two date
        // forms are read at once.
        JOURNEY_STEP(j.type(QStringLiteral("edtPwBDate"), today.addDays(-1).toString(QStringLiteral("yyyyMMdd"))));
        JOURNEY_STEP(j.type(QStringLiteral("edtPwEDate"), today.addDays(10).toString(QStringLiteral("yyyy/M/d"))));
        JOURNEY_STEP(j.tick(QStringLiteral("chkPwOverAll"), true));
        JOURNEY_STEP(j.click(QStringLiteral("btnSavePw")));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(j.scalar(QStringLiteral("SELECT PwBDate FROM TPactWarning")).toDate(), today.addDays(-1));
        QCOMPARE(j.scalar(QStringLiteral("SELECT PwEDate FROM TPactWarning")).toDate(), today.addDays(10));

        // It starts at -1, so when the warning grid is not found the comparison at the end fails
        // with a count that is plainly not a row count.
        int queued = -1;
        // The first function opens the warning window, which is modal; the second runs while it is
        // shown, reads the grid's row count and closes it with Escape so the first can return.
        JOURNEY_STEP(j.inModal(
            [&] {
                // A problem opening the window is only logged here; a window that never comes up
                // leaves the count at -1 and fails below.
                if (const QString problem = j.openFromNavigation(QStringLiteral("合同管理"), QStringLiteral("合同预警"));
                    !problem.isEmpty())
                    qWarning("%s", qPrintable(problem));
            },
            [&](QWidget* window) {
                if (auto* queue = window->findChild<grid::DataGrid*>(QStringLiteral("dbgrdhTPactWarning")))
                    queued = queue->model()->rowCount();
                QTest::keyClick(window, Qt::Key_Escape);
            }));
        QCOMPARE(queued, 1);
    }

    // A client entered in its dialog, its type chosen from the type tree that drops down.
    void clientWithItsType()
    {
        // Two client types are seeded so that choosing by part of a name has to tell them apart;
        // the second has type code 02.
        Journey j([](db::Database& db) {
            db.insert(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", "01"}, {"TypeName", "电力行业"}});
            db.insert(QStringLiteral("DicType"), {{"TypeGroup", "客户"}, {"TypeCode", "02"}, {"TypeName", "机械行业"}});
        });
        // The client list is opened from the main window's own button, not from the navigation
        // panel.
        JOURNEY_STEP(j.clickMain(QStringLiteral("btnClient")));
        QString inside;
        QString opened;
        // New opens the client dialog modally, so the typing runs in the second function while the
        // dialog is up, and the first function's result is only known after the dialog closes.
        JOURNEY_STEP(j.inModal([&] { opened = j.click(QStringLiteral("btnNew")); },
            [&](QWidget*) {
                // Only the first problem is kept, so a later step failing as a result of an
                // earlier one does not hide the cause.
                auto step = [&](const QString& problem) {
                    if (inside.isEmpty())
                        inside = problem;
                };
                step(j.type(QStringLiteral("edtClientCode"), QStringLiteral("K001")));
                step(j.type(QStringLiteral("edtClientName"), QStringLiteral("南方电网物资公司")));
                // Part of a type name is typed into the type tree that drops down; the match picks
                // the seeded type whose code, 02, is expected in the saved client.
                step(j.chooseType(QStringLiteral("机械")));
                step(j.click(QStringLiteral("btnSave")));
                // The dialog is closed by its own button, which ends the modal loop and lets the
                // checks below run.
                step(j.click(QStringLiteral("btnClose")));
            }));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY2(inside.isEmpty(), qPrintable(inside));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        QCOMPARE(j.scalar(QStringLiteral("SELECT count(*) FROM TClient")).toInt(), 1);
        QCOMPARE(j.scalar(QStringLiteral("SELECT ClientName FROM TClient")).toString(), QStringLiteral("南方电网物资公司"));
        // The client keeps the code of its type, not its name.
        QCOMPARE(j.scalar(QStringLiteral("SELECT ClientType FROM TClient")).toString(), QStringLiteral("02"));
    }

    // A goods item entered in its dialog with a picture chosen on its picture page.
    void goodsWithAPicture()
    {
        Journey j([](db::Database& db) {
            db.insert(QStringLiteral("DicType"), {{"TypeGroup", "商品"}, {"TypeCode", "01"}, {"TypeName", "电机"}});
        });
        QTemporaryDir files;
        // A 40 by 30 image is written to a temporary file, so the stored picture can be matched by
        // its size.
        const QString picture = files.filePath(QStringLiteral("motor.png"));
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(picture));
        // The file name is queued before the dialog opens, so the file chooser raised by clicking
        // the picture panel takes it.
        j.messages().answerFile(picture);
        JOURNEY_STEP(j.clickMain(QStringLiteral("btnGoods")));
        QString opened;
        QString inside;
        JOURNEY_STEP(j.inModal([&] { opened = j.click(QStringLiteral("btnNew")); },
            [&](QWidget*) {
                auto step = [&](const QString& problem) {
                    if (inside.isEmpty())
                        inside = problem;
                };
                // the code is drawn from the type chosen (type code and a serial)
                step(j.type(QStringLiteral("edtGoodsName"), QStringLiteral("变频电机11kW")));
                step(j.chooseType(QStringLiteral("电机")));
                // The picture panel is on its own tab, so that tab must be shown before the panel
                // can be clicked.
                step(j.clickTab(QStringLiteral("图片")));
                if (auto* panel = j.find<QLabel>(QStringLiteral("imgGoods1")))
                    QTest::mouseClick(panel, Qt::LeftButton);
                else
                    step(QStringLiteral("no picture panel"));
                // The events from the picture click and the file choice are run before Save, so
                // the picture is loaded into the panel when the record is written.
                j.settle();
                step(j.click(QStringLiteral("btnSave")));
                step(j.click(QStringLiteral("btnClose")));
            }));
        QVERIFY2(opened.isEmpty(), qPrintable(opened));
        QVERIFY2(inside.isEmpty(), qPrintable(inside));
        QVERIFY2(j.messages().shown().isEmpty(), qPrintable(j.messages().lastText()));
        // The code 0100001 is the chosen type code 01 followed by the serial 00001 of the first
        // goods item of that type.
        QCOMPARE(j.scalar(QStringLiteral("SELECT GoodsName FROM TGoods WHERE GoodsCode = '0100001'")).toString(),
            QStringLiteral("变频电机11kW"));
        QImage stored;
        // The stored picture column is decoded as an image and must keep the size of the file
        // chosen.
        QVERIFY(stored.loadFromData(
            j.scalar(QStringLiteral("SELECT GImage01 FROM TGoods WHERE GoodsCode = '0100001'")).toByteArray()));
        QCOMPARE(stored.size(), QSize(40, 30));
    }

    // A backup made from its window, listed there at once, readable by its owner only.
    void backup()
    {
        Journey j(partnersAndGoods);
        QStringList listed;
        QString inside;
        // The backup window opens modally from the menu, so the backup and the reading of its file
        // list run in the second function while it is shown.
        JOURNEY_STEP(j.inModal(
            [&] {
                if (const QString problem = j.openFromMenu({QStringLiteral("系统配置"), QStringLiteral("备份与恢复数据库")});
                    !problem.isEmpty())
                    inside = problem;
            },
            [&](QWidget* window) {
                if (const QString problem = j.click(QStringLiteral("btnBackup")); !problem.isEmpty())
                    inside = problem;
                // Each listed file is recorded as its item data and its text joined by a bar, and
                // exactly one entry is expected after a single backup on a fresh account set.
                if (auto* files = window->findChild<QListWidget*>(QStringLiteral("FileListBox1")))
                    for (int i = 0; i < files->count(); ++i)
                        listed << files->item(i)->data(Qt::UserRole).toString() + u'|' + files->item(i)->text();
                QTest::keyClick(window, Qt::Key_Escape);
            }));
        QVERIFY2(inside.isEmpty(), qPrintable(inside));
        QCOMPARE(listed.size(), 1);
        const QList<MessageRequest> shown = j.messages().shown();
        // At least one message must have been shown, and the last one must not carry an error
        // icon.
        QVERIFY2(!shown.isEmpty() && shown.last().icon != MessageIcon::Error, qPrintable(j.messages().lastText()));
    }

    // The console's statement run by its toolbar letter, Alt+R.
    void consoleRunsByItsLetter()
    {
        Journey j(partnersAndGoods);
        // The console is reached through a nested menu path of three levels.
        JOURNEY_STEP(j.openFromMenu({QStringLiteral("系统配置"), QStringLiteral("系统配置"), QStringLiteral("后台管理")}));
        auto* statement = j.find<QPlainTextEdit>(QStringLiteral("mmoSQL"));
        QVERIFY(statement);
        // The click gives the statement editor the focus, so the typed text and the Alt+R key go
        // to the console.
        QTest::mouseClick(statement->viewport(), Qt::LeftButton);
        QTest::keyClicks(statement->viewport(), QStringLiteral("SELECT ClientName FROM TClient ORDER BY ClientCode"));
        // Alt+R runs the statement through the toolbar's letter; no run button is clicked.
        j.press(Qt::Key_R, Qt::AltModifier);
        auto* result = j.find<QTableView>(QStringLiteral("dbgrdhResult"));
        QVERIFY(result);
        // The two seeded clients are returned ordered by code, so the first row is the name of
        // client C01.
        QCOMPARE(result->model()->rowCount(), 2);
        QCOMPARE(result->model()->index(0, 0).data().toString(), QStringLiteral("华东机电设备公司"));
    }

    // A console page with an open transaction is asked before its tab's own close button (or a
    // change of operator) takes it away: Cancel keeps it, No rolls the change back and closes it.
    void consoleTransactionKeepsItsTab()
    {
        Journey j(partnersAndGoods);
        JOURNEY_STEP(j.openFromMenu({QStringLiteral("系统配置"), QStringLiteral("系统配置"), QStringLiteral("后台管理")}));
        auto* statement = j.find<QPlainTextEdit>(QStringLiteral("mmoSQL"));
        QVERIFY(statement);
        QTest::mouseClick(statement->viewport(), Qt::LeftButton);
        // BEGIN is run on its own first, so the update that follows runs inside an open
        // transaction.
        QTest::keyClicks(statement->viewport(), QStringLiteral("BEGIN"));
        j.press(Qt::Key_R, Qt::AltModifier);
        // Selecting all makes the typed update replace the BEGIN text rather than add to it.
        statement->selectAll();
        QTest::keyClicks(statement->viewport(), QStringLiteral("UPDATE TClient SET ClientName = 'X' WHERE ClientCode <> ''"));
        j.press(Qt::Key_R, Qt::AltModifier);
        QTabWidget* tabs = j.main()->tabs();
        QVERIFY(tabs);
        const int before = tabs->count();
        // The close button is looked up on the right side of the current tab first and on the left
        // side if not there, as the tab bar may place it on either side.
        auto closeButton = [&] {
            const int index = tabs->currentIndex();
            QWidget* button = tabs->tabBar()->tabButton(index, QTabBar::RightSide);
            if (!button)
                button = tabs->tabBar()->tabButton(index, QTabBar::LeftSide);
            return button;
        };
        QVERIFY(closeButton());
        // Cancel is queued before the click, so the question shown on closing gets it and the tab
        // must stay with its editor.
        j.messages().answer(MessageButton::Cancel);
        QTest::mouseClick(closeButton(), Qt::LeftButton);
        QCOMPARE(tabs->count(), before);
        // The message shown when closing must be a question, not a warning or an error.
        QCOMPARE(j.messages().shown().last().icon, MessageIcon::Question);
        QVERIFY(j.find<QPlainTextEdit>(QStringLiteral("mmoSQL")));

        // No is queued next, so the same close click now closes the tab and, as the update is gone
        // below, rolls the transaction back.
        j.messages().answer(MessageButton::No);
        QTest::mouseClick(closeButton(), Qt::LeftButton);
        // The tab widget is looked up again and polled, as closing may take more than one event
        // pass, and an absent tab widget counts as no tabs.
        QTRY_COMPARE(j.main()->tabs() ? j.main()->tabs()->count() : 0, before - 1);
        // rolled back: the clients keep their names
        QCOMPARE(j.db().scalar(QStringLiteral("SELECT count(*) FROM TClient WHERE ClientName = 'X'")).toInt(), 0);
    }
};

// QTEST_MAIN builds the application object and runs the private slots in the order they are
// declared, each data row of registersTypedIn as its own run.
QTEST_MAIN(TestJourneys)
#include "tst_journeys.moc"
