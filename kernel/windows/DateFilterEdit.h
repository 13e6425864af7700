#pragma once
// A date filter that may be left empty: typed as "yyyy-MM-dd" (or "yyyyMMdd", "yyyy/M/d"), or
// chosen on a calendar that opens at the date shown, or at the business date while empty.

#include <QDate>
#include <QWidget>

class QCalendarWidget;
class QLineEdit;
class QMenu;
class QToolButton;

namespace lumeno::windows {

class DateFilterEdit : public QWidget {
    Q_OBJECT
public:
    // `openAt`: where the calendar opens while the field is empty.
    explicit DateFilterEdit(const QDate& openAt, QWidget* parent = nullptr);

    // The date typed or chosen; invalid when the field is empty or does not hold a date.
    QDate date() const;
    // An invalid date empties the field.
    void setDate(const QDate& date);
    void clear();
    bool isEmpty() const;
    // Whether the field holds something that is not a date (the filter cannot be used).
    bool isInvalid() const { return !isEmpty() && !date().isValid(); }

    QLineEdit* lineEdit() const { return m_edit; }
    QCalendarWidget* calendar() const { return m_calendar; }
    QMenu* popup() const { return m_popup; }
    // Shows the calendar below the field, at the date shown or at `openAt`.
    void openCalendar();

    // The texts a typed date may take.
    static QDate parse(const QString& text);

private:
    QDate m_openAt;
    QLineEdit* m_edit;
    QToolButton* m_button;
    QMenu* m_popup;
    QCalendarWidget* m_calendar;
};

} // namespace lumeno::windows
