// Number editors of the forms keep what is stored and what is typed to six decimals, shown with
// at least the decimals of their display format.

#include "kernel/forms/ui/FormEditors.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace lumeno;

class TestFormEditors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        QTest::newRow("more decimals than the format") << "0.##" << 0.125 << "0.125";
        QTest::newRow("no trailing zeros") << "0.##" << 12.5 << "12.5";
        QTest::newRow("whole number") << "0.##" << 3.0 << "3";
        QTest::newRow("fixed decimals") << "0.00" << 12.5 << "12.50";
        QTest::newRow("large, no group separator") << "0.00" << 1234567.891 << "1234567.891";
        QTest::newRow("negative") << "0.##" << -0.5 << "-0.5";
    }
    void numbers()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, shown);
        test::TestDatabase t;
        forms::FormEditors editors(t.db(), QStringLiteral("TPrivateCar"));
        QWidget parent;
        forms::EditorSpec spec{QStringLiteral("PCarFuelCosts"), QStringLiteral("加油费："), forms::EditorSpec::Number};
        spec.format = format;
        auto* box = qobject_cast<QDoubleSpinBox*>(editors.create(spec, &parent));
        QVERIFY(box);
        editors.setValue(spec.column, value);
        QCOMPARE(box->text(), shown);
        QCOMPARE(editors.value(spec.column).toDouble(), value);

        // Typed by the user: taken as typed.
        QSignalSpy edited(&editors, &forms::FormEditors::edited);
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("0.375"));
        QVERIFY(!edited.isEmpty());
        QCOMPARE(edited.last().at(1).toDouble(), 0.375);
    }
    // A read-only combo box keeps its choice: no drop-down, no keys, no wheel.
    void readOnlyComboKeepsItsChoice()
    {
        test::TestDatabase t;
        forms::FormEditors editors(t.db(), QStringLiteral("TPrivateCar"));
        QWidget parent;
        forms::EditorSpec spec{QStringLiteral("PCarPlate"), QStringLiteral("车牌号码："), forms::EditorSpec::Combo};
        auto* box = qobject_cast<QComboBox*>(editors.create(spec, &parent));
        QVERIFY(box);
        box->addItems({QStringLiteral("沪A1"), QStringLiteral("沪B2")});
        box->setCurrentIndex(0);
        editors.setReadOnly(spec.column, true);
        parent.show();
        box->showPopup();
        QVERIFY(!box->view()->isVisible());
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 0);
        editors.setReadOnly(spec.column, false);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 1);
    }
};

QTEST_MAIN(TestFormEditors)
#include "tst_form_editors.moc"
