/*
 * Builds the criteria form from the finder: one editor per criterion column, laid out as caption
 * and editor pairs perRow to a line, then the two date editors, each with a button that empties
 * it. Every edit is forwarded to the finder as it happens, and showDates pushes the finder's dates
 * back the other way. An event filter on each editor, and on an editable combo box's line edit,
 * turns Enter into submitted. showTextWhileEmpty lays a centred label over a grid's viewport and
 * shows it only while the record set has no rows.
 */
#include "quotes/search/CriteriaPanel.h"

#include "kernel/db/RecordSet.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/grid/DataGrid.h"
#include "quotes/search/DocumentFinder.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QToolButton>

namespace lumeno::quotes {

namespace {

const QString kFrom = QStringLiteral("QuoBDate"); // names the editors edtQuoBDate and edtQuoEDate
const QString kTo = QStringLiteral("QuoEDate");

} // namespace

// The editors are created for the result's database and the TQuo table, and are parented to the
// panel.
CriteriaPanel::CriteriaPanel(DocumentFinder& finder, int perRow, bool clientButton, QWidget* parent)
    : QWidget(parent)
    , m_finder(finder)
    , m_editors(new forms::FormEditors(finder.results().database(), QStringLiteral("TQuo"), this))
{
    setObjectName(QStringLiteral("rzpnlCriteria"));
    auto* form = new QGridLayout(this);
    int row = 0, col = 0;
    // place puts the label in an even grid column and the widget in the odd one after it, wrapping
    // after perRow pairs; with perRow 3, the fourth editor starts row 1 at grid column 0. The
    // label's buddy is the editor itself, even when the widget placed is a holder around it.
    auto place = [&](const QString& caption, QWidget* w, QWidget* editor) {
        auto* label = new QLabel(caption, this);
        label->setBuddy(editor);
        form->addWidget(label, row, col * 2);
        form->addWidget(w, row, col * 2 + 1);
        if (++col == perRow)
            ++row, col = 0;
    };
    for (const QString& column : finder.criterionColumns()) {
        // The DocumentFinder constructor throws for any column without a criterion, so c is not
        // null here.
        const SearchCriterion* c = finder.ids().criterion(column);
        QWidget* w = m_editors->create(c->editor, this);
        watchEnter(w);
        if (auto* box = qobject_cast<QComboBox*>(w))
            box->setInsertPolicy(QComboBox::NoInsert);
        // With clientButton, the partner editor shares a holder with the button. The button takes
        // no focus, so keyboard input stays in the editor.
        if (column == QLatin1String("ClientName") && clientButton) {
            auto* holder = new QWidget(this);
            auto* line = new QHBoxLayout(holder);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(1);
            line->addWidget(w, 1);
            auto* button = new QToolButton(holder);
            button->setObjectName(QStringLiteral("btnClientName"));
            button->setText(QStringLiteral("…"));
            button->setFocusPolicy(Qt::NoFocus);
            line->addWidget(button);
            connect(button, &QToolButton::clicked, this, &CriteriaPanel::clientButtonClicked);
            place(c->editor.caption, holder, w);
            continue;
        }
        place(c->editor.caption, w, w);
    }
    // The dates: empty means no condition on that side; each button empties its editor.
    for (const auto& [column, caption] : {std::pair{kFrom, QStringLiteral("日期始于：")}, {kTo, QStringLiteral("日期止于：")}}) {
        // The date editors are built from a spec rather than a criterion, so they are not among
        // criterionColumns and are routed to the date setters instead.
        QWidget* w = m_editors->create({column, caption, forms::EditorSpec::Date}, this);
        watchEnter(w);
        auto* holder = new QWidget(this);
        auto* line = new QHBoxLayout(holder);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(1);
        line->addWidget(w, 1);
        auto* clear = new QToolButton(holder);
        clear->setObjectName(QStringLiteral("btnClear") + column);
        clear->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
        clear->setText(QStringLiteral("×"));
        clear->setFocusPolicy(Qt::NoFocus);
        line->addWidget(clear);
        // Both the editor and the finder's date are emptied; the finder is set directly, so its
        // range loses that side right away.
        connect(clear, &QToolButton::clicked, this, [this, column] {
            m_editors->setValue(column, QDate());
            (column == kFrom ? m_finder.setDateFrom(QDate()) : m_finder.setDateTo(QDate()));
        });
        place(caption, holder, w);
    }
    // Only the editor columns stretch; the caption columns keep their natural width.
    for (int c = 0; c < perRow; ++c)
        form->setColumnStretch(c * 2 + 1, 1);
    // Routes each edit by column: the two date columns go to the date setters, where an invalid
    // date means no bound, and everything else goes to setCriterion, which ignores columns the
    // finder does not take.
    connect(m_editors, &forms::FormEditors::edited, this, [this](const QString& column, const QVariant& v) {
        if (column == kFrom)
            m_finder.setDateFrom(v.toDate());
        else if (column == kTo)
            m_finder.setDateTo(v.toDate());
        else
            m_finder.setCriterion(column, v.toString());
    });
    // Shows whatever dates the finder already holds when the panel is built.
    showDates();
}

QComboBox* CriteriaPanel::clientBox() const
{
    return qobject_cast<QComboBox*>(m_editors->editor(QStringLiteral("ClientName")));
}

void CriteriaPanel::setClientName(const QString& name)
{
    // The finder is set too, since this value does not come through a typed edit.
    m_editors->setValue(QStringLiteral("ClientName"), name);
    m_finder.setCriterion(QStringLiteral("ClientName"), name);
}

void CriteriaPanel::showDates()
{
    m_editors->setValue(kFrom, m_finder.dateFrom());
    m_editors->setValue(kTo, m_finder.dateTo());
}

void CriteriaPanel::watchEnter(QWidget* editor)
{
    editor->installEventFilter(this);
    // An editable combo box's keys reach its line edit, so the filter is installed there as well.
    if (auto* box = qobject_cast<QComboBox*>(editor); box && box->lineEdit())
        box->lineEdit()->installEventFilter(this);
}

bool CriteriaPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Both Return and keypad Enter submit. The key is consumed so the editor does not act on
        // it too; every other event passes on to QWidget.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Q_EMIT submitted();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void showTextWhileEmpty(grid::DataGrid* grid, db::RecordSet& rows, const QString& text)
{
    QWidget* viewport = grid->view()->viewport();
    auto* label = new QLabel(text, viewport);
    label->setObjectName(QStringLiteral("lblEmpty"));
    label->setAlignment(Qt::AlignCenter);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The rows may go before the grid does (a form's members before its children).
    auto update = [label, viewport, rowsLeft = QPointer<db::RecordSet>(&rows)] {
        label->resize(viewport->size());
        label->setVisible(rowsLeft && rowsLeft->rowCount() == 0);
    };
    // Every change to the rows re-evaluates the label. The label is the connection context, so the
    // connections end with it.
    QObject::connect(&rows, &QAbstractItemModel::modelReset, label, update);
    QObject::connect(&rows, &QAbstractItemModel::layoutChanged, label, update);
    QObject::connect(&rows, &QAbstractItemModel::rowsInserted, label, update);
    QObject::connect(&rows, &QAbstractItemModel::rowsRemoved, label, update);
    // follows the viewport's size
    struct Resizer : QObject {
        std::function<void()> f;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Resize)
                f();
            return false;
        }
    };
    auto* resizer = new Resizer;
    // Parented to the label, so the filter object is deleted along with it.
    resizer->setParent(label);
    resizer->f = update;
    viewport->installEventFilter(resizer);
    // Run once now, so the label is correct before any change arrives.
    update();
}

} // namespace lumeno::quotes
