// Every path by which the contract module hands contract data out or opens the contract editor,
// on the real widgets: the payment and warning sheets' print menu entries and export, and the
// warning window's "转到合同". Without the right each is refused (the refusal logged) and
// nothing is printed, exported or opened; with it each goes through.

#include "contracts/model/ContractSheet.h"
#include "contracts/ui/ContractSheetWidget.h"
#include "contracts/ui/WarningWindow.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <QToolBar>

using namespace lumeno;
using namespace lumeno::contracts;
using lumeno::test::ScriptedMessages;
using lumeno::test::TestDatabase;

namespace {

// A print menu of one entry that counts the prints.
struct CountingHost : forms::RegisterHost {
    // Counts triggers of the one print entry, which shows whether a print got through.
    int printed = 0;
    // The remaining overrides do nothing: no page is opened and there is no other dictionary to
    // show.
    QWidget* openPage(const QString&, const QString&, const std::function<QWidget*(QWidget*)>&, QObject*) override
    {
        return nullptr;
    }
    void closePage(QWidget*) override { }
    bool showOtherDict(const QString&, const QString&) override { return false; }
    bool hasOtherDict() const override { return false; }
    bool buildPrintMenu(int, QMenu* menu, QWidget*, const forms::ReportDatasets&) override
    {
        // One entry whose trigger counts a print; returning true reports the menu as built.
        QObject::connect(menu->addAction(QStringLiteral("合同")), &QAction::triggered, [this] { ++printed; });
        return true;
    }
};

// One contract, HT-1, with one payment and one warning, for an Admin session at a fixed business
// date.
struct Fixture {
    TestDatabase t;
    Session session;
    ScriptedMessages messages;
    CountingHost host;
    QSet<QString> refused;
    QStringList logged;

    Fixture()
    {
        session.CurOperatorName = QStringLiteral("Admin");
        session.YeWuDate = QDateTime(QDate(2026, 12, 12), QTime(9, 0));
        t.db().insert(QStringLiteral("TQuo"), {{"QuoFlag", "合同"}, {"QuoACode", "HT-1"}, {"QuoType", "工程"}});
        t.db().insert(QStringLiteral("TPactPAndRs"), {{"QuoACode", "HT-1"}, {"PprACode", "SF-1"}});
        t.db().insert(QStringLiteral("TPactWarning"), {{"QuoACode", "HT-1"}, {"PwACode", "YJ-1"}, {"PwTitle", "交货"}});
    }
    forms::FormServices services()
    {
        return {t.db(), session, messages,
            [this](const QString& code, bool log) {
                if (log)
                    logged << code;
                return refused.contains(code);
            },
            &host};
    }
};

} // namespace

class TestContractRightsUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyPathChecksItsRight_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("granted");
        // Every path is run twice, once refused and once granted, each with the right code the row
        // pairs it with.
        for (const bool granted : {false, true}) {
            const char* suffix = granted ? ", granted" : ", refused";
            QTest::addRow("payments print%s", suffix) << "payments print"
                                                      << "Y02Y02A1B11" << granted;
            QTest::addRow("warnings print%s", suffix) << "warnings print"
                                                      << "Y02Y02A1B11" << granted;
            QTest::addRow("payments export%s", suffix) << "payments export"
                                                       << "Y02Y02A1B09" << granted;
            QTest::addRow("warnings export%s", suffix) << "warnings export"
                                                       << "Y02Y02A1B09" << granted;
            QTest::addRow("warning window: to the contract%s", suffix) << "jump"
                                                                       << "Y02Y02A1" << granted;
        }
    }
    void everyPathChecksItsRight()
    {
        QFETCH(QString, path);
        QFETCH(QString, code);
        QFETCH(bool, granted);
        Fixture f;
        // Only the row's own code is refused, so any other check along the path passes.
        if (!granted)
            f.refused << code;
        if (path == u"jump") {
            QStringList opened;
            // The callback records each contract the window asks to open, so a refused jump must
            // leave the list empty.
            WarningWindow window(f.services(), [&opened](const QString& contract) { opened << contract; });
            window.detail().setContract(QStringLiteral("HT-1"), true);
            window.detail().load();
            QAction* jump = window.detailPage()->toolbar()->findChild<QAction*>(QStringLiteral("btnGotoPact"));
            QVERIFY(jump && jump->isEnabled());
            // An Ok is queued for whatever message the refusal or the jump shows.
            f.messages.answer(MessageButton::Ok);
            jump->trigger();
            QVERIFY(f.logged.contains(code));
            QCOMPARE(opened, granted ? QStringList{QStringLiteral("HT-1")} : QStringList{});
            // The window closes accepted only when it handed the contract on.
            QCOMPARE(window.result(), granted ? int(QDialog::Accepted) : int(QDialog::Rejected));
            return;
        }
        const bool payments = path.startsWith(u"payments");
        // Built on the heap because setParent below hands it to the widget, which deletes it when
        // the test returns.
        auto* sheet = new ContractSheet(
            payments ? SheetKind::payments() : SheetKind::warnings(), f.t.db(), f.session, f.messages, f.services().noAuthority);
        ContractSheetWidget widget(sheet, f.services());
        sheet->setParent(&widget);
        sheet->setContract(QStringLiteral("HT-1"), true);
        sheet->load();
        // Enabled states are computed from the rights only here, so the checks below see them.
        widget.updateState();
        const QString suffix = payments ? QStringLiteral("Ppr") : QStringLiteral("Pw");
        f.messages.answer(MessageButton::Ok);
        if (path.endsWith(u"print")) {
            QMenu* menu = widget.printMenu();
            QVERIFY(menu && menu->actions().size() == 1);
            QAction* entry = menu->actions().first();
            // grey without the right, asked again (logged) when the menu opens
            QCOMPARE(widget.action(QStringLiteral("btnPrint") + suffix)->isEnabled(), granted);
            QCOMPARE(entry->isEnabled(), granted);
            // Opening the menu asks the right again, this time logged, and keeps the entry in step
            // with the answer.
            Q_EMIT menu->aboutToShow();
            QVERIFY(f.logged.contains(code));
            QCOMPARE(entry->isEnabled(), granted);
            entry->trigger();
            QCOMPARE(f.host.printed, granted ? 1 : 0);
            return;
        }
        QAction* exportList = widget.action(QStringLiteral("btnExp") + suffix);
        QVERIFY(exportList);
        QCOMPARE(exportList->isEnabled(), granted);
        // reached all the same without the right (a shortcut, a stale button): asked, logged
        exportList->setEnabled(true);
        const QString file = f.t.folder() + QStringLiteral("/list.xlsx");
        // The file name is the scripted answer to the save dialog; the file exists afterwards only
        // when the export ran.
        f.messages.answerFile(file);
        exportList->trigger();
        QVERIFY(f.logged.contains(code));
        QCOMPARE(QFileInfo::exists(file), granted);
    }
};

QTEST_MAIN(TestContractRightsUi)
#include "tst_contract_rights_ui.moc"
