/*
 * A date field built from a line edit and a button whose menu holds a calendar. Typed text is
 * parsed by trying several formats in turn. A calendar click or activation writes the date back in
 * the canonical format and closes the menu. An empty or unparseable field yields an invalid date,
 * which callers read either as no filter or as bad input.
 */
#include "kernel/windows/DateFilterEdit.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace lumeno::windows {

namespace {

// The canonical form: setDate writes it, editing rewrites to it, and parsing tries it first.
const QString kFormat = QStringLiteral("yyyy-MM-dd");

} // namespace

DateFilterEdit::DateFilterEdit(const QDate& openAt, QWidget* parent)
    : QWidget(parent)
    , m_openAt(openAt.isValid() ? openAt : QDate::currentDate())
    , m_edit(new QLineEdit(this))
    , m_button(new QToolButton(this))
    , m_popup(new QMenu(this))
    , m_calendar(new QCalendarWidget(m_popup))
{
    m_edit->setPlaceholderText(QStringLiteral("年-月-日"));
    m_edit->setClearButtonEnabled(true);
    m_button->setIcon(QIcon::fromTheme(QStringLiteral("view-calendar")));
    m_button->setText(QStringLiteral("..."));
    m_button->setFocusPolicy(Qt::NoFocus);
    m_calendar->setGridVisible(true);
    // The calendar is the menu's only action, so popping up the menu shows it.
    auto* holder = new QWidgetAction(m_popup);
    holder->setDefaultWidget(m_calendar);
    m_popup->addAction(holder);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_edit, 1);
    layout->addWidget(m_button);
    setFocusProxy(m_edit);
    connect(m_button, &QToolButton::clicked, this, &DateFilterEdit::openCalendar);
    connect(m_calendar, &QCalendarWidget::clicked, this, [this](QDate d) {
        setDate(d);
        m_popup->hide();
    });
    connect(m_calendar, &QCalendarWidget::activated, this, [this](QDate d) {
        setDate(d);
        m_popup->hide();
    });
    // A typed date is shown in the one format once the field is left.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        // Only text that parses is rewritten; anything else stays as typed so that isInvalid can
        // report it.
        if (const QDate d = date(); d.isValid())
            m_edit->setText(d.toString(kFormat));
    });
}

QDate DateFilterEdit::parse(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return {};
    // The first format that gives a valid date wins. For example, "20240305" fails the separated
    // forms and is read by "yyyyMMdd" as 5 March 2024.
    for (const QString& format : {kFormat, QStringLiteral("yyyy-M-d"), QStringLiteral("yyyyMMdd"), QStringLiteral("yyyy/M/d"),
             QStringLiteral("yyyy.M.d")}) {
        const QDate d = QDate::fromString(t, format);
        if (d.isValid())
            return d;
    }
    return {};
}

QDate DateFilterEdit::date() const
{
    return parse(m_edit->text());
}

void DateFilterEdit::setDate(const QDate& date)
{
    m_edit->setText(date.isValid() ? date.toString(kFormat) : QString());
}

void DateFilterEdit::clear()
{
    m_edit->clear();
}

bool DateFilterEdit::isEmpty() const
{
    return m_edit->text().trimmed().isEmpty();
}

void DateFilterEdit::openCalendar()
{
    // A field that holds no valid date opens the calendar at m_openAt.
    const QDate shown = date().isValid() ? date() : m_openAt;
    m_calendar->setSelectedDate(shown);
    m_calendar->setCurrentPage(shown.year(), shown.month());
    m_popup->popup(mapToGlobal(QPoint(0, height())));
}

} // namespace lumeno::windows
