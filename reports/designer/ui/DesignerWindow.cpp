/*
 * Wraps the designer widget in a tab page next to a preview page, builds the menu bar from the
 * widget's actions looked up by object name, and feeds the designer the datasets of a chosen print
 * menu. setPrintData stores the provider and fills the combo box, then choosePrintData fetches
 * sources through the provider, hands the designer a raw pointer and keeps ownership in m_data.
 * Choosing the preview tab runs showPreview, which prepares the template and replaces the preview
 * widget. Every close goes through done, which asks about unsaved changes first.
 */
#include "reports/designer/ui/DesignerWindow.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "reports/designer/ui/DesignerWidget.h"
#include "reports/engine/ReportError.h"
#include "reports/preview/ReportPreview.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace lumeno::reports {

DesignerWindow::DesignerWindow(Messages& messages, QWidget* parent)
    : QDialog(parent)
    , m_messages(messages)
    , m_designer(new DesignerWidget(messages, this))
    , m_pages(new QTabWidget(this))
    , m_previewPage(new QStackedWidget(this))
    , m_previewError(new QLabel(this))
    , m_menuBar(new QMenuBar(this))
    , m_printDataBox(new QComboBox(this))
{
    setObjectName(QStringLiteral("frmRPDesigner"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(1200, 850);

    m_pages->setObjectName(QStringLiteral("pcDesigner"));
    m_pages->setTabPosition(QTabWidget::South);
    m_pages->addTab(m_designer, QStringLiteral("报表设计"));
    m_previewError->setObjectName(QStringLiteral("lblPreviewError"));
    m_previewError->setAlignment(Qt::AlignCenter);
    m_previewError->setWordWrap(true);
    m_previewPage->addWidget(m_previewError);
    m_pages->addTab(m_previewPage, QStringLiteral("报表预览"));
    // Each switch to the preview page prepares the template again, so the preview shows the
    // template as it is now; when showPreview itself sets index 1 while already on it, no signal
    // is sent and nothing recurses.
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (page == 1)
            showPreview();
    });
    connect(m_designer, &DesignerWidget::previewRequested, this, [this] { m_pages->setCurrentIndex(1); });
    connect(m_designer, &DesignerWidget::captionChanged, this, &DesignerWindow::updateTitle);
    // Before setPrintData has given a provider there is no data to choose, so a newly opened
    // template changes nothing here.
    connect(m_designer, &DesignerWidget::templateOpened, this, [this] {
        if (m_provider)
            choosePrintData(printIdForTemplate(m_designer->document().reportTemplate()));
    });

    // The data the template is designed against: the datasets of a form's print menu.
    m_printDataBox->setObjectName(QStringLiteral("cbbPrintData"));
    m_printDataBox->setToolTip(QStringLiteral("设计和预览时使用哪个打印菜单的数据"));
    m_printDataBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // This entry, with data -1, stays at index 0: setPrintData removes only the entries after it,
    // and choosePrintData falls back to it when an ID is not listed.
    m_printDataBox->addItem(QStringLiteral("（只有企业和操作员资料）"), -1);
    // activated is sent only on a user's choice, not on setCurrentIndex, so choosePrintData's own
    // update of the box does not call it again.
    connect(m_printDataBox, &QComboBox::activated, this,
        [this](int index) { choosePrintData(m_printDataBox->itemData(index).toInt()); });
    // value(0) gives null when the designer has no toolbars; the box and its label are then not
    // shown in any toolbar.
    if (QToolBar* bar = m_designer->toolBars().value(0)) {
        bar->addSeparator();
        bar->addWidget(new QLabel(QStringLiteral(" 数据："), bar));
        bar->addWidget(m_printDataBox);
    }

    // The menus reuse the designer's own QAction objects, so enabled and checked states stay the
    // same in menus and toolbars.
    DesignerWidget* d = m_designer;
    QMenu* file = m_menuBar->addMenu(QStringLiteral("文件"));
    file->setObjectName(QStringLiteral("mniFile"));
    file->addActions(d->actions(
        {QStringLiteral("actNew"), QStringLiteral("actOpen"), QStringLiteral("actSave"), QStringLiteral("actSaveAs")}));
    file->addSeparator();
    file->addActions(d->actions({QStringLiteral("actPreview"), QStringLiteral("actPageSettings")}));
    file->addSeparator();
    QAction* quit = file->addAction(QIcon::fromTheme(QStringLiteral("application-exit")), QStringLiteral("退出"));
    quit->setObjectName(QStringLiteral("actExit"));
    connect(quit, &QAction::triggered, this, &QDialog::close);

    QMenu* edit = m_menuBar->addMenu(QStringLiteral("编辑"));
    edit->setObjectName(QStringLiteral("mniEdit"));
    edit->addActions(d->actions({QStringLiteral("actUndo"), QStringLiteral("actRedo")}));
    edit->addSeparator();
    edit->addActions(d->actions({QStringLiteral("actCut"), QStringLiteral("actCopy"), QStringLiteral("actPaste"),
        QStringLiteral("actDelete"), QStringLiteral("actSelectAll")}));
    edit->addSeparator();
    edit->addActions(d->actions({QStringLiteral("actFind"), QStringLiteral("actReplace")}));
    edit->addSeparator();
    edit->addActions(d->actions({QStringLiteral("actFront"), QStringLiteral("actBack")}));
    edit->addMenu(d->alignMenu());
    edit->addMenu(d->sizeMenu());

    QMenu* report = m_menuBar->addMenu(QStringLiteral("报表"));
    report->setObjectName(QStringLiteral("mniReport"));
    report->addActions(d->actions({QStringLiteral("actData"), QStringLiteral("actVariables")}));
    report->addSeparator();
    // The band actions are copied in one by one, so the report menu lists them directly instead of
    // as a submenu.
    report->addActions(d->bandMenu()->actions());
    report->addSeparator();
    report->addActions(d->actions({QStringLiteral("actSnap"), QStringLiteral("actOptions")}));

    QMenu* view = m_menuBar->addMenu(QStringLiteral("查看"));
    view->setObjectName(QStringLiteral("mniView"));
    view->addActions(d->actions({QStringLiteral("actToolbars"), QStringLiteral("actRulers"), QStringLiteral("actGuides")}));
    view->addSeparator();
    view->addActions(d->actions({QStringLiteral("actZoomIn"), QStringLiteral("actZoomOut"), QStringLiteral("actZoom100")}));

    QMenu* help = m_menuBar->addMenu(QStringLiteral("帮助"));
    help->setObjectName(QStringLiteral("mniHelp"));
    QAction* about = help->addAction(QIcon::fromTheme(QStringLiteral("help-about")), QStringLiteral("关于"));
    about->setObjectName(QStringLiteral("actAbout"));
    // Without an about handler set, only a plain information message with the designer's name is
    // shown.
    connect(about, &QAction::triggered, this, [this] {
        if (m_about)
            m_about();
        else
            m_messages.information(QStringLiteral("报表设计器"));
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // A QDialog has no menu bar of its own; the layout places this one above the pages.
    layout->setMenuBar(m_menuBar);
    layout->addWidget(m_pages);
    // Sets the title once at construction; later changes arrive through captionChanged.
    updateTitle();
}

DesignerWindow::~DesignerWindow() = default;

void DesignerWindow::updateTitle()
{
    setWindowTitle(QStringLiteral("报表设计器 - ") + m_designer->caption());
}

void DesignerWindow::setPrintData(const QList<QPair<int, QString>>& menus, PrintDataProvider provider)
{
    // The provider is stored before the data is chosen, because choosePrintData returns false
    // without one.
    m_provider = std::move(provider);
    while (m_printDataBox->count() > 1)
        m_printDataBox->removeItem(1);
    for (const auto& [id, name] : menus)
        m_printDataBox->addItem(QStringLiteral("%1 %2").arg(id).arg(name), id);
    choosePrintData(printIdForTemplate(m_designer->document().reportTemplate()));
}

bool DesignerWindow::choosePrintData(int printId)
{
    if (!m_provider)
        return false;
    // The same ID with data already loaded is not read again.
    if (printId == m_printDataId && m_data)
        return true;
    std::shared_ptr<const ReportDataSources> sources;
    // Only DbError is caught; the old data, ID and selection then stay as they were. Other
    // exceptions pass on to the caller.
    try {
        sources = m_provider(printId);
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("打印菜单 %1 的数据无法读取：%2").arg(printId).arg(e.message()));
        return false;
    }
    // The designer lets go of the old data before it is freed.
    m_designer->setDataSources(sources.get(), nullptr);
    // m_data owns the sources, and the designer holds only the raw pointer, so the pointer stays
    // valid until the next successful choice replaces it.
    m_data = std::move(sources);
    m_printDataId = printId;
    const int index = m_printDataBox->findData(printId);
    // An ID missing from the box, such as -1 or an unlisted menu, shows the first entry.
    m_printDataBox->setCurrentIndex(index < 0 ? 0 : index);
    // When the design page is showing, preparation waits until the preview page is chosen.
    if (m_pages->currentIndex() == 1)
        showPreview();
    return true;
}

bool DesignerWindow::showPreview()
{
    // The old preview is taken off the stack and deleted by deleteLater once control is back in
    // the event loop; m_preview is null while preparing, so after a failure preview() returns
    // null.
    if (m_preview) {
        m_previewPage->removeWidget(m_preview);
        m_preview->deleteLater();
        m_preview = nullptr;
    }
    try {
        // prepare throws ReportError when the template cannot be prepared; that case is handled
        // below.
        PreparedReport report = m_designer->prepare();
        m_preview = new ReportPreview(std::move(report), m_messages, m_previewPage);
        m_preview->setObjectName(QStringLiteral("frxPreview"));
        // The preview's close request returns to the design page.
        connect(m_preview, &ReportPreview::closeRequested, this, [this] { m_pages->setCurrentIndex(0); });
        m_previewPage->addWidget(m_preview);
        m_previewPage->setCurrentWidget(m_preview);
        m_pages->setCurrentIndex(1);
        return true;
    } catch (const ReportError& e) {
        // The same reason is shown in two places: on the preview page in place of a preview, and
        // through the message service.
        m_previewError->setText(QStringLiteral("报表无法预览：%1").arg(e.message()));
        m_previewPage->setCurrentWidget(m_previewError);
        m_messages.error(m_previewError->text());
        return false;
    }
}

// The exit action's close, the window's close button and accept and reject all end here: QDialog's
// close handling calls reject, which calls done. If maybeSave returns false, the window stays
// open.
void DesignerWindow::done(int result)
{
    // Closing asks about unsaved changes; Cancel keeps the window open.
    if (!m_designer->maybeSave())
        return;
    QDialog::done(result);
}

} // namespace lumeno::reports
