// The shared editors of the forms as a person uses them: numbers shown by their display format
// and read as typed; a choice from a dictionary's drop-down kept; an empty date typed into,
// picked from its calendar and emptied again.

#include "kernel/forms/ui/FormEditors.h"
#include "kernel/grid/NumberFormat.h"
#include "kernel/ui/DateEdit.h"
#include "office/model/OfficeRegisters.h"
#include "registers/model/RegisterCatalogue.h"
#include "tests/support/TestDatabase.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace lumeno;

namespace {

// A number editor of the car-use register, with the display format given.
struct NumberEditor {
    // Each editor gets its own test database, so values stored by one test case cannot reach
    // another.
    test::TestDatabase t;
    forms::FormEditors editors{t.db(), QStringLiteral("TPrivateCar")};
    QWidget parent;
    // Number editor for the fuel-cost column; the constructor sets the format before create, so
    // create can use it.
    forms::EditorSpec spec{QStringLiteral("PCarFuelCosts"), QStringLiteral("加油费："), forms::EditorSpec::Number};
    QDoubleSpinBox* box = nullptr;
    explicit NumberEditor(const QString& format)
    {
        spec.format = format;
        // qobject_cast yields null if the editor is not a spin box, and the tests check for that
        // before using it.
        box = qobject_cast<QDoubleSpinBox*>(editors.create(spec, &parent));
    }
};

} // namespace

class TestFormEditors : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void numbers_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("shown");
        // The format decides grouping and the negative style but never cuts stored decimals: 0.125
        // under "0.##" shows all three places, and 1234567.891 under "0.00" keeps its third.
        QTest::newRow("more decimals than the format") << "0.##" << 0.125 << "0.125";
        QTest::newRow("no trailing zeros") << "0.##" << 12.5 << "12.5";
        QTest::newRow("whole number") << "0.##" << 3.0 << "3";
        QTest::newRow("fixed decimals") << "0.00" << 12.5 << "12.50";
        QTest::newRow("large, no group separator") << "0.00" << 1234567.891 << "1234567.891";
        QTest::newRow("negative") << "0.##" << -0.5 << "-0.5";
        // The part after the semicolon is the negative pattern: 161677.1 shows grouped with two
        // places, and -1234.5 shows as "(1,234.50)".
        QTest::newRow("grouped, two places, negatives in parentheses") << ",0.00;(,0.00)" << 161677.1 << "161,677.10";
        QTest::newRow("negative in parentheses") << ",0.00;(,0.00)" << -1234.5 << "(1,234.50)";
        QTest::newRow("grouped, no places") << ",0;(,0)" << 1234567.0 << "1,234,567";
        QTest::newRow("grouped, no places, negative") << ",0;(,0)" << -12.0 << "(12)";
        QTest::newRow("grouped keeps stored decimals") << ",0;(,0)" << 1234.25 << "1,234.25";
    }
    void numbers()
    {
        QFETCH(QString, format);
        QFETCH(double, value);
        QFETCH(QString, shown);
        NumberEditor e(format);
        forms::FormEditors& editors = e.editors;
        const forms::EditorSpec& spec = e.spec;
        QDoubleSpinBox* box = e.box;
        QVERIFY(box);
        editors.setValue(spec.column, value);
        QCOMPARE(box->text(), shown);
        // The value read back must equal the value set exactly, not the text shown.
        QCOMPARE(editors.value(spec.column).toDouble(), value);

        // Typed by the user: taken as typed.
        QSignalSpy edited(&editors, &forms::FormEditors::edited);
        // Selecting everything first makes the typed text replace the shown number instead of
        // being added to it.
        box->selectAll();
        QTest::keyClicks(box, QStringLiteral("0.375"));
        QVERIFY(!edited.isEmpty());
        // The second argument of edited carries the value, which is compared as a number.
        QCOMPARE(edited.last().at(1).toDouble(), 0.375);
    }
    // Every number editor of every register as its descriptor formats it: grouped where the
    // format groups, a negative in parentheses where it says so, and what is shown, typed back,
    // is the number stored.
    void everyRegisterNumberFormat_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        QTest::addColumn<QString>("format");
        // Thirteen register descriptors; each Number editor in them becomes one data row.
        const QList<const forms::RegisterDescriptor*> registers = {&registers::privateCarRegister(), &registers::chequeRegister(),
            &registers::payAndRecRegister(), &registers::writeOffsBillRegister(), &registers::signInvoiceRegister(),
            &office::sendRegister(), &office::leaveRegister(), &office::travelRegister(), &office::contactLetterRegister(),
            &office::stockListRegister(), &office::sampleRegister(), &office::cardRegister(), &office::labelRegister()};
        for (const forms::RegisterDescriptor* d : registers)
            for (const forms::EditorSpec& e : d->editors)
                if (e.kind == forms::EditorSpec::Number)
                    QTest::addRow("%s.%s %s", qPrintable(d->table), qPrintable(e.column), qPrintable(e.format))
                        << d->table << e.column << e.format;
    }
    void everyRegisterNumberFormat()
    {
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, format);
        test::TestDatabase t;
        forms::FormEditors editors(t.db(), table);
        QWidget parent;
        forms::EditorSpec spec{column, column, forms::EditorSpec::Number};
        spec.format = format;
        auto* box = qobject_cast<QDoubleSpinBox*>(editors.create(spec, &parent));
        QVERIFY(box);
        // A negative number with decimals tests grouping, parentheses and stored places in one
        // value.
        const double value = -1234567.25;
        editors.setValue(column, value);
        const QString shown = box->text();
        // Grouping is expected exactly when the positive part of the format contains a comma; with
        // ",0.00;(,0.00)" the shown text is "(1,234,567.25)".
        QCOMPARE(shown.contains(u','), format.section(u';', 0, 0).contains(u','));
        // Without a negative part, section returns empty text, so no parenthesis is expected.
        QCOMPARE(shown.startsWith(u'('), format.section(u';', 1, 1).trimmed().startsWith(u'('));
        // value_or(0) turns text that cannot be parsed into a mismatch against the value, not a
        // crash.
        QCOMPARE(grid::NumberFormat::parse(shown).value_or(0), value);
        QSignalSpy edited(&editors, &forms::FormEditors::edited);
        box->selectAll();
        // Typing back what was shown must store the same number.
        QTest::keyClicks(box, shown);
        QCOMPARE(editors.value(column).toDouble(), value);
    }

    // What a person types into a number editor, whatever its format, is the number stored.
    void typedNumbers_data()
    {
        QTest::addColumn<QString>("format");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("plain") << ",0.00;(,0.00)"
                               << "1234.5" << 1234.5;
        QTest::newRow("with grouping") << ",0.00;(,0.00)"
                                       << "1,234.5" << 1234.5;
        // A comma's meaning depends on the format: under "0.##" it is the decimal point (12.5),
        // while under ",0" it groups thousands (12345).
        QTest::newRow("decimal comma") << "0.##"
                                       << "12,5" << 12.5;
        QTest::newRow("grouped thousands, no point") << ",0;(,0)"
                                                     << "12,345" << 12345.0;
        QTest::newRow("in parentheses") << ",0;(,0)"
                                        << "(1,200)" << -1200.0;
        QTest::newRow("minus") << "0.00"
                               << "-3.25" << -3.25;
    }
    void typedNumbers()
    {
        QFETCH(QString, format);
        QFETCH(QString, typed);
        QFETCH(double, value);
        NumberEditor e(format);
        forms::FormEditors& editors = e.editors;
        const forms::EditorSpec& spec = e.spec;
        QDoubleSpinBox* box = e.box;
        QSignalSpy edited(&editors, &forms::FormEditors::edited);
        box->selectAll();
        QTest::keyClicks(box, typed);
        // The message shows the box's text, so a rejected entry reveals what the box actually
        // holds.
        QVERIFY2(!edited.isEmpty(), qPrintable(box->text()));
        QCOMPARE(edited.last().at(1).toDouble(), value);
        QCOMPARE(editors.value(spec.column).toDouble(), value);
    }

    // A dictionary entry chosen from the drop-down, with the mouse or with the keys, is the
    // value: focus coming back from the popup does not fill the list again under the choice.
    void dictionaryChoiceFromThePopupIsKept_data()
    {
        QTest::addColumn<bool>("byKeyboard");
        QTest::newRow("mouse") << false;
        QTest::newRow("Alt+Down, Down, Enter") << true;
    }
    void dictionaryChoiceFromThePopupIsKept()
    {
        QFETCH(bool, byKeyboard);
        test::TestDatabase t;
        // The combo is bound to the quote table; its list comes from the dictionary named in the
        // spec.
        forms::FormEditors editors(t.db(), QStringLiteral("TQuo"));
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        // A second focusable widget lets focus leave the combo and come back into it.
        auto* before = new QLineEdit(&window);
        layout->addWidget(before);
        forms::EditorSpec spec{QStringLiteral("QuoType"), QStringLiteral("报价类别："), forms::EditorSpec::Combo,
            forms::EditorSpec::OtherWithKeys, QStringLiteral("报价类别")};
        auto* box = qobject_cast<QComboBox*>(editors.create(spec, &window));
        layout->addWidget(box);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        before->setFocus();
        QSignalSpy edited(&editors, &forms::FormEditors::edited);

        // the box entered: its list is filled (an empty entry first)
        box->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(box->count() > 2);
        const QString wanted = box->itemText(2);
        if (byKeyboard) {
            // Alt+Down opens the popup; the two Down presses reach item 2 from the empty first
            // entry.
            QTest::keyClick(box, Qt::Key_Down, Qt::AltModifier);
            QTRY_VERIFY(box->view()->isVisible());
            QTest::keyClick(box->view(), Qt::Key_Down);
            QTest::keyClick(box->view(), Qt::Key_Down);
            QTest::keyClick(box->view(), Qt::Key_Return);
        } else {
            // The click lands near the right edge, where the drop-down arrow is, so the popup
            // opens.
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 8, box->height() / 2));
            QTRY_VERIFY(box->view()->isVisible());
            QTest::qWait(QApplication::doubleClickInterval() + 50); // a release this early belongs to the opening click
            // Clicks the centre of item 2's own rectangle in the popup.
            const QRect item = box->view()->visualRect(box->model()->index(2, 0));
            QTest::mouseClick(box->view()->viewport(), Qt::LeftButton, {}, item.center());
        }
        // Pending events are processed after the popup closes, so any refill caused by focus
        // returning happens before the checks.
        QTRY_VERIFY(!box->view()->isVisible());
        QCoreApplication::processEvents();
        QCOMPARE(box->currentText(), wanted);
        QCOMPARE(editors.value(spec.column).toString(), wanted);
        QVERIFY(!edited.isEmpty());
        QCOMPARE(edited.last().at(1).toString(), wanted);

        // leaving and entering again keeps it, though the list is read again
        before->setFocus(Qt::TabFocusReason);
        box->setFocus(Qt::TabFocusReason);
        QCOMPARE(editors.value(spec.column).toString(), wanted);
    }

    // An empty date shows empty, takes a date typed as people write it, opens its calendar at
    // the business date, and is emptied with Delete.
    void emptyDateTakesWhatIsTyped_data()
    {
        // Each way of typing a date must give the same date; a month and day alone take the year
        // of the business date set in the test.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QDate>("date");
        QTest::newRow("dashes") << "2026-12-20" << QDate(2026, 12, 20);
        QTest::newRow("slashes") << "2026/12/20" << QDate(2026, 12, 20);
        QTest::newRow("points") << "2026.1.5" << QDate(2026, 1, 5);
        QTest::newRow("digits only") << "20261220" << QDate(2026, 12, 20);
        QTest::newRow("month and day: the business year") << "3-7" << QDate(2025, 3, 7);
        QTest::newRow("no such day") << "2026-02-30" << QDate();
    }
    void emptyDateTakesWhatIsTyped()
    {
        QFETCH(QString, typed);
        QFETCH(QDate, date);
        test::TestDatabase t;
        // The business date is static, so each test sets the one it relies on.
        ui::DateEdit::setBusinessDate(QDate(2025, 6, 15));
        forms::FormEditors editors(t.db(), QStringLiteral("TStockList"));
        QWidget window;
        forms::EditorSpec spec{QStringLiteral("SlRequiredDate"), QStringLiteral("需求日期："), forms::EditorSpec::Date};
        auto* edit = qobject_cast<ui::DateEdit*>(editors.create(spec, &window));
        QVERIFY(edit);
        // A null QDate variant makes the date empty, not a default date.
        editors.setValue(spec.column, QVariant(QMetaType::fromType<QDate>()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QCOMPARE(edit->text(), QString());
        QVERIFY(editors.value(spec.column).isNull());

        QSignalSpy edited(&editors, &forms::FormEditors::edited);
        edit->setFocus();
        QTest::keyClicks(edit, typed);
        // An impossible day leaves the value null, and leaving the editor clears the text.
        if (!date.isValid()) {
            QVERIFY(editors.value(spec.column).isNull());
            edit->clearFocus();
            QCOMPARE(edit->text(), QString()); // what is no date is not kept
            return;
        }
        // The value is stored while typing, before the editor is left.
        QCOMPARE(editors.value(spec.column).toDate(), date); // taken before the editor is left
        QVERIFY(!edited.isEmpty());
        QCOMPARE(edited.last().at(1).toDate(), date);
        // Finishing the edit rewrites the text in the year-month-day form with dashes, whatever
        // form was typed.
        Q_EMIT edit->editingFinished();
        QCOMPARE(edit->text(), date.toString(QStringLiteral("yyyy-MM-dd")));

        // emptied again by the keys
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Delete);
        QVERIFY(editors.value(spec.column).isNull());
        QVERIFY(edited.last().at(1).isNull());
    }
    void emptyDateCalendar()
    {
        test::TestDatabase t;
        ui::DateEdit::setBusinessDate(QDate(2026, 12, 13));
        forms::FormEditors editors(t.db(), QStringLiteral("TStockList"));
        QWidget window;
        forms::EditorSpec spec{QStringLiteral("SlRequiredDate"), QStringLiteral("需求日期："), forms::EditorSpec::Date};
        auto* edit = qobject_cast<ui::DateEdit*>(editors.create(spec, &window));
        editors.setValue(spec.column, QVariant(QMetaType::fromType<QDate>()));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        edit->setFocus();
        // F4 opens the calendar; for an empty date it starts at the business date.
        QTest::keyClick(edit, Qt::Key_F4);
        QVERIFY(edit->calendar() && edit->calendar()->isVisible());
        QCOMPARE(edit->calendar()->selectedDate(), QDate(2026, 12, 13)); // not January 1900
        // Keys go to the calendar's focus widget when it has one; Right moves one day and Return
        // picks it, giving the day after the business date.
        QTest::keyClick(edit->calendar()->focusWidget() ? edit->calendar()->focusWidget() : edit->calendar(), Qt::Key_Right);
        QTest::keyClick(edit->calendar()->focusWidget() ? edit->calendar()->focusWidget() : edit->calendar(), Qt::Key_Return);
        QTRY_VERIFY(!edit->calendar()->isVisible());
        QCOMPARE(editors.value(spec.column).toDate(), QDate(2026, 12, 14));
        QCOMPARE(edit->text(), QStringLiteral("2026-12-14"));
        // read-only: no calendar, no typing
        editors.setReadOnly(spec.column, true);
        QTest::keyClick(edit, Qt::Key_F4);
        QVERIFY(!edit->calendar()->isVisible());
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
        // Items are added directly, so the test does not depend on any dictionary.
        box->addItems({QStringLiteral("沪A1"), QStringLiteral("沪B2")});
        box->setCurrentIndex(0);
        editors.setReadOnly(spec.column, true);
        parent.show();
        // A read-only box must refuse its popup, and the Down key must not change the choice.
        box->showPopup();
        QVERIFY(!box->view()->isVisible());
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 0);
        // After read-only is lifted, Down moves to index 1, which shows that read-only mode was
        // what blocked it before.
        editors.setReadOnly(spec.column, false);
        QTest::keyClick(box, Qt::Key_Down);
        QCOMPARE(box->currentIndex(), 1);
    }
};

// Creates the application the widget tests need and runs every private slot as a test.
QTEST_MAIN(TestFormEditors)
#include "tst_form_editors.moc"
