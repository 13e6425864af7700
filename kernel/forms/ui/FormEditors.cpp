/*
 * Creates and drives the edit widgets of a record form from editor specs. create() builds one
 * widget per column according to its kind, registers it by column and wires its change signal to
 * edited(column, value). setValue() and value() convert between QVariant and each widget kind.
 * setValue raises m_loading so programmatic changes do not emit edited. Combo boxes refill their
 * lists from the database when focus enters them (through the event filter) or while typing.
 * Secret text fields carry a reveal button governed by setRevealAllowed.
 */
#include "kernel/forms/ui/FormEditors.h"

#include "kernel/config/Lookups.h"
#include "kernel/db/DbError.h"
#include "kernel/grid/NumberFormat.h"
#include "kernel/ui/DateEdit.h"
#include "kernel/ui/KeyComboBox.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QEvent>
#include <QFocusEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>
#include <QToolButton>

namespace lumeno::forms {

namespace {

// A number editor that shows its value by its display format (grouping, decimals, negatives in
// parentheses) and takes what a person types: with or without group separators, either decimal
// separator. A stored value with more decimals than the format shows keeps them on screen, so
// that editing another field never rounds it.
class NumberEdit : public QDoubleSpinBox {
public:
    // QDoubleSpinBox rounds every value to decimals(), so six decimals is the precision a stored
    // value keeps here.
    NumberEdit(const QString& format, QWidget* parent) : QDoubleSpinBox(parent), m_format(format) { setDecimals(6); }
    QString textFromValue(double value) const override { return m_format.format(value, decimals()); }
    // Text that does not parse reads as 0.
    double valueFromText(const QString& text) const override { return grid::NumberFormat::parse(text).value_or(0.0); }
    QValidator::State validate(QString& text, int&) const override
    {
        if (grid::NumberFormat::parse(text))
            return QValidator::Acceptable;
        // Half-typed text such as "(1,2" is Intermediate: only signs, an opening parenthesis,
        // digits, separators (full-width comma and ideographic full stop included), spaces and a
        // closing parenthesis. Anything else is rejected.
        static const QRegularExpression partial(QStringLiteral("^[\\s(+-]*[0-9,.，。\\s]*\\)?$"));
        return partial.match(text).hasMatch() ? QValidator::Intermediate : QValidator::Invalid;
    }
    void fixup(QString& text) const override
    {
        // Text left unparseable when editing ends is replaced by zero in the display format.
        if (!grid::NumberFormat::parse(text))
            text = textFromValue(0);
    }

private:
    grid::NumberFormat m_format;
};

} // namespace

// m_table names the table whose distinct column values fill Distinct lists.
FormEditors::FormEditors(db::Database& db, const QString& table, QObject* parent) : QObject(parent), m_db(db), m_table(table) { }

QWidget* FormEditors::create(const EditorSpec& spec, QWidget* parent)
{
    // `editor` is the widget values are read from and written to; `shown` is an outer box for the
    // layout, used when the editor needs a companion button.
    QWidget* editor = nullptr;
    QWidget* shown = nullptr;
    const QString column = spec.column;
    switch (spec.kind) {
    case EditorSpec::Text: {
        auto* e = new QLineEdit(parent);
        e->setObjectName(QStringLiteral("edt") + column);
        // textEdited fires only for user typing, not for setText, so this signal needs no
        // m_loading guard.
        connect(e, &QLineEdit::textEdited, this, [this, column](const QString& t) { Q_EMIT edited(column, t); });
        editor = e;
        if (spec.secret) {
            // Dots, and a button that shows the text to whom may reveal it.
            e->setEchoMode(QLineEdit::Password);
            auto* box = new QWidget(parent);
            auto* row = new QHBoxLayout(box);
            row->setContentsMargins(0, 0, 0, 0);
            // The line edit moves into the box beside its button. The button starts enabled or
            // disabled by the current reveal permission, and setRevealAllowed updates it later
            // through m_reveal.
            e->setParent(box);
            row->addWidget(e, 1);
            auto* reveal = new QToolButton(box);
            reveal->setObjectName(QStringLiteral("btnShow") + column);
            reveal->setText(QStringLiteral("显示"));
            reveal->setCheckable(true);
            reveal->setEnabled(m_revealAllowed);
            row->addWidget(reveal);
            connect(
                reveal, &QToolButton::toggled, e, [e](bool on) { e->setEchoMode(on ? QLineEdit::Normal : QLineEdit::Password); });
            m_reveal.insert(column, reveal);
            shown = box;
        }
        break;
    }
    case EditorSpec::Memo: {
        auto* e = new QPlainTextEdit(parent);
        e->setObjectName(QStringLiteral("mmo") + column);
        e->setFixedHeight(54);
        // textChanged also fires on setPlainText, so loads are filtered by m_loading.
        connect(e, &QPlainTextEdit::textChanged, this, [this, e, column] {
            if (!m_loading)
                Q_EMIT edited(column, e->toPlainText());
        });
        editor = e;
        break;
    }
    case EditorSpec::Date: {
        auto* e = new ui::DateEdit(parent);
        e->setObjectName(QStringLiteral("edt") + column);
        connect(e, &ui::DateEdit::dateChanged, this, [this, column](const QDate& d) {
            if (!m_loading)
                Q_EMIT edited(column, d.isValid() ? QVariant(d) : QVariant(QMetaType::fromType<QDate>()));
        });
        editor = e;
        break;
    }
    case EditorSpec::DateTime: {
        auto* box = new QWidget(parent);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* e = new ui::DateEdit(box, true);
        e->setObjectName(QStringLiteral("edt") + column);
        row->addWidget(e, 1);
        if (spec.plusButton) {
            auto* now = new QToolButton(box);
            now->setObjectName(QStringLiteral("btnNow") + column);
            now->setText(QStringLiteral("+"));
            row->addWidget(now);
            connect(now, &QToolButton::clicked, this, [this, e, column] {
                // The plus button does nothing on a read-only editor. It stamps the current time
                // cut to whole seconds, dropping milliseconds.
                if (e->isReadOnly())
                    return;
                const QDateTime at = QDateTime::currentDateTime();
                e->setDateTime(QDateTime(at.date(), QTime(at.time().hour(), at.time().minute(), at.time().second())));
                if (!m_loading)
                    Q_EMIT edited(column, e->dateTime());
            });
        }
        connect(e, &ui::DateEdit::dateTimeChanged, this, [this, column](const QDateTime& dt) {
            if (!m_loading)
                Q_EMIT edited(column, dt.isValid() ? QVariant(dt) : QVariant(QMetaType::fromType<QDateTime>()));
        });
        editor = e;
        shown = box;
        break;
    }
    case EditorSpec::Number: {
        auto* e = new NumberEdit(spec.format, parent);
        e->setObjectName(QStringLiteral("edt") + column);
        // Widened from the spin box's default range of 0 to 99.99, which would clip real amounts
        // and negatives.
        e->setRange(-1e12, 1e12);
        e->setButtonSymbols(QAbstractSpinBox::NoButtons);
        connect(e, &QDoubleSpinBox::valueChanged, this, [this, column](double v) {
            if (!m_loading)
                Q_EMIT edited(column, v);
        });
        editor = e;
        break;
    }
    case EditorSpec::Combo: {
        auto* e = new ui::KeyComboBox(parent);
        e->setObjectName(QStringLiteral("cbb") + column);
        e->setEditable(true);
        // Both the box and its line edit are watched, because focus lands on the line edit of an
        // editable box.
        e->installEventFilter(this);
        if (e->lineEdit())
            e->lineEdit()->installEventFilter(this);
        connect(e, &QComboBox::currentTextChanged, this, [this, column](const QString& t) {
            if (!m_loading)
                Q_EMIT edited(column, t);
        });
        if (spec.refillWhileTyping && e->lineEdit())
            connect(e->lineEdit(), &QLineEdit::textEdited, this, [this, column] { fillList(column); });
        editor = e;
        break;
    }
    case EditorSpec::Radio: {
        // a button per value ("付" storing "付款"); the record's value checks its button
        auto* box = new QWidget(parent);
        box->setObjectName(QStringLiteral("rzrdgrp") + column);
        auto* row = new QHBoxLayout(box);
        row->setContentsMargins(0, 0, 0, 0);
        auto* group = new QButtonGroup(box);
        // Captions fall back to the stored values. A button's id is its item index, so a clicked
        // id maps back to the value to store.
        const QStringList captions = spec.itemCaptions.isEmpty() ? spec.items : spec.itemCaptions;
        for (int i = 0; i < spec.items.size(); ++i) {
            auto* b = new QRadioButton(captions.value(i), box);
            b->setObjectName(QStringLiteral("rb%1%2").arg(column).arg(i));
            group->addButton(b, i);
            row->addWidget(b);
        }
        row->addStretch(1);
        connect(group, &QButtonGroup::idClicked, this, [this, column, items = spec.items](int id) {
            if (!m_loading)
                Q_EMIT edited(column, items.value(id));
        });
        editor = box;
        break;
    }
    case EditorSpec::Check: {
        auto* e = new QCheckBox(spec.caption, parent);
        e->setObjectName(QStringLiteral("chk") + column);
        connect(e, &QCheckBox::toggled, this, [this, column](bool on) {
            if (!m_loading)
                Q_EMIT edited(column, on);
        });
        editor = e;
        break;
    }
    }
    // The inner editor is registered, not the outer box, so setValue and value reach the real
    // widget; m_order keeps creation order.
    m_editors.insert(column, editor);
    m_specs.insert(column, spec);
    m_order << column;
    return shown ? shown : editor;
}

void FormEditors::setRevealAllowed(bool allowed)
{
    // When permission is withdrawn, the buttons are unchecked before they are disabled, and the
    // toggled handler masks any revealed text again.
    m_revealAllowed = allowed;
    for (QToolButton* reveal : std::as_const(m_reveal)) {
        if (!allowed)
            reveal->setChecked(false);
        reveal->setEnabled(allowed);
    }
}

bool FormEditors::isRevealed(const QString& column) const
{
    const QToolButton* reveal = m_reveal.value(column);
    return reveal && reveal->isChecked();
}

void FormEditors::setValue(const QString& column, const QVariant& v)
{
    QWidget* w = m_editors.value(column);
    // A column without an editor is ignored.
    if (!w)
        return;
    m_loading = true;
    // A value not among the items gives index -1 and unchecks every button. Exclusivity is
    // switched off meanwhile because an exclusive group will not let its checked button become
    // unchecked.
    if (m_specs.value(column).kind == EditorSpec::Radio) {
        const int at = int(m_specs.value(column).items.indexOf(v.toString()));
        const QList<QRadioButton*> buttons = w->findChildren<QRadioButton*>();
        if (auto* group = buttons.isEmpty() ? nullptr : buttons.first()->group()) {
            group->setExclusive(false);
            for (QRadioButton* b : buttons)
                b->setChecked(group->id(b) == at);
            group->setExclusive(true);
        }
    } else if (auto* date = qobject_cast<ui::DateEdit*>(w)) {
        if (date->hasTime())
            date->setDateTime(v.toDateTime());
        else
            date->setDate(v.toDate());
    } else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(v.toString());
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setPlainText(v.toString());
    else if (auto* n = qobject_cast<QDoubleSpinBox*>(w))
        n->setValue(v.toDouble());
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(v.toString());
    else if (auto* b = qobject_cast<QCheckBox*>(w))
        b->setChecked(v.toBool());
    m_loading = false;
}

QVariant FormEditors::value(const QString& column) const
{
    QWidget* w = m_editors.value(column);
    // A radio group with nothing checked reads as an empty string.
    if (m_specs.value(column).kind == EditorSpec::Radio) {
        for (QRadioButton* b : w->findChildren<QRadioButton*>())
            if (b->isChecked())
                return m_specs.value(column).items.value(b->group()->id(b));
        return QString();
    }
    if (auto* date = qobject_cast<ui::DateEdit*>(w)) {
        // An empty date editor reads as a null date or date-time variant, matching what edited
        // sends when a date is cleared.
        if (date->hasTime())
            return date->isEmpty() ? QVariant(QMetaType::fromType<QDateTime>()) : QVariant(date->dateTime());
        return date->isEmpty() ? QVariant(QMetaType::fromType<QDate>()) : QVariant(date->date());
    }
    if (auto* e = qobject_cast<QLineEdit*>(w))
        return e->text();
    if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        return m->toPlainText();
    if (auto* n = qobject_cast<QDoubleSpinBox*>(w))
        return n->value();
    if (auto* c = qobject_cast<QComboBox*>(w))
        return c->currentText();
    if (auto* b = qobject_cast<QCheckBox*>(w))
        return b->isChecked();
    return {};
}

void FormEditors::setReadOnly(const QString& column, bool on)
{
    QWidget* w = m_editors.value(column);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setReadOnly(on);
    else if (auto* m = qobject_cast<QPlainTextEdit*>(w))
        m->setReadOnly(on);
    else if (auto* a = qobject_cast<QAbstractSpinBox*>(w))
        a->setReadOnly(on);
    else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // The box keeps its own list and text usable but not editable. The "readOnly" property
        // records the state for fillList, which then skips lists that only serve to change the
        // value.
        if (auto* k = qobject_cast<ui::KeyComboBox*>(c))
            k->setReadOnly(on);
        else if (c->lineEdit())
            c->lineEdit()->setReadOnly(on);
        // Kinds without a read-only mode (radio groups, check boxes) are disabled instead.
        c->setProperty("readOnly", on);
    } else if (w)
        w->setEnabled(!on);
}

void FormEditors::fillList(const QString& column)
{
    auto* box = qobject_cast<ui::KeyComboBox*>(m_editors.value(column));
    const EditorSpec spec = m_specs.value(column);
    if (!box)
        return;
    const bool readOnly = box->property("readOnly").toBool();
    config::ComboItems items;
    try {
        // A read-only box still gets its Distinct list but no other-values, operator or partner
        // list. A database error leaves the list as it was.
        switch (spec.list) {
        case EditorSpec::OtherWithKeys:
        case EditorSpec::OtherWithoutKeys:
            if (readOnly)
                return;
            items = config::FillOtherCombo(m_db, spec.listType, spec.list == EditorSpec::OtherWithKeys);
            break;
        case EditorSpec::Operators:
            if (readOnly)
                return;
            items = config::FillOperatorCombo(m_db, true);
            break;
        case EditorSpec::Distinct:
            items = config::FillDistinctCombo(m_db, m_table, column);
            break;
        case EditorSpec::Partners: {
            if (readOnly)
                return;
            const config::PartnerLookup found = config::FillClientCombo(
                m_db, box->currentText(), m_partners.ownClients, m_partners.ownSuppliers, m_partners.operatorName);
            // A single match sets the text and emits edited directly, since m_loading suppresses
            // the box's own text-change signal. Otherwise the typed text is restored after
            // setItems, so filling the list never replaces what the user typed.
            m_loading = true;
            if (found.single) {
                box->setEditText(found.text);
                m_loading = false;
                Q_EMIT edited(column, found.text);
                return;
            }
            const QString typed = box->currentText();
            items.items = found.items;
            box->setItems(items);
            box->setEditText(typed);
            m_loading = false;
            return;
        }
        default:
            return;
        }
    } catch (const db::DbError&) {
        return;
    }
    // Raised so text changes caused by setItems do not reach edited as user edits.
    m_loading = true;
    box->setItems(items);
    m_loading = false;
}

bool FormEditors::eventFilter(QObject* watched, QEvent* event)
{
    // Entering the box fills its list; focus coming back from the box's own popup does not, for
    // the choice made there is committed only after focus is back.
    if (event->type() == QEvent::FocusIn && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        // The watched object is matched to its column by scanning the editors. The event is always
        // passed on, never consumed.
        for (auto it = m_editors.cbegin(); it != m_editors.cend(); ++it) {
            auto* box = qobject_cast<QComboBox*>(it.value());
            if (box && (watched == box || watched == box->lineEdit())) {
                fillList(it.key());
                break;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace lumeno::forms
