/*
 * Shows the properties of whatever the document has in focus as a two-column table of captions and
 * typed editors, and writes edits back. rebuild() chooses the subject and stores it in m_subject;
 * specs() and value() then dispatch on that string to the matching DesignerDocument calls. Each
 * editor sends its value to commit(), which checks expression texts against the catalog before
 * calling the document's setter. Document signals never rebuild directly; they go through
 * scheduleRebuild(), which defers and merges them.
 */
#include "reports/designer/ui/PropertyPanel.h"

#include "kernel/session/Messages.h"
#include "reports/designer/model/ExpressionCatalog.h"
#include "reports/designer/ui/ExpressionDialog.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace lumeno::reports {

PropertyPanel::PropertyPanel(DesignerDocument& document, const ExpressionCatalog& catalog, Messages& messages, QWidget* parent)
    : QWidget(parent)
    , m_doc(document)
    , m_catalog(catalog)
    , m_messages(messages)
    , m_title(new QLabel(this))
    , m_table(new QTableWidget(this))
{
    setObjectName(QStringLiteral("pnlProperties"));
    m_title->setObjectName(QStringLiteral("lblProperties"));
    m_title->setStyleSheet(QStringLiteral("font-weight: bold; padding: 3px"));
    m_table->setObjectName(QStringLiteral("tblProperties"));
    m_table->setColumnCount(2);
    m_table->setHorizontalHeaderLabels({QStringLiteral("属性"), QStringLiteral("值")});
    m_table->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->verticalHeader()->hide();
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_title);
    layout->addWidget(m_table);
    connect(&m_doc, &DesignerDocument::changed, this, &PropertyPanel::scheduleRebuild);
    connect(&m_doc, &DesignerDocument::selectionChanged, this, &PropertyPanel::scheduleRebuild);
    rebuild();
}

void PropertyPanel::scheduleRebuild()
{
    // Editors are rebuilt after the event that changed the document, never inside their own signal.
    if (m_rebuildPending)
        return;
    // The flag merges bursts, so a changed() and a selectionChanged() from one action give a
    // single rebuild. It is cleared before rebuild() runs, so a change made during the rebuild can
    // schedule another one.
    m_rebuildPending = true;
    // Because this is the context object, the queued lambda is dropped if the panel is destroyed
    // before the event loop reaches it.
    QTimer::singleShot(0, this, [this] {
        m_rebuildPending = false;
        rebuild();
    });
}

// m_subject is written only by rebuild(). The object branch reads the kind of the first selected
// object, which rebuild() found to exist when it chose that subject.
QList<PropertySpec> PropertyPanel::specs() const
{
    if (m_subject == QLatin1String("object"))
        return DesignerDocument::objectProperties(m_doc.object(m_doc.selection().first())->kind);
    if (m_subject == QLatin1String("band"))
        return DesignerDocument::bandProperties(m_doc.band(m_doc.currentBand()).type);
    return DesignerDocument::pageProperties();
}

QVariant PropertyPanel::value(const QString& name) const
{
    if (m_subject == QLatin1String("object"))
        return m_doc.objectProperty(m_doc.selection().first(), name);
    if (m_subject == QLatin1String("band"))
        return m_doc.bandProperty(m_doc.currentBand(), name);
    return m_doc.pageProperty(name);
}

// Finds the spec for name and validates a non-empty Expression value with checkExpression, or a
// TextWithExpressions value with checkText. An empty text skips the check, so a property can be
// cleared. A failed check reports the caption and reason, schedules a rebuild so the editor drops
// the rejected text, and leaves the document untouched. A name with no spec is passed on
// unchecked.
bool PropertyPanel::commit(const QString& name, const QVariant& v)
{
    for (const PropertySpec& s : specs()) {
        if (s.name != name)
            continue;
        const QString text = v.toString();
        if (!text.isEmpty() && (s.type == PropertySpec::Type::Expression || s.type == PropertySpec::Type::TextWithExpressions)) {
            const ExpressionCheck c
                = s.type == PropertySpec::Type::Expression ? m_catalog.checkExpression(text) : m_catalog.checkText(text);
            if (!c.ok) {
                m_messages.error(QStringLiteral("%1：%2").arg(s.caption, c.message));
                scheduleRebuild();
                return false;
            }
        }
    }
    bool done = false;
    // Objects go through setSelectionProperty, which takes no id, while value() reads the first
    // selected object by its id.
    if (m_subject == QLatin1String("object"))
        done = m_doc.setSelectionProperty(name, v);
    else if (m_subject == QLatin1String("band"))
        done = m_doc.setBandProperty(m_doc.currentBand(), name, v);
    else
        done = m_doc.setPageProperty(name, v);
    if (!done)
        scheduleRebuild(); // the editor shows the stored value again
    return done;
}

// The last spec with a matching name wins; if none matches, spec keeps its default type. Only
// Expression opens the dialog in expression mode. Cancelling commits nothing, and accepted text
// still passes through commit()'s checks.
void PropertyPanel::editExpression(const QString& name)
{
    PropertySpec spec;
    for (const PropertySpec& s : specs()) {
        if (s.name == name)
            spec = s;
    }
    const ExpressionDialog::Mode mode
        = spec.type == PropertySpec::Type::Expression ? ExpressionDialog::Mode::Expression : ExpressionDialog::Mode::Text;
    ExpressionDialog dialog(m_catalog, mode, value(name).toString(), this);
    if (dialog.exec() == QDialog::Accepted)
        commit(name, dialog.text());
}

// Returns the widget named prop_<name>. For the spin box, check box and combo types this is the
// editor itself; for the text-like types it is the holder, whose inner field is prop_<name>_edit.
// Returns null when no row has that name.
QWidget* PropertyPanel::editor(const QString& name) const
{
    return findChild<QWidget*>(QStringLiteral("prop_") + name);
}

void PropertyPanel::rebuild()
{
    // The subject is the first selected object if its id still resolves, else the current band if
    // its index is in range, else the page. With several objects selected, the title shows a count
    // such as 3 个对象 instead of a name.
    if (!m_doc.selection().isEmpty() && m_doc.object(m_doc.selection().first())) {
        m_subject = QStringLiteral("object");
        const ReportObject* o = m_doc.object(m_doc.selection().first());
        m_title->setText(m_doc.selection().size() > 1 ? QStringLiteral("%1 个对象").arg(m_doc.selection().size())
                                                      : DesignerDocument::kindName(o->kind) + QStringLiteral("：") + o->name);
    } else if (m_doc.currentBand() >= 0 && m_doc.currentBand() < m_doc.bandCount()) {
        m_subject = QStringLiteral("band");
        const Band& b = m_doc.band(m_doc.currentBand());
        m_title->setText(DesignerDocument::bandCaption(b.type) + QStringLiteral("：") + b.name);
    } else {
        m_subject = QStringLiteral("page");
        m_title->setText(QStringLiteral("报表和页面"));
    }
    const QList<PropertySpec> list = specs();
    // Together with setCellWidget() below, this installs fresh editors bound to the current
    // subject on every rebuild.
    m_table->clearContents();
    m_table->setRowCount(int(list.size()));
    for (int row = 0; row < list.size(); ++row) {
        const PropertySpec& s = list.at(row);
        const QVariant v = value(s.name);
        auto* caption = new QTableWidgetItem(s.caption);
        caption->setFlags(Qt::ItemIsEnabled);
        caption->setToolTip(s.name);
        m_table->setItem(row, 0, caption);
        QWidget* w = nullptr;
        const QString name = s.name;
        switch (s.type) {
        case PropertySpec::Type::Number: {
            auto* box = new QDoubleSpinBox;
            box->setRange(s.minimum, s.maximum);
            // Every Number spec uses a double spin box; only the property named columns shows no
            // decimals.
            box->setDecimals(name == QLatin1String("columns") ? 0 : 2);
            box->setValue(v.toDouble());
            box->setKeyboardTracking(false);
            connect(box, &QDoubleSpinBox::editingFinished, this, [this, box, name] {
                // qFuzzyCompare fails near zero, so both sides are offset by 1. For example, a
                // stored 0 and a box value of 0 compare as 1 and 1, and nothing is committed, so
                // leaving an unchanged box sends nothing to the document.
                if (!qFuzzyCompare(1 + box->value(), 1 + value(name).toDouble()))
                    commit(name, box->value());
            });
            w = box;
            break;
        }
        case PropertySpec::Type::Bool: {
            auto* box = new QCheckBox;
            // The initial state is set before the connection, so building the row commits nothing;
            // every editor here follows the same order.
            box->setChecked(v.toBool());
            connect(box, &QCheckBox::toggled, this, [this, name](bool on) { commit(name, on); });
            w = box;
            break;
        }
        case PropertySpec::Type::Choice: {
            auto* box = new QComboBox;
            box->addItems(s.choices);
            // activated fires only on a user choice, not on setCurrentText, so showing the stored
            // value commits nothing.
            box->setCurrentText(v.toString());
            connect(box, &QComboBox::activated, this, [this, box, name] { commit(name, box->currentText()); });
            w = box;
            break;
        }
        case PropertySpec::Type::Font: {
            auto* box = new QFontComboBox;
            box->setCurrentFont(QFont(v.toString()));
            box->setEditText(v.toString());
            connect(box, &QFontComboBox::activated, this, [this, box, name] { commit(name, box->currentText()); });
            w = box;
            break;
        }
        case PropertySpec::Type::Color:
        case PropertySpec::Type::Text:
        case PropertySpec::Type::Expression:
        case PropertySpec::Type::TextWithExpressions: {
            auto* holder = new QWidget;
            auto* row_ = new QHBoxLayout(holder);
            row_->setContentsMargins(0, 0, 0, 0);
            row_->setSpacing(1);
            QWidget* edit = nullptr;
            // The dataset property gets an editable combo box listing the catalog's datasets after
            // an empty first entry, which lets the field be cleared. When the catalog has no
            // datasets, a plain line edit is used instead.
            if (name == QLatin1String("dataset") && !m_catalog.datasets().isEmpty()) {
                auto* box = new QComboBox;
                box->setEditable(true);
                box->addItem(QString());
                for (const CatalogDataset& d : m_catalog.datasets())
                    box->addItem(d.name);
                box->setCurrentText(v.toString());
                connect(box, &QComboBox::activated, this, [this, box, name] { commit(name, box->currentText()); });
                edit = box;
            } else {
                auto* line = new QLineEdit(v.toString());
                connect(line, &QLineEdit::editingFinished, this, [this, line, name] {
                    // editingFinished also fires on focus loss, so the text is compared with the
                    // stored value before anything is committed.
                    if (line->text() != value(name).toString())
                        commit(name, line->text());
                });
                edit = line;
            }
            row_->addWidget(edit, 1);
            // Color, Expression and TextWithExpressions get a … button; plain Text does not.
            if (s.type != PropertySpec::Type::Text) {
                auto* more = new QToolButton;
                more->setText(QStringLiteral("…"));
                more->setObjectName(QStringLiteral("btn_") + name);
                const bool color = s.type == PropertySpec::Type::Color;
                connect(more, &QToolButton::clicked, this, [this, name, color] {
                    if (!color) {
                        editExpression(name);
                        return;
                    }
                    // Cancelling the colour dialog returns an invalid colour, so nothing is
                    // committed. An accepted colour is stored as QColor::name(), the #rrggbb form.
                    const QColor chosen = QColorDialog::getColor(QColor::fromString(value(name).toString()), this);
                    if (chosen.isValid())
                        commit(name, chosen.name());
                });
                row_->addWidget(more);
            }
            edit->setObjectName(QStringLiteral("prop_") + name + QStringLiteral("_edit"));
            w = holder;
            break;
        }
        }
        w->setObjectName(QStringLiteral("prop_") + name);
        m_table->setCellWidget(row, 1, w);
    }
    m_table->resizeRowsToContents();
}

} // namespace lumeno::reports
