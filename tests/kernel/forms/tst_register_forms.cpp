// The register and search forms built from their descriptors, driven by clicks and keys over
// a window of their own: each base-data item opens its dictionary once under its own code,
// the count under the grid is of the records listed (not of the rows fetched so far), and a
// search with row commands trims its result and moves in the whole of it.

#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/DataGrid.h"
#include "office/model/OfficeRegisters.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractSpinBox>
#include <QLabel>
#include <QListWidget>
#include <QTableView>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

#include <memory>

using namespace lumeno;
using namespace lumeno::forms;

namespace {

// The window's side: pages made and kept, dictionaries opened (type and title), no printing.
class Host : public RegisterHost {
public:
    QList<QPair<QString, QString>> opened;
    std::vector<std::unique_ptr<QWidget>> pages;
    QWidget* openPage(const QString&, const QString&, const std::function<QWidget*(QWidget*)>& factory, QObject*) override
    {
        pages.emplace_back(factory(nullptr));
        return pages.back().get();
    }
    void closePage(QWidget*) override { }
    bool showOtherDict(const QString& otherType, const QString& title) override
    {
        opened.append({otherType, title});
        return true;
    }
    bool hasOtherDict() const override { return true; }
    bool buildPrintMenu(int, QMenu*, QWidget*, const ReportDatasets&) override { return false; }
};

struct Fixture {
    test::TestDatabase t;
    Session session;
    test::ScriptedMessages messages;
    QSet<QString> refused;
    QStringList logged;
    Host host;

    Fixture()
    {
        session.CurOperatorName = QStringLiteral("Admin");
        session.CurOperatorCode = QStringLiteral("0001");
        session.CurOperatorDept = QStringLiteral("财务部");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 30));
    }
    FormServices services()
    {
        return FormServices{t.db(), session, messages,
            [this](const QString& code, bool isLogged) {
                if (isLogged)
                    logged << code;
                return refused.contains(code);
            },
            &host};
    }
};

const RegisterDescriptor* registerNamed(const QString& form)
{
    QList<const RegisterDescriptor*> all = {&registers::privateCarRegister(), &registers::chequeRegister(),
        &registers::payAndRecRegister(), &registers::writeOffsBillRegister(), &registers::signInvoiceRegister()};
    all += office::officeRegisters();
    for (const RegisterDescriptor* d : std::as_const(all))
        if (d->formName == form)
            return d;
    return nullptr;
}

void click(QToolBar* toolbar, QAction* action)
{
    QVERIFY(action);
    QWidget* button = toolbar->widgetForAction(action);
    QVERIFY(button && button->isEnabled());
    QTest::mouseClick(button, Qt::LeftButton);
}

} // namespace

class TestRegisterForms : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Two items of the cheque register edit the same dictionary, each under its own code: a
    // click opens it once and checks the code of the item clicked.
    void baseDataItemOpensItsDictionaryOnce_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("refuse");
        QTest::newRow("票据类别") << "票据类别"
                                  << "O03Y03A1B07"
                                  << "票据类别" << false;
        QTest::newRow("会计科目") << "会计科目"
                                  << "O03Y03A1B09"
                                  << "会计科目" << false;
        QTest::newRow("对方科目") << "对方科目"
                                  << "O03Y03A1B10"
                                  << "会计科目" << false;
        QTest::newRow("对方科目 refused") << "对方科目"
                                          << "O03Y03A1B10"
                                          << "会计科目" << true;
        QTest::newRow("处理结果") << "处理结果"
                                  << "O03Y03A1B11"
                                  << "票据结果" << false;
    }
    void baseDataItemOpensItsDictionaryOnce()
    {
        QFETCH(QString, item);
        QFETCH(QString, code);
        QFETCH(QString, type);
        QFETCH(bool, refuse);
        Fixture f;
        if (refuse)
            f.refused << code;
        RegisterForm form(registers::chequeRegister(), f.services());
        form.resize(1200, 800);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto* list = form.findChild<QListWidget*>(QStringLiteral("rzgrp1"));
        QVERIFY(list);
        const QList<QListWidgetItem*> found = list->findItems(item, Qt::MatchExactly);
        QCOMPARE(found.size(), 1);
        list->scrollToItem(found.first());
        f.logged.clear();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(found.first()).center());
        QCOMPARE(f.logged, QStringList{code});
        if (refuse) {
            QVERIFY(f.host.opened.isEmpty());
            return;
        }
        QCOMPARE(f.host.opened.size(), 1);
        QCOMPARE(f.host.opened.first().first, type);
        QCOMPARE(f.host.opened.first().second, QStringLiteral("票据打印资料管理 - [%1]").arg(type));
    }

    // Every register counts the records its list holds beneath the grid, though it has read only
    // the first packet of them; its own saves and deletes count at once, others' at Refresh.
    void countIsOfTheRecordsListed_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<int>("listed"); // of 40 own records and 5 of another maker
        QTest::newRow("cheques") << "TfrmCheck" << 40;
        QTest::newRow("income and expense") << "TfrmPayAndRec" << 40;
        QTest::newRow("write-offs: every maker's") << "TfrmWriteOffsBill" << 45;
        QTest::newRow("invoice sign-off") << "TfrmSignInvoice" << 40;
        QTest::newRow("car use") << "TfrmPrivateCar" << 40;
        QTest::newRow("dispatch") << "TfrmSend" << 40;
        QTest::newRow("leave") << "TfrmLeave" << 40;
        QTest::newRow("travel") << "TfrmTravel" << 40;
        QTest::newRow("letters") << "TfrmContactLetter" << 40;
        QTest::newRow("purchase requests") << "TfrmStockList" << 40;
        QTest::newRow("samples") << "TfrmSample" << 40;
        QTest::newRow("employee cards: no maker") << "TfrmEAD" << 45;
        QTest::newRow("labels: no maker") << "TfrmLabel" << 45;
    }
    void countIsOfTheRecordsListed()
    {
        QFETCH(QString, form);
        QFETCH(int, listed);
        const RegisterDescriptor* d = registerNamed(form);
        QVERIFY(d);
        Fixture f;
        const EditorSpec& firstText = *std::find_if(d->editors.cbegin(), d->editors.cend(),
            [](const EditorSpec& e) { return e.kind == EditorSpec::Text || e.kind == EditorSpec::Combo; });
        auto insert = [&](db::Database& db, int n, const QString& maker) {
            if (d->standardColumns)
                db.insert(d->table,
                    {{d->codeColumn(), QStringLiteral("X-%1").arg(n, 3, 10, QLatin1Char('0'))}, {d->makerColumn(), maker},
                        {d->dateColumn(), QDate(2026, 12, 1).addDays(n % 10)}});
            else
                db.insert(d->table, {{firstText.column, QStringLiteral("X-%1").arg(n)}});
        };
        for (int n = 1; n <= 45; ++n)
            insert(f.t.db(), n, n <= 40 ? QStringLiteral("Admin") : QStringLiteral("李四"));
        RegisterForm shown(*d, f.services());
        auto* count = shown.findChild<QLabel*>(QStringLiteral("lblRecNo"));
        QVERIFY(count);
        QVERIFY(shown.controller().records().recordCount() < listed); // a packet read, not all
        QCOMPARE(count->text(), QStringLiteral("记录总数：%1 条").arg(listed));

        // own Delete: one less at once
        f.messages.answer(MessageButton::Ok);
        QVERIFY2(shown.controller().remove(), qPrintable(f.messages.lastText()));
        QCOMPARE(count->text(), QStringLiteral("记录总数：%1 条").arg(listed - 1));
        // another workstation's records count at Refresh
        auto other = f.t.openAnother();
        insert(*other, 46, QStringLiteral("Admin"));
        insert(*other, 47, QStringLiteral("Admin"));
        QCOMPARE(count->text(), QStringLiteral("记录总数：%1 条").arg(listed - 1));
        shown.controller().refresh();
        QCOMPARE(count->text(), QStringLiteral("记录总数：%1 条").arg(listed + 1));
        // View from the search: the one record shown
        if (d->standardColumns) {
            QVERIFY(shown.showOnly(QStringLiteral("X-041")));
            QCOMPARE(count->text(), QStringLiteral("记录总数：1 条"));
        }
    }

    // A new record counts once it is saved, not while it is typed, and not when it is cancelled.
    void aSavedRecordCounts()
    {
        Fixture f;
        RegisterForm shown(registers::chequeRegister(), f.services());
        auto* count = shown.findChild<QLabel*>(QStringLiteral("lblRecNo"));
        QCOMPARE(count->text(), QStringLiteral("记录总数：0 条"));
        RegisterController& c = shown.controller();
        QVERIFY(c.newRecord());
        QCOMPARE(count->text(), QStringLiteral("记录总数：0 条"));
        c.cancel();
        QVERIFY(c.newRecord());
        c.setValue(QStringLiteral("PjSCode"), QStringLiteral("10203040"));
        c.setValue(QStringLiteral("PjType"), QStringLiteral("转账支票"));
        c.setValue(QStringLiteral("PjFkComp"), QStringLiteral("本公司"));
        c.setValue(QStringLiteral("PjSkComp"), QStringLiteral("杭州电力工程有限公司"));
        QVERIFY(c.save());
        QCOMPARE(count->text(), QStringLiteral("记录总数：1 条"));
        QVERIFY(c.copy());
        c.setValue(QStringLiteral("PjSCode"), QStringLiteral("10203041"));
        QVERIFY(c.save());
        QCOMPARE(count->text(), QStringLiteral("记录总数：2 条"));
        QVERIFY(c.edit());
        QVERIFY(c.save()); // an edit adds nothing
        QCOMPARE(count->text(), QStringLiteral("记录总数：2 条"));
    }

    // The income and expense search: "删行 &I", its menu item and the Delete key take the row
    // shown off the result (never out of the account set), and 首项 … 末项 move over the whole
    // result, the rows not read yet included; the toolbar in its order.
    void incomeSearchTrimsAndMovesInItsResult()
    {
        Fixture f;
        for (int n = 1; n <= 35; ++n)
            f.t.db().insert(QStringLiteral("TPayAndRec"),
                {{"PrCode", QStringLiteral("SZ-%1").arg(n, 3, 10, QLatin1Char('0'))}, {"PrDate", QDate::currentDate()},
                    {"PrMaker", "Admin"}, {"PrResponsiDept", "财务部"}, {"PrType", "费用报销"}, {"PrComp", "本公司"},
                    {"POrR", "付款"}});
        SearchForm search(registers::payAndRecRegister(), f.services());
        search.resize(1200, 800);
        search.show();
        QVERIFY(QTest::qWaitForWindowExposed(&search));
        auto* toolbar = search.findChild<QToolBar*>();
        QVERIFY(toolbar);
        QStringList order;
        for (QAction* a : toolbar->actions())
            if (!a->isSeparator() && a->isVisible())
                order << a->objectName();
        QCOMPARE(order,
            (QStringList{"btnFind", "btnView", "btnDelRow", "btnFirst", "btnPrior", "btnNext", "btnLast", "btnExp", "btnPrint",
                "btnClose"}));
        click(toolbar, search.action(QStringLiteral("btnFind")));
        db::RecordSet& rows = search.controller().results();
        QVERIFY(rows.recordCount() < 35); // the first packet
        auto code = [&] { return rows.value(search.grid()->currentRow(), QStringLiteral("PrCode")).toString(); };
        QCOMPARE(code(), QStringLiteral("SZ-035")); // newest first

        click(toolbar, search.action(QStringLiteral("btnLast")));
        QCOMPARE(code(), QStringLiteral("SZ-001"));
        QCOMPARE(rows.recordCount(), 35);
        click(toolbar, search.action(QStringLiteral("btnPrior")));
        QCOMPARE(code(), QStringLiteral("SZ-002"));
        click(toolbar, search.action(QStringLiteral("btnFirst")));
        click(toolbar, search.action(QStringLiteral("btnNext")));
        QCOMPARE(code(), QStringLiteral("SZ-034"));

        click(toolbar, search.action(QStringLiteral("btnDelRow")));
        QCOMPARE(rows.recordCount(), 34);
        QCOMPARE(code(), QStringLiteral("SZ-033")); // the next row in its place
        QAction* menuItem = search.action(QStringLiteral("mniDelRow"));
        QVERIFY(menuItem);
        QCOMPARE(menuItem->text(), QStringLiteral("删除当前行"));
        QVERIFY(search.grid()->contextMenu() && search.grid()->contextMenu()->actions().contains(menuItem));
        menuItem->trigger();
        QCOMPARE(code(), QStringLiteral("SZ-032"));
        search.grid()->view()->setFocus();
        QTest::keyClick(search.grid()->view(), Qt::Key_Delete);
        QCOMPARE(rows.recordCount(), 32);
        QCOMPARE(code(), QStringLiteral("SZ-031"));
        QCOMPARE(f.t.db().scalar(QStringLiteral("SELECT count(*) FROM TPayAndRec")).toInt(), 35);
        // the next Find brings them back
        click(toolbar, search.action(QStringLiteral("btnFind")));
        rows.fetchAll();
        QCOMPARE(rows.recordCount(), 35);
    }

    // What the forms built from the descriptors show, one row a register and part: the order
    // of New, Copy, Edit and Delete on the register's toolbar, how the number editors show a
    // number, and the captions of a search's criteria in their order (plain labels: a search
    // needs none of its criteria).
    void captionsAndOrders_data()
    {
        QTest::addColumn<QString>("form");
        QTest::addColumn<QString>("part");
        QTest::addColumn<QStringList>("expected");
        const QStringList newEditCopy = {"btnNew", "btnEdit", "btnCopy", "btnDel"};
        const QStringList newCopyEdit = {"btnNew", "btnCopy", "btnEdit", "btnDel"};
        for (const char* form : {"TfrmPrivateCar", "TfrmPayAndRec", "TfrmSend", "TfrmLeave", "TfrmTravel", "TfrmContactLetter",
                 "TfrmStockList", "TfrmSample", "TfrmEAD", "TfrmLabel"})
            QTest::addRow("%s toolbar", form) << form << "toolbar" << newEditCopy;
        for (const char* form : {"TfrmCheck", "TfrmWriteOffsBill", "TfrmSignInvoice"})
            QTest::addRow("%s toolbar", form) << form << "toolbar" << newCopyEdit;
        // a number editor shows -1234 as its format says
        QTest::newRow("TfrmEAD numbers") << "TfrmEAD"
                                         << "numbers" << QStringList{"EadAge (1,234)"};
        QTest::newRow("TfrmPayAndRec criteria")
            << "TfrmPayAndRec"
            << "criteria"
            << QStringList{"往来单位：", "登记类别：", "系统编号：", "事　　由：", "所属部门：", "制单人员：", "经办人员：",
                   "递交人员：", "交易货币：", "结案日期："};
        QTest::newRow("TfrmWriteOffsBill criteria")
            << "TfrmWriteOffsBill"
            << "criteria"
            << QStringList{"登记编码：", "单据号码：", "登记人：", "客户名称：", "登记类别：", "单据状态：", "跟单员：",
                   "责任业务员：", "结案人：", "单据类型："};
        QTest::newRow("TfrmSignInvoice criteria") << "TfrmSignInvoice"
                                                  << "criteria"
                                                  << QStringList{"登记编码：", "制单人：", "客户名称：", "递送人：", "责任业务：",
                                                         "会计期间：", "登记类别：", "签收人：", "发票份数：", "递送结果："};
    }
    void captionsAndOrders()
    {
        QFETCH(QString, form);
        QFETCH(QString, part);
        QFETCH(QStringList, expected);
        const RegisterDescriptor* d = registerNamed(form);
        QVERIFY(d);
        Fixture f;
        QStringList shown;
        if (part == QStringLiteral("toolbar")) {
            RegisterForm page(*d, f.services());
            auto* toolbar = page.findChild<QToolBar*>();
            QVERIFY(toolbar);
            for (QAction* a : toolbar->actions())
                if (expected.contains(a->objectName()))
                    shown << a->objectName();
        } else if (part == QStringLiteral("numbers")) {
            RegisterForm page(*d, f.services());
            for (const EditorSpec& e : d->editors) {
                if (e.kind != EditorSpec::Number)
                    continue;
                page.editors()->setValue(e.column, -1234);
                auto* box = qobject_cast<QAbstractSpinBox*>(page.editors()->editor(e.column));
                QVERIFY(box);
                shown << e.column + u' ' + box->text();
            }
        } else {
            SearchForm page(*d, f.services());
            // the criteria's labels, in the order they were laid out (empty: a choice of
            // buttons without a caption of its own); the grids' search boxes are not criteria
            for (QLabel* label : page.findChildren<QLabel*>()) {
                bool inGrid = false;
                for (QWidget* w = label->parentWidget(); w && !inGrid; w = w->parentWidget())
                    inGrid = qobject_cast<grid::DataGrid*>(w) != nullptr;
                if (!inGrid && !label->text().isEmpty())
                    shown << label->text();
            }
        }
        QVERIFY2(shown == expected, qPrintable(shown.join(u'|')));
    }
};

QTEST_MAIN(TestRegisterForms)
#include "tst_register_forms.moc"
