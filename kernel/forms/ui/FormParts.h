#pragma once
// The pieces every form page of the shared machinery is built from: the toolbar and its
// buttons, a grid laid out from its configuration, and the page frame (toolbar on top, the
// group bar and the work area side by side, a bottom panel).

#include "kernel/db/DbError.h"
#include "kernel/forms/ui/RegisterForms.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/Accelerators.h"

#include <QAction>
#include <QHash>
#include <QIcon>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::forms {

inline QToolBar* makeFormToolbar(QWidget* parent, const QString& objectName = QStringLiteral("rztlbr1"))
{
    auto* toolbar = new QToolBar(parent);
    if (!objectName.isEmpty())
        toolbar->setObjectName(objectName);
    toolbar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    toolbar->setIconSize(QSize(22, 22));
    return toolbar;
}

inline QAction* toolAction(
    QToolBar* bar, QHash<QString, QAction*>& actions, const QString& caption, const char* name, const char* icon)
{
    QAction* a = bar->addAction(QIcon::fromTheme(QLatin1String(icon)), caption);
    a->setObjectName(QLatin1String(name));
    actions.insert(QLatin1String(name), a);
    return a;
}

// Columns, captions and looks of a configured grid; a failure is shown and the grid stays bare.
inline void applyGrid(grid::DataGrid* g, FormServices& s, int gridId)
{
    try {
        g->applyLayout(grid::BuildGridLayout(s.db, gridId, false));
    } catch (const db::DbError& e) {
        s.messages.error(e.message());
    }
}

// Lays the page out and makes the toolbar's caption letters its keys.
inline void layOutFormPage(QWidget* page, QToolBar* toolbar, QWidget* groups, QWidget* work, QWidget* bottom)
{
    auto* body = new QSplitter(page);
    body->addWidget(groups);
    body->addWidget(work);
    body->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolbar);
    lumeno::ui::installAccelerators(page, toolbar);
    layout->addWidget(body, 1);
    layout->addWidget(bottom);
}

} // namespace lumeno::forms
