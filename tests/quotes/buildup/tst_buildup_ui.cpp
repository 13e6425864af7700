// The build-up windows offscreen: the sheet's toolbar, editors and explanation are wired to its
// model (New, typing the housing price, Recalculate shows the worked lines), the rate dialog
// hands back the set chosen by double click, and the housing catalogue's selection menu fills
// the edited row.

#include "kernel/grid/DataGrid.h"
#include "quotes/buildup/ui/BuildUpSheetWidget.h"
#include "quotes/buildup/ui/HousingDialog.h"
#include "quotes/buildup/ui/RateDialog.h"
#include "tests/support/Screenshot.h"
#include "tests/support/ScriptedMessages.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace lumeno;
using namespace lumeno::quotes::buildup;

// Each slot builds its own test database, scripted message box and widgets, so no state carries
// from one test to the next.
class TestBuildUpUi : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void sheetRecalculatesAndExplains()
    {
        test::TestDatabase t;
        test::ScriptedMessages messages;
        Session session;
        t.db().insert(QStringLiteral("TQuo"), {{"QuoFlag", "报价单"}, {"QuoACode", "BJ-1"}, {"QuoType", "常规"}});
        const QVariant item = t.db().insert(QStringLiteral("TQuos"), {{"QuosACode", "BJ-1"}, {"ItemID", 0}});
        // This component row hangs under the item through ItemID, and its price times number, 250
        // × 4, gives the 1000.00 cost checked after Recalculate.
        t.db().insert(QStringLiteral("TQuos"), {{"QuosACode", "BJ-1"}, {"ItemID", item}, {"QuosPrice", 250}, {"QuosNumber", 4}});
        BuildUpSheetWidget w(t.db(), session, messages, {});
        w.setItem(QStringLiteral("BJ-1"), item, false);
        w.show();
        // A failing QVERIFY inside the lambda returns only from the lambda, so the failure is
        // recorded but the test body goes on.
        auto click = [&w](const char* name) {
            auto* b = w.findChild<QToolButton*>(QString::fromLatin1(name));
            QVERIFY(b && b->isEnabled());
            QTest::mouseClick(b, Qt::LeftButton);
        };
        QCOMPARE(w.findChild<QLabel*>(QStringLiteral("lblXM05"))->text(), QStringLiteral("(5).直接费"));
        // New has to come first, because the housing price editor is only writable while the sheet
        // is being edited.
        click("btnNewPlusCharge");
        QLineEdit* housing = w.editor(QStringLiteral("PP4Money"));
        QVERIFY(!housing->isReadOnly());
        housing->setText(QStringLiteral("300"));
        // setText alone does not emit editingFinished, so the signal is emitted by hand to hand
        // the typed value to the sheet.
        Q_EMIT housing->editingFinished();
        click("btnCalcPlusCharge");
        QCOMPARE(w.editor(QStringLiteral("QuosCost"))->text(), QStringLiteral("1000.00"));
        QVERIFY2(w.explanationView()->toPlainText().contains(QStringLiteral("(5) = (1)+(2)+(3)+(4) = 1000.00+")),
            qPrintable(w.explanationView()->toPlainText()));
        click("btnSavePlusCharge");
        // After Save the editor is read-only again, and the typed 300 is found in TPlusCharge.
        QVERIFY(housing->isReadOnly());
        QCOMPARE(t.db().scalar(QStringLiteral("SELECT PP4Money FROM TPlusCharge")).toDouble(), 300.0);
    }

    void dialogsHandBackTheirChoice()
    {
        test::TestDatabase t;
        test::ScriptedMessages messages;
        RateDialog rates(t.db(), messages, {}, true);
        QVariant chosen;
        connect(&rates, &RateDialog::rateSetChosen, [&chosen](const QVariant& cid) { chosen = cid; });
        rates.show();
        test::screenshot(&rates, QStringLiteral("buildup-rates.png"));
        // Without a tab widget the formulas screenshot is skipped; page 0 is restored before the
        // grid signal is emitted.
        if (auto* pages = rates.findChild<QTabWidget*>()) {
            pages->setCurrentIndex(1); // "公式及界面"
            test::screenshot(&rates, QStringLiteral("buildup-rates-formulas.png"));
            pages->setCurrentIndex(0);
        }
        // The grid's signal is emitted directly instead of simulating a mouse double click on row
        // 1.
        Q_EMIT rates.grid()->rowDoubleClicked(1);
        // The expected value is the CID of set 1, read through the same rateSets() the dialog
        // shows.
        QCOMPARE(chosen, rates.rateSets().sets().value(1, QStringLiteral("CID")));

        t.db().insert(
            QStringLiteral("TKeTi"), {{"KtCode", "K1"}, {"KtName", "A"}, {"KtSpec", "B"}, {"KtModel", "C"}, {"KtPrice", 9}});
        HousingDialog housings(t.db(), messages, {}, true);
        HousingChoice got;
        connect(&housings, &HousingDialog::chosen, [&got](const HousingChoice& c) { got = c; });
        housings.show();
        test::screenshot(&housings, QStringLiteral("buildup-housings.png"));
        // "All" builds the text from KtName, KtSpec and KtModel joined by slashes, and takes the
        // price from KtPrice.
        housings.selectionAction(HousingCatalogue::Selection::All)->trigger();
        QCOMPARE(got.text, QStringLiteral("A/B/C"));
        QCOMPARE(got.price.toDouble(), 9.0);
    }
};

// QTEST_MAIN is used because the tests create widgets and need a full QApplication.
QTEST_MAIN(TestBuildUpUi)
#include "tst_buildup_ui.moc"
