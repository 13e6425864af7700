#pragma once
// The date editor of the program's forms: a date may be empty, and is typed as a person writes
// it ("2026-12-20", "2026/12/20", "2026.12.20", "20261220", "12-20" in the business year), picked
// from a calendar that opens at the date shown or else at the business date, or emptied with
// Delete, Backspace or the clear button. With time, a time may follow the date.

#include <QDateTime>
#include <QLineEdit>
#include <QPointer>

#include <optional>

class QCalendarWidget;
class QFrame;

namespace lumeno::ui {

class DateEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr, bool withTime = false);

    bool hasTime() const { return m_withTime; }
    bool isEmpty() const { return !m_value.isValid(); }
    QDate date() const { return m_value.date(); }
    QDateTime dateTime() const { return m_value; }
    // An invalid date or time empties the editor. Neither emits a change.
    void setDate(const QDate& date);
    void setDateTime(const QDateTime& dateTime);

    // The date the calendar of an empty editor opens at; the shell sets it at login and when
    // the business date changes.
    static void setBusinessDate(const QDate& date);
    static QDate businessDate();

    // What a typed text stands for: an invalid QDateTime for an empty text, nothing when the
    // text is no date (yet). A text without time is midnight.
    static std::optional<QDateTime> parse(const QString& text, bool withTime, const QDate& reference = businessDate());

    void showCalendar();
    QCalendarWidget* calendar() const { return m_calendar; }
    QAction* calendarAction() const { return m_calendarAction; }

Q_SIGNALS:
    // The value changed by the user (typing, the calendar, emptying); invalid when empty.
    void dateChanged(const QDate& date);
    void dateTimeChanged(const QDateTime& dateTime);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void take(const QDateTime& value);
    void finishTyping();
    void showValue();
    QString displayFormat() const;

    bool m_withTime;
    QDateTime m_value;
    QDateTime m_before; // the value when typing began, given back for a text that is no date
    QAction* m_calendarAction;
    QPointer<QFrame> m_popup;
    QCalendarWidget* m_calendar = nullptr;
};

} // namespace lumeno::ui
