// Number editors of the forms keep what is stored and what is typed to six decimals, shown with
// at least the decimals of their display format.

#include "kernel/forms/ui/FormEditors.h"
#include "tests/support/TestDatabase.h"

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
};

QTEST_MAIN(TestFormEditors)
#include "tst_form_editors.moc"
