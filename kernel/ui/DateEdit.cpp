/*
 * Holds the value in m_value apart from the text: each user edit is parsed and taken at once, or
 * taken as empty while the text is no date, and finishing the edit either rewrites the text in the
 * display format or gives back m_before. Signals come only from take(); setters, arrow keys and
 * the calendar also reset m_before.
 */
#include "kernel/ui/DateEdit.h"

#include <QAction>
#include <QCalendarWidget>
#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace lumeno::ui {

namespace {

QDate& businessDateStore()
{
    // One date shared by every editor; invalid until set, when businessDate() gives today.
    static QDate date;
    return date;
}

} // namespace

DateEdit::DateEdit(QWidget* parent, bool withTime) : QLineEdit(parent), m_withTime(withTime)
{
    // Only characters that can form a date are accepted; 19 fits "2026/12/20 12:00:00".
    static const QRegularExpression allowed(QStringLiteral("[0-9\\-/. :]{0,19}"));
    setValidator(new QRegularExpressionValidator(allowed, this));
    setClearButtonEnabled(true);
    QIcon icon = QIcon::fromTheme(QStringLiteral("view-calendar"), QIcon::fromTheme(QStringLiteral("x-office-calendar")));
    if (icon.isNull())
        icon = style()->standardIcon(QStyle::SP_ArrowDown);
    m_calendarAction = addAction(icon, QLineEdit::TrailingPosition);
    m_calendarAction->setObjectName(QStringLiteral("actCalendar"));
    m_calendarAction->setToolTip(QStringLiteral("日历 (F4)"));
    connect(m_calendarAction, &QAction::triggered, this, &DateEdit::showCalendar);
    // room for a whole date (and time) beside the clear and calendar buttons
    const int textWidth
        = fontMetrics().horizontalAdvance(m_withTime ? QStringLiteral("0000/00/00 00:00:00 ") : QStringLiteral("0000-00-00 "));
    // Two small icons with 8 pixels each plus 8 more: with 16-pixel icons, the text width plus 56.
    setMinimumWidth(textWidth + 2 * (style()->pixelMetric(QStyle::PM_SmallIconSize) + 8) + 8);
    connect(this, &QLineEdit::textEdited, this, [this](const QString& text) {
        // taken as soon as it reads as a date, so that Save right after typing needs no Tab
        // first; while it does not (yet), there is no date
        const std::optional<QDateTime> value = parse(text, m_withTime);
        take(value ? *value : QDateTime());
    });
    connect(this, &QLineEdit::editingFinished, this, &DateEdit::finishTyping);
}

void DateEdit::setBusinessDate(const QDate& date)
{
    businessDateStore() = date;
}

QDate DateEdit::businessDate()
{
    const QDate date = businessDateStore();
    return date.isValid() ? date : QDate::currentDate();
}

void DateEdit::setDate(const QDate& date)
{
    m_value = date.isValid() ? QDateTime(date, QTime(0, 0)) : QDateTime();
    // m_before follows, so a later text that is no date falls back here; take() is not called, so
    // nothing is emitted.
    m_before = m_value;
    showValue();
}

void DateEdit::setDateTime(const QDateTime& dateTime)
{
    m_value = dateTime.isValid() ? dateTime : QDateTime();
    if (m_value.isValid() && !m_withTime)
        m_value.setTime(QTime(0, 0));
    m_before = m_value;
    showValue();
}

QString DateEdit::displayFormat() const
{
    return m_withTime ? QStringLiteral("yyyy/MM/dd HH:mm:ss") : QStringLiteral("yyyy-MM-dd");
}

void DateEdit::showValue()
{
    const QString text = m_value.isValid() ? m_value.toString(displayFormat()) : QString();
    // Setting only a differing text leaves a matching one alone; setText does not emit textEdited,
    // so the parse is not re-entered.
    if (text != this->text())
        setText(text);
}

void DateEdit::take(const QDateTime& value)
{
    // Both equal and equally valid returns early, so the signals fire only on a real change,
    // including to or from empty.
    if (value == m_value && value.isValid() == m_value.isValid())
        return;
    m_value = value;
    Q_EMIT dateChanged(m_value.date());
    Q_EMIT dateTimeChanged(m_value);
}

std::optional<QDateTime> DateEdit::parse(const QString& typed, bool withTime, const QDate& reference)
{
    const QString text = typed.simplified();
    if (text.isEmpty())
        return QDateTime();
    const QString datePart = text.section(u' ', 0, 0);
    const QString timePart = text.section(u' ', 1);
    if (!timePart.isEmpty() && !withTime)
        return std::nullopt;
    static const QRegularExpression compact(QStringLiteral("^(\\d{4})(\\d{2})(\\d{2})$"));
    static const QRegularExpression full(QStringLiteral("^(\\d{4})[-/.](\\d{1,2})[-/.](\\d{1,2})$"));
    static const QRegularExpression monthDay(QStringLiteral("^(\\d{1,2})[-/.](\\d{1,2})$"));
    QDate date;
    QRegularExpressionMatch m;
    // When compact fails, m takes the full match, so the captures below come from whichever
    // pattern matched.
    if ((m = compact.match(datePart)).hasMatch() || (m = full.match(datePart)).hasMatch())
        date = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    else if ((m = monthDay.match(datePart)).hasMatch())
        date = QDate(reference.year(), m.captured(1).toInt(), m.captured(2).toInt());
    // QDate rejects days that do not exist, so "2026-02-30" gives nothing; "12-20" with a 2026
    // reference gives 2026-12-20.
    if (!date.isValid())
        return std::nullopt;
    QTime time(0, 0);
    if (!timePart.isEmpty()) {
        static const QRegularExpression clock(QStringLiteral("^(\\d{1,2}):(\\d{2})(?::(\\d{2}))?$"));
        m = clock.match(timePart);
        if (!m.hasMatch())
            return std::nullopt;
        // Missing seconds read as 0: "9:05" is 09:05:00, while "24:00" is invalid and gives
        // nothing.
        time = QTime(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        if (!time.isValid())
            return std::nullopt;
    }
    return QDateTime(date, time);
}

void DateEdit::keyPressEvent(QKeyEvent* event)
{
    if (!isReadOnly()) {
        const bool alt = event->modifiers() & Qt::AltModifier;
        if (event->key() == Qt::Key_F4 || (alt && event->key() == Qt::Key_Down)) {
            showCalendar();
            return;
        }
        if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && event->modifiers() == Qt::NoModifier) {
            // a day on or back; an empty date starts at the business date
            const QDateTime from = m_value.isValid() ? m_value : QDateTime(businessDate(), QTime(0, 0));
            // An empty editor's first press fills in the business date without moving it; m_before
            // follows so leaving the field keeps the day.
            take(m_value.isValid() ? from.addDays(event->key() == Qt::Key_Up ? 1 : -1) : from);
            m_before = m_value;
            showValue();
            return;
        }
    }
    QLineEdit::keyPressEvent(event);
}

void DateEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    // Focus moving into the open calendar is not the end of typing; a pick sets the value and
    // m_before itself.
    if (!m_popup || !m_popup->isVisible())
        finishTyping();
}

void DateEdit::finishTyping()
{
    // a text that is no date gives the value back that the editor had before
    if (!parse(text(), m_withTime))
        take(m_before);
    // A valid text is rewritten in display form, "20261220" becoming "2026-12-20"; an empty text
    // parses as empty and stays empty.
    showValue();
    m_before = m_value;
}

void DateEdit::showCalendar()
{
    if (isReadOnly() || !isEnabled())
        return;
    if (!m_popup) {
        m_popup = new QFrame(this, Qt::Popup);
        m_popup->setObjectName(QStringLiteral("popupCalendar"));
        m_popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(m_popup);
        layout->setContentsMargins(0, 0, 0, 0);
        m_calendar = new QCalendarWidget(m_popup);
        m_calendar->setObjectName(QStringLiteral("calendar"));
        m_calendar->setGridVisible(true);
        layout->addWidget(m_calendar);
        auto pick = [this](const QDate& date) {
            // Picking keeps the time of a timed editor that has one; otherwise midnight.
            QDateTime value(date, m_withTime && m_value.isValid() ? m_value.time() : QTime(0, 0));
            take(value);
            m_before = m_value;
            showValue();
            m_popup->hide();
            setFocus(Qt::PopupFocusReason);
        };
        // Both a click and activation (Enter or double-click) pick the day.
        connect(m_calendar, &QCalendarWidget::clicked, this, pick);
        connect(m_calendar, &QCalendarWidget::activated, this, pick);
    }
    const QDate at = m_value.isValid() ? m_value.date() : businessDate();
    m_calendar->setSelectedDate(at);
    m_calendar->setCurrentPage(at.year(), at.month());
    m_popup->adjustSize();
    QPoint pos = mapToGlobal(QPoint(0, height()));
    if (const QScreen* screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // If the popup would pass the bottom of the available area, it opens above the editor.
        if (pos.y() + m_popup->height() > area.bottom())
            pos.setY(mapToGlobal(QPoint(0, 0)).y() - m_popup->height());
        // The upper bound is never below area.left(), so a popup wider than the screen still gives
        // clamp a valid range.
        pos.setX(std::clamp(pos.x(), area.left(), std::max(area.left(), area.right() - m_popup->width())));
    }
    m_popup->move(pos);
    m_popup->show();
    m_calendar->setFocus(Qt::PopupFocusReason);
}

} // namespace lumeno::ui
