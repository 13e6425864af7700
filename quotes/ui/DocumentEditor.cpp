/*
 * Builds the quote or contract editor page around a DocumentController. The page has a toolbar, a
 * side bar of base-data links, a vertical split of header pages over the item pages and a
 * component pane, and a record-count strip. The controller owns the records: the editor pushes
 * edits into it through the FormEditors' edited signals and pulls values back in showHeader and
 * showItem when the controller reports a change. updateState then enables each action by name from
 * the controller's DocumentActions. The constructor builds the header and the lines before it
 * wires the splitter memory and the grids, and it opens the controller last, so the first show
 * finds every widget in place. The optional parts (item detail, cost build-up, pictures,
 * components and extra sheets) follow the DocumentKind flags.
 */
#include "quotes/ui/DocumentEditor.h"

#include "kernel/config/ConfigStore.h"
#include "kernel/db/DbError.h"
#include "kernel/exchange/ExportGrid.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/FormExport.h"
#include "kernel/forms/ui/FormParts.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridConfig.h"
#include "kernel/pictures/Picture.h"
#include "kernel/session/Messages.h"
#include "kernel/windows/ImportWindow.h"
#include "masters/ui/MasterForms.h"
#include "quotes/buildup/model/BuildUpPrint.h"
#include "quotes/buildup/ui/BuildUpSheetWidget.h"
#include "quotes/buildup/ui/HousingDialog.h"
#include "quotes/buildup/ui/RateDialog.h"
#include "quotes/picker/GoodsPicker.h"
#include "quotes/picker/GoodsPickerModel.h"
#include "quotes/ui/ItemImportDialog.h"
#include "quotes/workbook/ItemWorkbook.h"
#include "reports/engine/PrintSources.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QStyle>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolBox>
#include <QToolButton>
#include <QUrl>

namespace lumeno::quotes {

using forms::EditorSpec;

namespace {

// Small EditorSpec builders. number defaults to the format "0.##", and combo fills from the named
// list with OtherWithKeys.
EditorSpec text(const char* column, const QString& caption)
{
    return {QLatin1String(column), caption, EditorSpec::Text};
}
EditorSpec date(const char* column, const QString& caption)
{
    return {QLatin1String(column), caption, EditorSpec::Date};
}
EditorSpec number(const char* column, const QString& caption, const char* format = "0.##")
{
    EditorSpec s{QLatin1String(column), caption, EditorSpec::Number};
    s.format = QLatin1String(format);
    return s;
}
EditorSpec combo(const char* column, const QString& caption, const QString& otherType)
{
    EditorSpec s{QLatin1String(column), caption, EditorSpec::Combo, EditorSpec::OtherWithKeys};
    s.listType = otherType;
    return s;
}

// Editors laid out in rows of `perRow` caption-editor pairs.
void layOut(
    QGridLayout* grid, forms::FormEditors* editors, const QList<EditorSpec>& specs, QWidget* page, int perRow, int firstRow = 0)
{
    // Each spec takes a label column and an editor column. With perRow 4 the labels sit in columns
    // 0, 2, 4 and 6 and the editors in 1, 3, 5 and 7; the fifth spec wraps to column 0 of the next
    // row.
    int row = firstRow, col = 0;
    for (const EditorSpec& spec : specs) {
        QWidget* w = editors->create(spec, page);
        grid->addWidget(new QLabel(spec.caption, page), row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
        if (++col == perRow)
            ++row, col = 0;
    }
    // Only the editor columns stretch, so the labels keep their natural width.
    for (int c = 0; c < perRow; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
}

// A memo that fills its page.
QWidget* fullMemo(forms::FormEditors* editors, const char* column, QWidget* page)
{
    // The memo's height limits from the editor factory are lifted, so it grows and shrinks with
    // its page.
    QWidget* memo = editors->create({QLatin1String(column), QString(), EditorSpec::Memo}, page);
    memo->setMinimumHeight(0);
    memo->setMaximumHeight(QWIDGETSIZE_MAX);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addWidget(memo);
    return memo;
}

// A sheet of editors that scrolls when the page is shorter than the sheet: the header gives way
// to the lines below it on a short screen instead of squeezing them.
QScrollArea* scrolled(QWidget* sheet, QTabWidget* pages)
{
    auto* area = new QScrollArea(pages);
    // The scroll area is named after its sheet: tsBaseInfo becomes tsBaseInfoScroll. An unnamed
    // sheet leaves the area unnamed.
    area->setObjectName(sheet->objectName().isEmpty() ? QString() : sheet->objectName() + QStringLiteral("Scroll"));
    area->setFrameShape(QFrame::NoFrame);
    // With widgetResizable, the sheet fills the area while it fits; a scroll bar appears only when
    // the page is shorter than the sheet.
    area->setWidgetResizable(true);
    area->setWidget(sheet);
    // a line of the sheet at least, under the page's tabs
    area->setMinimumHeight(area->fontMetrics().height() + 4);
    return area;
}

// A page control as tall at least as the page shown, not as its tallest page: pages not shown
// hold nothing open, so that the page in use gets the room it needs from its neighbours.
void sizeToShownPage(QTabWidget* pages)
{
    // Every page except the current one gets an Ignored vertical policy, so its height does not
    // count toward the tab widget's size. The current page gets its own policy back.
    auto fit = [pages] {
        for (int i = 0; i < pages->count(); ++i) {
            QWidget* page = pages->widget(i);
            QSizePolicy policy = page->sizePolicy();
            // A page's own vertical policy is saved once, on the first pass, in the lumenoPolicy
            // property. Without that, a later pass would read back the Ignored it had set itself
            // and could never restore the real policy.
            if (!page->property("lumenoPolicy").isValid())
                page->setProperty("lumenoPolicy", QVariant::fromValue(int(policy.verticalPolicy())));
            const auto own = QSizePolicy::Policy(page->property("lumenoPolicy").toInt());
            policy.setVerticalPolicy(i == pages->currentIndex() ? own : QSizePolicy::Ignored);
            page->setSizePolicy(policy);
        }
        // updateGeometry makes the enclosing layout ask the tab widget for its size again after
        // the policies change.
        pages->updateGeometry();
    };
    QObject::connect(pages, &QTabWidget::currentChanged, pages, fit);
    // The fit runs once now and then on every page change.
    fit();
}

// Files a user may open from an attachment: documents, never programs.
bool isOpenableDocument(const QFileInfo& file)
{
    static const QStringList programs
        = {QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("bat"), QStringLiteral("cmd"), QStringLiteral("msi"),
            QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("desktop"), QStringLiteral("appimage"),
            QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("jar"),
            QStringLiteral("js"), QStringLiteral("vbs"), QStringLiteral("ps1"), QStringLiteral("scr"), QStringLiteral("lnk")};
    // A path passes only when it is a regular file, has no executable permission, and its suffix,
    // compared in lower case, is not in the list. For example, Setup.EXE is refused by its suffix,
    // and a directory is refused by isFile.
    return file.isFile() && !file.isExecutable() && !programs.contains(file.suffix().toLower());
}

} // namespace

DocumentEditor::DocumentEditor(const DocumentKind& kind, forms::FormServices services, QWidget* parent, SheetFactory sheets)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_sheetFactory(std::move(sheets))
    , m_controller(std::make_unique<DocumentController>(
          kind, m_services.db, m_services.session, m_services.messages, m_services.noAuthority))
{
    setObjectName(kind.formName);
    // The component line formula is read first. If the database fails, the error is shown and the
    // editor is still built without the formula.
    try {
        m_controller->setLineFormula(grid::GetGridFormula(m_services.db, kind.componentGridId));
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }

    auto* work = new QSplitter(Qt::Vertical, this);
    work->setObjectName(QStringLiteral("rzspltrQuo"));
    // The header pages go above and the lines below; only the lines take extra height (stretch
    // factor 1).
    work->addWidget(buildHeader());
    work->addWidget(buildLines());
    work->setStretchFactor(1, 1);
    // Each pair of pages in use (a header sheet, an item page) keeps the arrangement it was left
    // in: pages that took room from the others on a short screen (the build-up sheet, a list of
    // a contract's) give it back when left.
    auto* lineSplit = qobject_cast<QSplitter*>(work->widget(1));
    // Both casts rely on buildHeader returning the QTabWidget and buildLines returning the
    // QSplitter, added to the splitter in that order.
    auto* headerPages = qobject_cast<QTabWidget*>(work->widget(0));
    auto pagesChanged = [this, work, lineSplit, headerPages] {
        // The pair of pages in use is keyed as header index × 64 + item index. For example, header
        // page 2 with item page 1 gives 129. The key stays unique only while there are fewer than
        // 64 item pages.
        const int shown = headerPages->currentIndex() * 64 + m_itemPages->currentIndex();
        // The sizes of the pair being left are stored under the old key before m_shownPages moves
        // on. A pair seen before gets its stored sizes back; a pair seen for the first time keeps
        // the current sizes.
        m_pageSplits.insert(m_shownPages, {work->sizes(), lineSplit->sizes()});
        m_shownPages = shown;
        if (const auto kept = m_pageSplits.find(shown); kept != m_pageSplits.end()) {
            work->setSizes(kept->first);
            lineSplit->setSizes(kept->second);
        }
    };
    // m_itemPages exists at this point only because buildLines ran above.
    connect(m_itemPages, &QTabWidget::currentChanged, this, pagesChanged);
    connect(headerPages, &QTabWidget::currentChanged, this, pagesChanged);

    auto* tips = new QWidget(this);
    tips->setObjectName(QStringLiteral("rzpnlTips"));
    auto* tipsLayout = new QHBoxLayout(tips);
    tipsLayout->setContentsMargins(4, 0, 4, 0);
    tipsLayout->addStretch(1);
    // showHeader rewrites this label with the controller's found count.
    m_recNo = new QLabel(QStringLiteral("记录总数："), tips);
    m_recNo->setObjectName(QStringLiteral("lblRecNo"));
    tipsLayout->addWidget(m_recNo);

    QToolBar* toolbar = buildToolbar();
    forms::layOutFormPage(this, toolbar, buildGroups(), work, tips);

    DocumentController* c = m_controller.get();
    connect(c, &DocumentController::currentChanged, this, &DocumentEditor::showHeader);
    connect(c, &DocumentController::itemChanged, this, &DocumentEditor::showItem);
    connect(c, &DocumentController::stateChanged, this, &DocumentEditor::updateState);
    // Header edits go straight to the controller as column and value.
    connect(m_headerEditors, &forms::FormEditors::edited, c, &DocumentController::setValue);
    if (m_itemEditors) // the item-detail sheet
        connect(m_itemEditors, &forms::FormEditors::edited, this, [this](const QString& column, const QVariant& v) {
            // Item detail edits are written into the item record set only while editing and only
            // when there is a current item. Otherwise they are dropped.
            const int row = m_controller->currentItem();
            if (m_controller->isEditing() && row >= 0)
                m_controller->items().setValue(row, column, v);
        });
    // The goods columns of both line grids drop down the goods picker while their list is edited.
    m_goods = new GoodsPickerModel(m_services.db, m_services.messages, this);
    // One goods picker model serves both the item grid and the component grid.
    m_itemPicker = attachGoodsPicker(m_itemGrid, *m_goods, m_services);
    m_componentPicker = attachGoodsPicker(m_componentGrid, *m_goods, m_services);
    // m_syncing is set while showItem moves the grids to the controller's rows. During that time
    // these handlers do not echo the moves back to the controller as new current rows.
    connect(m_itemGrid, &grid::DataGrid::currentRowChanged, this, [this](int row) {
        if (!m_syncing)
            m_controller->setCurrentItem(row);
    });
    connect(m_componentGrid, &grid::DataGrid::currentRowChanged, this, [this](int row) {
        if (!m_syncing)
            m_controller->setCurrentComponent(row);
    });

    // The grid formula is what Save applies to the lines: say so when there is none.
    try {
        // A blank item grid formula and a blank component line formula each produce an information
        // message. A database error during this check is ignored, so the editor still opens.
        if (grid::GetGridFormula(m_services.db, kind.itemGridId).trimmed().isEmpty())
            m_services.messages.information(kind.itemFormulaMissing);
        if (m_controller->lineFormula().trimmed().isEmpty())
            m_services.messages.information(kind.lineFormulaMissing);
    } catch (const db::DbError&) {
    }
    try {
        // The controller is opened only after every widget and connection exists. If opening
        // fails, the error is shown and the editor is still displayed.
        c->open();
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
    // These explicit calls bring the widgets into line with the controller whether or not open
    // emitted any signals.
    showHeader();
    updateState();
}

DocumentEditor::~DocumentEditor() = default;

// --- building ---------------------------------------------------------------------------------

QToolBar* DocumentEditor::buildToolbar()
{
    const DocumentKind& k = m_controller->kind();
    QToolBar* bar = forms::makeFormToolbar(this, QStringLiteral("rztlbrQuo"));
    // add registers each action in m_actions under its object name; updateState enables the
    // actions by those names.
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        return forms::toolAction(bar, m_actions, caption, name, icon);
    };
    DocumentController* c = m_controller.get();
    connect(add(QStringLiteral("新建 &N"), "btnNew", "document-new"), &QAction::triggered, c, &DocumentController::newDocument);
    connect(add(QStringLiteral("编辑 &E"), "btnEdit", "document-edit"), &QAction::triggered, c, &DocumentController::edit);
    QAction* copy = add(QStringLiteral("复制 &K"), "btnCopy", "edit-copy");
    auto* copyMenu = new QMenu(this);
    copyMenu->setObjectName(QStringLiteral("pmCopy"));
    QAction* asQuote = copyMenu->addAction(QStringLiteral("复制为报价"));
    copyMenu->addSeparator();
    QAction* asContract = copyMenu->addAction(QStringLiteral("复制为合同"));
    // Each copy entry passes the flag of the document to create, quote or contract, whatever kind
    // this editor shows.
    connect(asQuote, &QAction::triggered, this, [this] { m_controller->copyTo(QStringLiteral("报价单")); });
    connect(asContract, &QAction::triggered, this, [this] { m_controller->copyTo(QStringLiteral("合同")); });
    copy->setMenu(copyMenu);
    // InstantPopup makes the first click on Copy open its menu; the Copy action itself has nothing
    // connected.
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(copy)))
        b->setPopupMode(QToolButton::InstantPopup);
    connect(add(QStringLiteral("删除 &D"), "btnDel", "edit-delete"), &QAction::triggered, c, &DocumentController::remove);
    connect(add(QStringLiteral("增行 &U"), "btnNewQuoItem", "list-add"), &QAction::triggered, this, [this] {
        // addRow returns a negative row when it refuses, and the grid then stays where it is.
        const int row = m_controller->addRow();
        if (row >= 0)
            m_itemGrid->setCurrent(row);
    });
    connect(add(QStringLiteral("删行 &I"), "btnDelQuoItem", "list-remove"), &QAction::triggered, this, [this] {
        // Any open cell edit is committed before the controller deletes the row.
        m_itemGrid->commitEdit();
        m_controller->deleteRow();
    });
    connect(add(QStringLiteral("上移 &U"), "btnUpQuoItem", "go-up"), &QAction::triggered, this,
        [this] { m_controller->moveItem(-1); });
    connect(add(QStringLiteral("下移 &D"), "btnDownQuoItem", "go-down"), &QAction::triggered, this,
        [this] { m_controller->moveItem(1); });
    connect(add(QStringLiteral("保存 &S"), "btnSave", "document-save"), &QAction::triggered, this, [this] {
        // The item grid's open cell edit is committed first, so save sees that value as well.
        m_itemGrid->commitEdit();
        if (QWidget* w = focusWidget())
            w->clearFocus(); // an editor being typed in hands its text over first
        m_controller->save();
    });
    connect(add(QStringLiteral("取消 &C"), "btnCancel", "edit-undo"), &QAction::triggered, c, &DocumentController::cancel);
    bar->addSeparator();
    connect(add(QStringLiteral("首项 &F"), "btnFirst", "go-first"), &QAction::triggered, c, &DocumentController::first);
    connect(add(QStringLiteral("前项 &P"), "btnPrior", "go-previous"), &QAction::triggered, c, &DocumentController::prior);
    connect(add(QStringLiteral("后项 &X"), "btnNext", "go-next"), &QAction::triggered, c, &DocumentController::next);
    connect(add(QStringLiteral("末项 &L"), "btnLast", "go-last"), &QAction::triggered, c, &DocumentController::last);
    bar->addSeparator();
    connect(add(QStringLiteral("审核 &A"), "btnAudit", "dialog-ok-apply"), &QAction::triggered, c, &DocumentController::audit);
    connect(add(QStringLiteral("定位 &F"), "btnFilter", "edit-find"), &QAction::triggered, this, [this] {
        // The authority check on the kind's locate code runs first; a refusal stops before the
        // locate callback. The callback is optional and receives this editor.
        if (m_services.noAuthority && m_services.noAuthority(m_controller->kind().locateCode, true))
            return;
        if (m_locate)
            m_locate(this);
    });
    QAction* print = add(QStringLiteral("打印 &P"), "btnPrint", "document-print");
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pmTQuo"));
    print->setMenu(printMenu);
    if (auto* b = qobject_cast<QToolButton*>(bar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    // Whether the host built this menu is stored on the action in the available property.
    // updateState enables Print only when both that property and the controller's print flag are
    // true.
    const bool printing = m_services.host && m_services.host->buildPrintMenu(k.printId, printMenu, this, printDatasets());
    print->setProperty("available", printing);
    connect(add(QStringLiteral("导出 &E"), "btnExportQuoItem", "document-export"), &QAction::triggered, this, [this] {
        if (m_services.noAuthority && m_services.noAuthority(m_controller->kind().exportCode, true))
            return;
        // Exports the item grid as shown, under the kind's item export file name, once the export
        // authority check has passed.
        forms::exportShown(m_services.messages, m_itemGrid, m_controller->items(), m_controller->kind().itemExportFile, this);
    });
    connect(add(QString::fromUtf8(kExportItemsCaption), "btnExportQuoItemTree", "x-office-spreadsheet"), &QAction::triggered,
        this, &DocumentEditor::exportItemWorkbook);
    connect(add(QString::fromUtf8(kImportItemsCaption), "btnImportQuoItem", "document-import"), &QAction::triggered, this,
        &DocumentEditor::importItemWorkbook);
    connect(add(QStringLiteral("刷新 &R"), "btnRefresh", "view-refresh"), &QAction::triggered, c, &DocumentController::refresh);
    connect(add(QStringLiteral("关闭 &C"), "btnClose", "window-close"), &QAction::triggered, this, [this] {
        if (m_services.host)
            m_services.host->closePage(this);
    });
    return bar;
}

QWidget* DocumentEditor::buildHeader()
{
    const DocumentKind& k = m_controller->kind();
    m_headerEditors = new forms::FormEditors(m_services.db, QStringLiteral("TQuo"), this);
    // The partner restriction holds two flags from checks on two partner codes, made with a second
    // argument of false, plus the current operator's name. Without an authority function, no
    // restriction is set.
    if (m_services.noAuthority)
        m_headerEditors->setPartnerRestriction({!m_services.noAuthority(QStringLiteral("S03B02B08"), false),
            !m_services.noAuthority(QStringLiteral("S03B03B08"), false), m_services.session.CurOperatorName});
    // Captions the firm gave the delivery, payment and custom fields (grid 12).
    auto caption = [this, &k](const char* column, const QString& fallback) -> QString {
        // Both caption lambdas ask a grid for a caption the firm gave the column. They fall back
        // to the default when that caption is empty or the read fails, then add a full-width
        // colon. For example, with no caption for QuoText03 the label becomes 文本03：.
        QString c;
        try {
            c = grid::GetGridCaption(m_services.db, k.captionGridId, QLatin1String(column));
        } catch (const db::DbError&) {
        }
        return (c.isEmpty() ? fallback : c) + u'：';
    };
    auto deliveryCaption = [this, &k](const char* column, const QString& fallback) -> QString {
        QString c;
        try {
            c = grid::GetGridCaption(m_services.db, k.deliveryCaptionGridId, QLatin1String(column));
        } catch (const db::DbError&) {
        }
        return (c.isEmpty() ? fallback : c) + u'：';
    };

    auto* pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("rzpgcntrlQuote"));

    // 基本信息
    auto* basic = new QWidget(pages);
    basic->setObjectName(QStringLiteral("tsBaseInfo"));
    auto* basicGrid = new QGridLayout(basic);
    // The client name uses the Partners list kind instead of a named list like the other combos.
    EditorSpec partner{QStringLiteral("ClientName"), QStringLiteral("对方单位："), EditorSpec::Combo, EditorSpec::Partners};
    const QList<EditorSpec> basicSpecs = {text("QuoACode", QStringLiteral("系统编号：")),
        date("QuoDate", QStringLiteral("制单日期：")), text("QuoMaker", QStringLiteral("制单员：")),
        text("Auditer", QStringLiteral("审核员：")), date("AuditDate", QStringLiteral("审核日期：")),
        text("QuoSCode", QStringLiteral("原始编号：")), combo("QuoType", k.typeCaption, k.typeList),
        combo("QuoOperation", QStringLiteral("业务员："), QStringLiteral("雇员资料")),
        combo("Quoter", k.quoterCaption, QStringLiteral("雇员资料")),
        combo("QuoEstate", QStringLiteral("业务状态："), k.stateList), partner, text("QuoTitle", k.titleCaption),
        date("QuoBDate", QStringLiteral("开始日期：")), date("QuoEDate", QStringLiteral("截止日期：")),
        date("QuoVDate", QStringLiteral("有效日期：")), text("QuoUpDateMen", QStringLiteral("修改人：")),
        date("QuoUpDateDate", QStringLiteral("修改日期：")), number("QuoMoney", QStringLiteral("总金额：")),
        number("QuoBalance", QStringLiteral("总余额："), ",0;(,0)"),
        number("QuoTaxRate", QStringLiteral("业务税率："), ",0;(,0)"),
        number("QuoDiscount", QStringLiteral("业务折扣："), ",0;(,0)"), text("QuoOwner", QStringLiteral("阅览者：")),
        text("QuoEditer", QStringLiteral("编辑者：")), combo("QuoCoin", QStringLiteral("交易货币："), QStringLiteral("交易货币")),
        combo("QuoCoinSign", QStringLiteral("货币符号："), QStringLiteral("货币符号")),
        combo("QuoDeliverMode", deliveryCaption("QuoDeliverMode", QStringLiteral("交货方式")), QStringLiteral("交货方式")),
        combo("QuoDeliverPlace", deliveryCaption("QuoDeliverPlace", QStringLiteral("交货地点")), QStringLiteral("交货地点")),
        combo("QuoPayMode", deliveryCaption("QuoPayMode", QStringLiteral("付款方式")), QStringLiteral("付款方式")),
        combo("QuoPayPlace", deliveryCaption("QuoPayPlace", QStringLiteral("付款地点")), QStringLiteral("付款地点"))};
    // This is a working copy, so contracts can append their contact fields after the shared list.
    QList<EditorSpec> specs = basicSpecs;
    // Contracts name the partner's contact and his phones, stored with the header, and show the
    // partner's fax from the partner (read-only).
    if (k.hasContacts)
        specs << text("QuoClientContact", QStringLiteral("对方联系人："))
              << text("QuoClientContactMP", QStringLiteral("联系电话：")) << text("QuoClientTel", QStringLiteral("企业电话："))
              << text("ClientFax", QStringLiteral("企业传真："));
    // Four caption-editor pairs per row fill columns 0 to 7, which leaves column 8 for the brief
    // note.
    layOut(basicGrid, m_headerEditors, specs, basic, 4);
    // the partner's chooser beside its name
    if (auto* name = m_headerEditors->editor(QStringLiteral("ClientName"))) {
        // The chooser button is placed beside the name by moving the name editor into a holder
        // widget, which then takes the editor's former grid cell.
        auto* choose = new QToolButton(basic);
        choose->setObjectName(QStringLiteral("btnChooseClient"));
        choose->setText(QStringLiteral("…"));
        auto* chooser = new masters::PartnerChooser(m_services, this);
        connect(choose, &QToolButton::clicked, chooser, [chooser, name] { chooser->dropDown(name); });
        // A chosen partner is written both to the editor shown and to the controller, the same
        // pair of writes the attachment buttons make.
        connect(chooser, &masters::PartnerChooser::chosen, this, [this](const QString& chosen) {
            m_headerEditors->setValue(QStringLiteral("ClientName"), chosen);
            m_controller->setValue(QStringLiteral("ClientName"), chosen);
        });
        // The editor's row and column are read before it is removed, because removeWidget drops
        // its grid position.
        const int index = basicGrid->indexOf(name);
        int row = 0, column = 0, rowSpan = 0, columnSpan = 0;
        basicGrid->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
        auto* holder = new QWidget(basic);
        auto* h = new QHBoxLayout(holder);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        basicGrid->removeWidget(name);
        h->addWidget(name, 1);
        h->addWidget(choose);
        basicGrid->addWidget(holder, row, column);
        m_attachmentButtons << choose; // shown in edit only
    }
    QWidget* brief = m_headerEditors->create({QStringLiteral("QuoBriefNote"), QString(), EditorSpec::Memo}, basic);
    brief->setMinimumHeight(0);
    brief->setMaximumHeight(QWIDGETSIZE_MAX);
    // The brief note sits in column 8 and spans every row the editors used, taking the sheet's
    // spare width.
    basicGrid->addWidget(brief, 0, 8, basicGrid->rowCount(), 1);
    basicGrid->setColumnStretch(8, 1);
    // The base sheet is the first tab. Each extra sheet named by the kind follows it only when a
    // factory is set and returns a widget for that name.
    pages->addTab(scrolled(basic, pages), QStringLiteral("基本信息"));
    // sheets another module hosts here (a contract's payments and warnings)
    for (const QString& sheet : k.extraSheets)
        if (QWidget* w = m_sheetFactory ? m_sheetFactory(sheet, *this, pages) : nullptr)
            pages->addTab(w, sheet);

    auto* memo = new QWidget(pages);
    fullMemo(m_headerEditors, "QuoMemo", memo);
    pages->addTab(memo, QStringLiteral("备注"));

    auto* custom = new QWidget(pages);
    auto* customGrid = new QGridLayout(custom);
    QList<EditorSpec> customSpecs;
    for (int i = 1; i <= 12; ++i) {
        // Column names are zero-padded: i = 3 gives QuoText03, and the fallback caption uses the
        // same padding.
        const QByteArray column = QStringLiteral("QuoText%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        customSpecs << EditorSpec{QString::fromLatin1(column),
            caption(column.constData(), QStringLiteral("文本%1").arg(i, 2, 10, QLatin1Char('0'))), EditorSpec::Text};
    }
    for (int i = 1; i <= 6; ++i) {
        const QByteArray column = QStringLiteral("QuoNumber%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1();
        EditorSpec s{QString::fromLatin1(column),
            caption(column.constData(), QStringLiteral("数量%1").arg(i, 2, 10, QLatin1Char('0'))), EditorSpec::Number};
        s.format = QStringLiteral("0.##");
        customSpecs << s;
    }
    layOut(customGrid, m_headerEditors, customSpecs, custom, 4);
    // A stretch row under the last editors keeps them at the top of a tall page.
    customGrid->setRowStretch(customGrid->rowCount(), 1);
    pages->addTab(scrolled(custom, pages), QStringLiteral("自定义字段"));

    auto* files = new QWidget(pages);
    auto* filesLayout = new QVBoxLayout(files);
    filesLayout->addWidget(attachmentRow(QStringLiteral("QuoFileName01"), QStringLiteral("数据附件1："), files));
    filesLayout->addWidget(attachmentRow(QStringLiteral("QuoFileName02"), QStringLiteral("数据附件2："), files));
    filesLayout->addStretch(1);
    pages->addTab(files, QStringLiteral("附件"));

    // Three terms pages, QuoParagraph01 to QuoParagraph03, each captioned with the kind's
    // paragraph caption followed by its number.
    for (int i = 1; i <= 3; ++i) {
        auto* terms = new QWidget(pages);
        fullMemo(m_headerEditors, QStringLiteral("QuoParagraph%1").arg(i, 2, 10, QLatin1Char('0')).toLatin1().constData(), terms);
        pages->addTab(terms, k.paragraphCaption + QString::number(i));
    }

    auto* instalments = new QWidget(pages);
    auto* instalmentGrid = new QGridLayout(instalments);
    QList<EditorSpec> instalmentSpecs
        = {number("QuoPrepayMents", QStringLiteral("预付款项：")), number("QuoPrepayMentsPC", QStringLiteral("预付比例："))};
    // Four instalments, each an amount and a ratio, laid out two pairs per row. With the two
    // prepayment fields this makes five rows.
    for (int i = 1; i <= 4; ++i) {
        instalmentSpecs << EditorSpec{QStringLiteral("InstallMent%1").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("分期金额%1：").arg(i), EditorSpec::Number, EditorSpec::NoList, {}, false, QStringLiteral("0.##")};
        instalmentSpecs << EditorSpec{QStringLiteral("InstallMenttPC%1").arg(i, 2, 10, QLatin1Char('0')),
            QStringLiteral("分期比例%1：").arg(i), EditorSpec::Number, EditorSpec::NoList, {}, false, QStringLiteral("0.##")};
    }
    layOut(instalmentGrid, m_headerEditors, instalmentSpecs, instalments, 2);
    instalmentGrid->setRowStretch(instalmentGrid->rowCount(), 1);
    pages->addTab(scrolled(instalments, pages), QStringLiteral("结算分期"));
    // The fit is registered after the last tab is added, so its first run already covers every
    // page.
    sizeToShownPage(pages);
    return pages;
}

QWidget* DocumentEditor::attachmentRow(const QString& column, const QString& caption, QWidget* parent)
{
    // Builds one attachment line: the path editor and three buttons. The choose and clear buttons
    // join m_attachmentButtons, so updateState enables them only while editing.
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addWidget(new QLabel(caption, row));
    QWidget* path = m_headerEditors->create({column, caption, EditorSpec::Text}, row);
    h->addWidget(path, 1);
    auto* choose = new QToolButton(row);
    choose->setObjectName(QStringLiteral("btnChoose") + column);
    choose->setText(QStringLiteral("…"));
    auto* open = new QPushButton(QStringLiteral("打开"), row);
    open->setObjectName(QStringLiteral("btnOpen") + column);
    auto* clear = new QPushButton(QStringLiteral("删除"), row);
    clear->setObjectName(QStringLiteral("btnClear") + column);
    h->addWidget(choose);
    h->addWidget(open);
    h->addWidget(clear);
    // The ellipsis stores a path, "打开" shows the file through the desktop (documents only),
    // "删除" clears the path and leaves the file alone.
    connect(choose, &QToolButton::clicked, this, [this, column] {
        // A cancelled file dialog returns an empty path and changes nothing.
        const QString file = m_services.messages.chooseOpenFile(QStringLiteral("选择附件"), {}, QStringLiteral("所有文件 (*)"));
        if (file.isEmpty())
            return;
        m_headerEditors->setValue(column, file);
        m_controller->setValue(column, file);
    });
    connect(open, &QPushButton::clicked, this, [this, column] { openAttachment(column); });
    connect(clear, &QPushButton::clicked, this, [this, column] {
        m_headerEditors->setValue(column, QString());
        m_controller->setValue(column, QString());
    });
    m_attachmentButtons << choose << clear;
    return row;
}

void DocumentEditor::openAttachment(const QString& column)
{
    // The path comes from the controller's value, not from the editor, and is trimmed; a blank
    // path is ignored.
    const QString path = m_controller->value(column).toString().trimmed();
    if (path.isEmpty())
        return;
    const QFileInfo file(path);
    if (!file.exists()) {
        m_services.messages.information(QStringLiteral("附件“%1”不存在。").arg(path));
        return;
    }
    // A program is refused with a message instead of being handed to the desktop.
    if (!isOpenableDocument(file)) {
        m_services.messages.information(QStringLiteral("附件“%1”是一个程序，出于安全考虑不能从这里打开。").arg(path));
        return;
    }
    // The absolute path is opened as a local-file URL by the desktop's default handler.
    QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

QWidget* DocumentEditor::buildLines()
{
    const DocumentKind& k = m_controller->kind();
    DocumentController* c = m_controller.get();
    auto* lines = new QSplitter(Qt::Vertical, this);

    m_itemPages = new QTabWidget(lines);
    m_itemPages->setObjectName(QStringLiteral("pcTQuoItem"));
    m_itemGrid = new grid::DataGrid(m_itemPages);
    m_itemGrid->setObjectName(QStringLiteral("dbgrdhTQuoItem"));
    m_itemGrid->setRecordSet(&c->items());
    forms::applyGrid(m_itemGrid, m_services, k.itemGridId);
    // The event filter on the item view gives the Down key its append-row behaviour (see
    // eventFilter).
    m_itemGrid->view()->installEventFilter(this);
    m_itemGrid->view()->setToolTip(QStringLiteral("当前单据暂无明细项目，编辑状态下，按“↓”可新建明细项目。"));
    m_itemPages->addTab(m_itemGrid, QStringLiteral("项目清单"));

    // With item detail, the second item page is a tab widget of its own: the detail editors first,
    // then the build-up and the pictures when the kind has them.
    if (k.hasItemDetail) {
        auto* detail = new QTabWidget(m_itemPages);
        detail->setObjectName(QStringLiteral("tsTQuoItemsCS"));
        auto* page = new QWidget(detail);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(2, 2, 2, 2);
        QToolBar* itemBar = forms::makeFormToolbar(page, QStringLiteral("rztlbrQuoItem"));
        auto add = [&](const QString& caption, const char* name, const char* icon) {
            return forms::toolAction(itemBar, m_actions, caption, name, icon);
        };
        connect(add(QStringLiteral("增项 &U"), "btnNewItem", "list-add"), &QAction::triggered, this, [this] {
            const int row = m_controller->addRow();
            if (row >= 0)
                m_itemGrid->setCurrent(row);
        });
        connect(
            add(QStringLiteral("删项 &I"), "btnDelItem", "list-remove"), &QAction::triggered, c, &DocumentController::deleteRow);
        connect(
            add(QStringLiteral("首项 &F"), "btnFirstItem", "go-first"), &QAction::triggered, c, &DocumentController::firstItem);
        connect(add(QStringLiteral("前项 &P"), "btnPriorItem", "go-previous"), &QAction::triggered, c,
            &DocumentController::priorItem);
        connect(add(QStringLiteral("后项 &N"), "btnNextItem", "go-next"), &QAction::triggered, c, &DocumentController::nextItem);
        connect(add(QStringLiteral("末项 &L"), "btnLastItem", "go-last"), &QAction::triggered, c, &DocumentController::lastItem);
        pageLayout->addWidget(itemBar);
        // The item editors cover the TQuos columns. Their edited signal is the one the constructor
        // connects to write into the current item row.
        m_itemEditors = new forms::FormEditors(m_services.db, QStringLiteral("TQuos"), this);
        auto* grid = new QGridLayout;
        const QList<EditorSpec> specs = {text("BillGoodsCode", QStringLiteral("项目编号：")),
            text("GoodsName", QStringLiteral("项目名称：")), text("GoodsSpec", QStringLiteral("项目规格：")),
            text("GoodsModel", QStringLiteral("项目型号：")), text("GoodsUnits", QStringLiteral("项目单位：")),
            text("QuosGoodsName", QStringLiteral("项目别名：")), text("ProjPicNo", QStringLiteral("项目图号：")),
            text("ProjPinNo", QStringLiteral("项目屏号：")),
            combo("ProjMaker", QStringLiteral("编  制  人："), QStringLiteral("雇员资料")),
            date("ProjMakerDate", QStringLiteral("编制日期：")),
            combo("ProjAuditer", QStringLiteral("复  核  人："), QStringLiteral("雇员资料")),
            date("ProjAuditerDate", QStringLiteral("复核日期：")), number("QuosNumber", QStringLiteral("项目数量：")),
            number("QuosPrice", QStringLiteral("项目单价："), "0.00"), number("QuosTax", QStringLiteral("项目税金："), "0.00"),
            number("QuosExchange", QStringLiteral("项目汇率："), "0.000"),
            number("QuosDiscount", QStringLiteral("项目折扣："), "0.000"),
            number("QuosMoney", QStringLiteral("项目金额："), "0.00"), number("QuosCost", QStringLiteral("项目成本："), "0.00"),
            number("QuosGain", QStringLiteral("项目利润："), "0.00"), text("QuosFileName01", QStringLiteral("项目附件1：")),
            text("QuosFileName02", QStringLiteral("项目附件2："))};
        layOut(grid, m_itemEditors, specs, page, 4);
        QWidget* itemMemo = m_itemEditors->create({QStringLiteral("QuosMemo"), QString(), EditorSpec::Memo}, page);
        // The memo takes a new row below the editors: its label in column 0 and the memo spanning
        // columns 1 to 7.
        grid->addWidget(new QLabel(QStringLiteral("项目备注："), page), grid->rowCount(), 0);
        grid->addWidget(itemMemo, grid->rowCount() - 1, 1, 1, 7);
        pageLayout->addLayout(grid);
        pageLayout->addStretch(1);
        detail->addTab(page, QStringLiteral("项目细节"));

        m_buildUpPage = new QWidget(detail);
        m_buildUpPage->setObjectName(QStringLiteral("tsPlusChargePage"));
        auto* buildUpLayout = new QVBoxLayout(m_buildUpPage);
        buildUpLayout->setContentsMargins(0, 0, 0, 0);
        if (k.hasBuildUp) {
            m_buildUp = new buildup::BuildUpSheetWidget(
                m_services.db, m_services.session, m_services.messages, m_services.noAuthority, m_buildUpPage);
            buildUpLayout->addWidget(m_buildUp);
            detail->addTab(m_buildUpPage, QStringLiteral("附加费用"));
            // "汇算 &S" of the item detail: the item's price from its components, also worked
            // out after every save of the component list.
            connect(add(QStringLiteral("汇算 &S"), "btnCalcQuoItem", "accessories-calculator"), &QAction::triggered, this,
                [this] { m_buildUp->sheet().recalculateItemPrice(); });
            // With this handler, saving the component list also recalculates the item's price,
            // just as the button does.
            c->setComponentsSavedHandler([this] { m_buildUp->sheet().recalculateItemPrice(); });
            // A changed item price reloads the current item, so the grid and the editors show the
            // new price.
            connect(m_buildUp, &buildup::BuildUpSheetWidget::itemPriceChanged, c, &DocumentController::reloadCurrentItem);
            connect(&m_buildUp->sheet(), &buildup::BuildUpSheet::stateChanged, this, &DocumentEditor::updateState);
            connect(c, &DocumentController::itemChanged, this, &DocumentEditor::showBuildUp);
            connect(c, &DocumentController::currentChanged, this, &DocumentEditor::showBuildUp);
            // The build-up sheet follows the document's edit state on every state change.
            connect(
                c, &DocumentController::stateChanged, this, [this] { m_buildUp->setDocumentEditing(m_controller->isEditing()); });
        }

        if (k.hasPictures) {
            auto* pictures = new QWidget(detail);
            auto* h = new QHBoxLayout(pictures);
            // Two picture buttons. A click chooses a picture and the context menu clears it;
            // clearing redraws only when the controller accepted the change.
            for (int n = 1; n <= 2; ++n) {
                auto* picture = new QToolButton(pictures);
                picture->setObjectName(QStringLiteral("imgPicture%1").arg(n));
                picture->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
                picture->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
                picture->setIconSize(QSize(240, 180));
                picture->setText(QStringLiteral("数据库图片%1，单击添加，右键菜单进入清空").arg(n));
                picture->setContextMenuPolicy(Qt::CustomContextMenu);
                connect(picture, &QToolButton::clicked, this, [this, n] { choosePicture(n); });
                auto* menu = new QMenu(picture);
                connect(menu->addAction(QStringLiteral("清除图片%1").arg(n)), &QAction::triggered, this, [this, n] {
                    if (m_controller->setItemPicture(n, {}))
                        showPictures();
                });
                connect(picture, &QWidget::customContextMenuRequested, picture,
                    [picture, menu](const QPoint& at) { menu->popup(picture->mapToGlobal(at)); });
                h->addWidget(picture);
                m_pictures << picture;
            }
            detail->addTab(pictures, QStringLiteral("项目图片"));
        }
        sizeToShownPage(detail);
        m_itemPages->addTab(detail, QStringLiteral("项目参数"));
    } else if (!k.itemDetailSetting.isEmpty()) {
        // an empty page in its place
        auto* empty = new QWidget(m_itemPages);
        empty->setObjectName(QStringLiteral("tsTQuoItemsCS"));
        m_itemPages->addTab(empty, QStringLiteral("项目参数"));
    }
    // The second item page is shown or hidden according to the stored setting; if the setting
    // cannot be read, the page stays shown.
    if (m_itemPages->count() > 1) {
        bool shown = true;
        try {
            shown = config::GetConfigValue(m_services.db, k.itemDetailSetting);
        } catch (const db::DbError&) {
        }
        m_itemPages->setTabVisible(1, shown);
    }
    sizeToShownPage(m_itemPages);

    // the component pane
    m_componentPane = new QTabWidget(lines);
    auto* pane = static_cast<QTabWidget*>(m_componentPane);
    pane->setObjectName(QStringLiteral("pcTQuoItems"));
    auto* componentPage = new QWidget(pane);
    auto* componentLayout = new QVBoxLayout(componentPage);
    componentLayout->setContentsMargins(0, 0, 0, 0);
    QToolBar* componentBar = forms::makeFormToolbar(componentPage, QStringLiteral("rztlbrQuoItems"));
    // A second toolbar, captions beside small icons: the pane leaves the item pages their room.
    componentBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    componentBar->setIconSize(QSize(16, 16));
    auto add = [&](const QString& caption, const char* name, const char* icon) {
        return forms::toolAction(componentBar, m_actions, caption, name, icon);
    };
    connect(add(QStringLiteral("新建 &N"), "btnNewQuoItems", "document-new"), &QAction::triggered, this, [this] {
        // newComponent reports success, and only then is the component grid moved to the new
        // current component.
        if (m_controller->newComponent())
            m_componentGrid->setCurrent(m_controller->currentComponent());
    });
    connect(add(QStringLiteral("编辑 &E"), "btnEditQuoItems", "document-edit"), &QAction::triggered, c,
        &DocumentController::editComponents);
    connect(add(QStringLiteral("删除 &D"), "btnDelQuoItems", "edit-delete"), &QAction::triggered, c,
        &DocumentController::deleteComponent);
    connect(add(QStringLiteral("取消 &C"), "btnCancelQuoItems", "edit-undo"), &QAction::triggered, c,
        &DocumentController::cancelComponents);
    connect(add(QStringLiteral("保存 &S"), "btnSaveQuoItems", "document-save"), &QAction::triggered, this, [this] {
        // Any open cell edit is committed before the component list is saved.
        m_componentGrid->commitEdit();
        m_controller->saveComponents();
    });
    connect(add(QStringLiteral("上移 &U"), "btnUpQuoItems", "go-up"), &QAction::triggered, this,
        [this] { m_controller->moveComponent(-1); });
    connect(add(QStringLiteral("下移 &D"), "btnDownQuoItems", "go-down"), &QAction::triggered, this,
        [this] { m_controller->moveComponent(1); });
    QAction* print = add(QStringLiteral("打印 &P"), "btnPrintQuosItems", "document-print");
    auto* printMenu = new QMenu(this);
    printMenu->setObjectName(QStringLiteral("pmTQuosItems"));
    print->setMenu(printMenu);
    if (auto* b = qobject_cast<QToolButton*>(componentBar->widgetForAction(print)))
        b->setPopupMode(QToolButton::InstantPopup);
    // Same availability rule as the toolbar's print, using the component print ID and the same
    // datasets.
    const bool printing
        = m_services.host && m_services.host->buildPrintMenu(k.componentPrintId, printMenu, this, printDatasets());
    print->setProperty("available", printing);
    connect(add(QStringLiteral("导出 &E"), "btnExportQuoItems", "document-export"), &QAction::triggered, this, [this] {
        forms::exportShown(
            m_services.messages, m_componentGrid, m_controller->components(), m_controller->kind().componentExportFile, this);
    });
    componentLayout->addWidget(componentBar);
    m_componentGrid = new grid::DataGrid(componentPage);
    m_componentGrid->setObjectName(QStringLiteral("dbgrdhTQuoItems"));
    m_componentGrid->setRecordSet(&c->components());
    forms::applyGrid(m_componentGrid, m_services, k.componentGridId);
    m_componentGrid->view()->setToolTip(QStringLiteral("当前明细项目中，暂无项目构件"));
    // its heads and a row at least: on a short screen the pane gives the rest to the item pages
    QTableView* componentView = m_componentGrid->view();
    componentView->setMinimumHeight(componentView->horizontalHeader()->sizeHint().height()
        + componentView->verticalHeader()->defaultSectionSize() + 2 * componentView->frameWidth());
    componentLayout->addWidget(m_componentGrid, 1);
    pane->addTab(componentPage, QStringLiteral("项目构件"));
    // The pane is shown only when the kind has components and the stored setting agrees. If the
    // setting cannot be read, the kind's flag alone decides.
    bool shown = k.hasComponents;
    try {
        shown = shown && config::GetConfigValue(m_services.db, k.componentSetting);
    } catch (const db::DbError&) {
    }
    m_componentPane->setVisible(shown);
    // The item pages take two thirds of any extra height and the component pane one third.
    lines->setStretchFactor(0, 2);
    lines->setStretchFactor(1, 1);
    return lines;
}

QWidget* DocumentEditor::buildGroups()
{
    const DocumentKind& k = m_controller->kind();
    auto* groups = new QToolBox(this);
    groups->setObjectName(QStringLiteral("rzgrpbr1"));
    groups->setMaximumWidth(170);
    // These captions come only from the delivery caption grid, with the defaults as fallback, so
    // they match the header's delivery editors.
    auto captionOf = [this, &k](const char* column, const QString& fallback) {
        QString c;
        try {
            c = grid::GetGridCaption(m_services.db, k.deliveryCaptionGridId, QLatin1String(column));
        } catch (const db::DbError&) {
        }
        return c.isEmpty() ? fallback : c;
    };
    struct Item {
        QString caption, code, otherType, title;
    };
    // Every dictionary title reads managementTitle + " - [" + caption + "]".
    const QString t = k.managementTitle + QStringLiteral(" - [");
    const QString deliverMode = captionOf("QuoDeliverMode", QStringLiteral("交货方式"));
    const QString deliverPlace = captionOf("QuoDeliverPlace", QStringLiteral("交货地点"));
    const QString payMode = captionOf("QuoPayMode", QStringLiteral("付款方式"));
    const QString payPlace = captionOf("QuoPayPlace", QStringLiteral("付款地点"));
    const QString b = k.baseDataCodePrefix;
    // An Item with an empty caption becomes a separator. The type entry drops the last character
    // of the type caption, so an editor caption ending in a colon is listed without it. The codes
    // are the base prefix plus 01 to 08, in list order.
    QList<Item> base = {{k.typeCaption.chopped(1), b + QStringLiteral("01"), k.typeList, t + k.typeCaption.chopped(1) + u']'},
        {QStringLiteral("业务状态"), b + QStringLiteral("02"), k.stateList, t + QStringLiteral("业务状态]")}, {},
        {deliverMode, b + QStringLiteral("03"), QStringLiteral("交货方式"), t + deliverMode + u']'},
        {deliverPlace, b + QStringLiteral("04"), QStringLiteral("交货地点"), t + deliverPlace + u']'}, {},
        {payMode, b + QStringLiteral("05"), QStringLiteral("付款方式"), t + payMode + u']'},
        {payPlace, b + QStringLiteral("06"), QStringLiteral("付款地点"), t + payPlace + u']'}, {},
        {QStringLiteral("交易货币"), b + QStringLiteral("07"), QStringLiteral("交易货币"), t + QStringLiteral("交易货币]")},
        {QStringLiteral("货币符号"), b + QStringLiteral("08"), QStringLiteral("货币符号"), t + QStringLiteral("货币符号]")}, {}};
    // Entries specific to the kind follow the shared ones and are closed by one more separator
    // only when there are any. The employee entry always comes last.
    for (const DocumentKind::BaseDataEntry& e : k.extraBaseData)
        base.append({e.caption, e.code, e.otherType, t + e.caption + u']'});
    if (!k.extraBaseData.isEmpty())
        base.append(Item{});
    base.append({QStringLiteral("雇员资料"), QStringLiteral("S02M05A02"), QStringLiteral("雇员资料"), k.employeeTitle});
    auto* baseList = new QListWidget(groups);
    baseList->setObjectName(QStringLiteral("rzgrp1"));
    for (const Item& item : base) {
        // Separators are empty, disabled rows 6 pixels tall, which cannot be activated.
        if (item.caption.isEmpty()) {
            auto* separator = new QListWidgetItem(baseList);
            separator->setFlags(Qt::NoItemFlags);
            separator->setSizeHint(QSize(10, 6));
            continue;
        }
        auto* entry = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("view-list-details")), item.caption, baseList);
        // Each entry carries its authority code, list type and window title in three user roles,
        // which the activation handler reads back.
        entry->setData(Qt::UserRole, item.code);
        entry->setData(Qt::UserRole + 1, item.otherType);
        entry->setData(Qt::UserRole + 2, item.title);
        // Entries are disabled when there is no host or the host has no list dictionary to show.
        if (!m_services.host || !m_services.host->hasOtherDict())
            entry->setFlags(entry->flags() & ~Qt::ItemIsEnabled);
    }
    groups->addItem(baseList, QStringLiteral("基础资料"));
    connect(baseList, &QListWidget::itemActivated, this, [this](QListWidgetItem* entry) {
        // Activation runs the authority check on the entry's code first and opens the host's list
        // dictionary only when it passes.
        if (m_services.noAuthority && m_services.noAuthority(entry->data(Qt::UserRole).toString(), true))
            return;
        if (m_services.host)
            m_services.host->showOtherDict(entry->data(Qt::UserRole + 1).toString(), entry->data(Qt::UserRole + 2).toString());
    });
    // Where the style activates items only on double click, a single click is also forwarded to
    // itemActivated, so either gesture opens the entry.
    if (!baseList->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, baseList))
        connect(baseList, &QListWidget::itemClicked, baseList, &QListWidget::itemActivated);

    // Without build-up, the side bar holds only the base-data group.
    if (!k.hasBuildUp) {
        groups->setCurrentIndex(0);
        return groups; // the housing catalogue and the rates belong to the cost build-up
    }
    auto* itemList = new QListWidget(groups);
    itemList->setObjectName(QStringLiteral("rzgrp2"));
    auto* housingTypes
        = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("view-list-tree")), QStringLiteral("壳体类别"), itemList);
    if (!m_services.host || !m_services.host->hasTypeDict())
        housingTypes->setFlags(housingTypes->flags() & ~Qt::ItemIsEnabled);
    // The housing catalogue and the rate sets, both managed in their modal windows.
    auto* housings
        = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("view-list-details")), QStringLiteral("壳体资料"), itemList);
    auto* rates
        = new QListWidgetItem(QIcon::fromTheme(QStringLiteral("view-list-details")), QStringLiteral("附加费率"), itemList);
    connect(itemList, &QListWidget::itemActivated, this, [this, housingTypes, housings, rates](QListWidgetItem* entry) {
        // refused is true only when an authority function exists and denies the code; with no
        // function, everything opens.
        auto refused
            = [this](const char* code) { return m_services.noAuthority && m_services.noAuthority(QLatin1String(code), true); };
        if (entry == housingTypes) {
            if (!refused("Y01Y01A3B01") && m_services.host)
                m_services.host->showTypeDict(QStringLiteral("壳体"));
        } else if (entry == housings) {
            if (refused("Y01Y01A3B02"))
                return;
            buildup::HousingDialog dialog(m_services.db, m_services.messages, m_services.noAuthority, false, this);
            dialog.exec();
        } else if (entry == rates) {
            if (refused("Y01Y01A3B03"))
                return;
            buildup::RateDialog dialog(m_services.db, m_services.messages, m_services.noAuthority, false, this);
            dialog.rateSets().setSession(&m_services.session); // formula changes are logged under the operator
            dialog.exec();
        }
    });
    if (!itemList->style()->styleHint(QStyle::SH_ItemView_ActivateItemOnSingleClick, nullptr, itemList))
        connect(itemList, &QListWidget::itemClicked, itemList, &QListWidget::itemActivated);
    groups->addItem(itemList, QStringLiteral("项目资料"));
    groups->setCurrentIndex(0);
    return groups;
}

// --- showing ----------------------------------------------------------------------------------

void DocumentEditor::showHeader()
{
    // Every header editor is refreshed from the controller, then the count, the item and the
    // action states. A single currentChanged therefore brings the whole page up to date.
    for (const QString& column : m_headerEditors->columns())
        m_headerEditors->setValue(column, m_controller->value(column));
    m_recNo->setText(QStringLiteral("记录总数：") + QString::number(m_controller->foundCount()));
    showItem();
    updateState();
}

void DocumentEditor::showItem()
{
    if (m_itemEditors)
        for (const QString& column : m_itemEditors->columns())
            m_itemEditors->setValue(column, m_controller->itemValue(column));
    // The grids move only when the controller's row exists and differs from theirs. m_syncing
    // stops the resulting currentRowChanged from calling back into the controller.
    m_syncing = true;
    if (m_controller->currentItem() >= 0 && m_itemGrid->currentRow() != m_controller->currentItem())
        m_itemGrid->setCurrent(m_controller->currentItem());
    if (m_controller->currentComponent() >= 0 && m_componentGrid->currentRow() != m_controller->currentComponent())
        m_componentGrid->setCurrent(m_controller->currentComponent());
    m_syncing = false;
    showPictures();
}

void DocumentEditor::showPictures()
{
    // Picture n, counted from 1, maps to button n - 1. Empty data, or data that does not decode,
    // leaves a blank icon.
    for (int n = 1; n <= m_pictures.size(); ++n) {
        QPixmap pixmap;
        const QByteArray bytes = m_controller->itemPicture(n);
        if (!bytes.isEmpty())
            pixmap = QPixmap::fromImage(pictures::fromData(bytes));
        QToolButton* picture = m_pictures[n - 1];
        picture->setIcon(pixmap.isNull() ? QIcon() : QIcon(pixmap));
    }
}

void DocumentEditor::choosePicture(int number)
{
    // Pictures belong to a stored item. Without the item's id the user is told and no file is
    // chosen.
    if (!m_controller->currentItemId().isValid()) {
        m_services.messages.information(QString::fromUtf8(DocumentController::kPictureItemNotSaved));
        return;
    }
    const QString path = m_services.messages.chooseOpenFile(
        QStringLiteral("选择项目图片"), {}, QStringLiteral("图片文件 (*.png *.jpg *.jpeg *.bmp *.gif)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    // peek checks at most the first 64 MiB without moving the read position, so readAll below
    // still reads the whole file from its start. A file that cannot be opened or does not decode
    // is refused.
    if (!file.open(QIODevice::ReadOnly) || pictures::fromData(file.peek(64 * 1024 * 1024)).isNull()) {
        m_services.messages.error(QStringLiteral("“%1”不是可以显示的图片。").arg(path));
        return;
    }
    // The pictures are redrawn only when the controller accepted the new one.
    if (m_controller->setItemPicture(number, file.readAll()))
        showPictures();
}

void DocumentEditor::exportItemWorkbook()
{
    const DocumentKind& k = m_controller->kind();
    // Export needs the export authority and a stored current document that has a code. A new
    // record, or no record at all, gets the nothing-to-export message.
    if (m_services.noAuthority && m_services.noAuthority(k.exportCode, true))
        return;
    const QString number = m_controller->code();
    if (m_controller->current() < 0 || number.isEmpty() || m_controller->isNewRecord()) {
        m_services.messages.information(QString::fromUtf8(exchange::kNothingToExport));
        return;
    }
    // The default file is the item export name, a dash and the document code with .xlsx, in the
    // current directory; for code 1001 it is <name>-1001.xlsx.
    const QString chosen = m_services.messages.chooseSaveFile(QString::fromUtf8(exchange::kExportDialogTitle),
        QDir::current().filePath(k.itemExportFile + u'-' + number + QStringLiteral(".xlsx")),
        QStringLiteral("Microsoft Excel Workbook (*.xlsx)"));
    if (chosen.isEmpty())
        return;
    const QString path = exchange::withExportExtension(chosen, exchange::ExportFormat::Excel);
    try {
        // The success message appears only when the export returns true; either kind of error is
        // shown instead.
        if (quotes::exportItemWorkbook(
                m_services.db, number, k.itemGridId, path, forms::progressCallback(this, QStringLiteral("正在导出项目及构件"))))
            m_services.messages.information(QStringLiteral("已导出到“%1”。").arg(QDir::toNativeSeparators(path)));
    } catch (const exchange::ExchangeError& e) {
        m_services.messages.error(e.message());
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
}

void DocumentEditor::importItemWorkbook()
{
    // Import appends to the items being edited, so outside editing it does nothing.
    if (!m_controller->isEditing())
        return;
    m_itemGrid->commitEdit();
    const DocumentKind& k = m_controller->kind();
    std::unique_ptr<exchange::ImportMapping> mapping;
    try {
        mapping = exchange::ImportExcel(m_services.db, m_services.messages, k.itemGridId);
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
        return;
    }
    // A null mapping means the import was not started, and nothing happens.
    if (!mapping)
        return;
    // A workbook whose headers are not the ones mapped last time is mapped by its headers
    // (this editor's own export among them).
    bool storedMappingFits = false;
    // The stored mapping fits when at least one mapped field names a header present in this
    // workbook. Otherwise the fields are mapped by header name.
    for (const exchange::ImportField& f : mapping->fields())
        storedMappingFits = storedMappingFits || (!f.xlsField.isEmpty() && mapping->headers().contains(f.xlsField));
    if (!storedMappingFits)
        mapping->mapByHeaders();
    // A raw pointer is kept because the window takes ownership of the mapping. The sink runs only
    // inside window.exec(), while both the window and the mapping still exist.
    exchange::ImportMapping* map = mapping.get();
    windows::ImportWindow window(
        {m_services.db, m_services.session, m_services.messages, m_services.noAuthority}, std::move(mapping), this);
    window.setWindowTitle(QString::fromUtf8(kImportItemsCaption) + QStringLiteral(" - ") + window.windowTitle());
    // The sink returns whether any items were appended; every path that stops early returns false.
    window.setRowSink([this, map, &window](const QList<exchange::ImportedRow>& rows) {
        // Rows are read against the mapped headers and fields and the name of the selected sheet.
        ItemWorkbookImport import(m_services.db, map->headers(), map->fields());
        import.read(rows, map->sheetNames().value(map->sheet()));
        if (import.itemCount() == 0) {
            m_services.messages.information(QStringLiteral("工作表中没有可以导入的项目。"));
            return false;
        }
        // Unknown goods must be settled in the dialog, and cancelling it ends the import.
        if (!import.unknownGoods().isEmpty()) {
            UnknownGoodsDialog choose(import, m_services.messages, &window);
            if (choose.exec() != QDialog::Accepted)
                return false;
            bool creating = false;
            // Goods are created only when at least one is marked Create and the create authority
            // check passes.
            for (const UnknownGoods& u : import.unknownGoods())
                creating = creating || u.action == UnknownGoods::Action::Create;
            if (creating) {
                if (m_services.noAuthority && m_services.noAuthority(QStringLiteral("S03B01B02"), true))
                    return false;
                import.createGoods();
            }
        }
        // The items join the document being edited; the count shown is what appendItems returned.
        const int appended = m_controller->appendItems(import.items());
        m_services.messages.information(QStringLiteral("已导入 %1 个项目、%2 个构件。保存单据后写入数据库，取消则不保留。")
                                            .arg(appended)
                                            .arg(import.componentCount()));
        return appended > 0;
    });
    window.exec();
}

forms::ReportDatasets DocumentEditor::printDatasets()
{
    DocumentController* c = m_controller.get();
    const DocumentKind& k = c->kind();
    // The header dataset prints with the controller's current row, the items print whole, and the
    // controller prepares the components just before printing.
    forms::ReportDatasets sets{{k.headerDataset, &c->headers(), [c] { return c->current(); }}, {k.itemDataset, &c->items(), {}},
        {k.componentDataset, &c->documentComponents(), {}, [c] { c->prepareDocumentComponents(); }}};
    // The build-up record set is created on the first call and shared by both print menus. It is
    // refilled for the current document code each time it is printed, and a read error is shown.
    if (k.hasBuildUp) {
        // The build-up lines of the quote shown with how each amount came about, read when printed.
        if (!m_buildUpLines)
            m_buildUpLines = std::make_unique<db::RecordSet>(m_services.db);
        sets.append({QString::fromUtf8(reports::kBuildUpLinesDataset), m_buildUpLines.get(), {}, [this] {
                         try {
                             buildup::readBuildUpLines(m_services.db, *m_buildUpLines, m_controller->code());
                         } catch (const db::DbError& e) {
                             m_services.messages.error(e.message());
                         }
                     }});
    }
    return sets;
}

void DocumentEditor::showBuildUp()
{
    // Only with build-up: the sheet is pointed at the current document, the current item id and
    // the edit state.
    if (m_buildUp)
        m_buildUp->setItem(m_controller->code(), m_controller->currentItemId(), m_controller->isEditing());
}

void DocumentEditor::updateState()
{
    // Every action is enabled by its object name from one DocumentActions snapshot. Names this
    // kind never created, such as the item detail buttons when there is no item detail, are
    // skipped by the null check.
    const DocumentActions a = m_controller->actions();
    // Import shares the addRow flag, and the item workbook export is also switched off while
    // editing.
    const QList<QPair<const char*, bool>> states
        = {{"btnNew", a.newRecord}, {"btnEdit", a.edit}, {"btnCopy", a.copy}, {"btnDel", a.remove}, {"btnNewQuoItem", a.addRow},
            {"btnDelQuoItem", a.deleteRow}, {"btnUpQuoItem", a.moveUp}, {"btnDownQuoItem", a.moveDown}, {"btnSave", a.save},
            {"btnCancel", a.cancel}, {"btnFirst", a.first}, {"btnPrior", a.prior}, {"btnNext", a.next}, {"btnLast", a.last},
            {"btnAudit", a.audit}, {"btnFilter", a.locate}, {"btnExportQuoItem", a.exportItems},
            {"btnExportQuoItemTree", a.exportItems && !m_controller->isEditing()}, {"btnImportQuoItem", a.addRow},
            {"btnRefresh", a.refresh}, {"btnClose", a.close}, {"btnNewItem", a.addRow}, {"btnDelItem", a.deleteRow},
            {"btnFirstItem", a.itemNavigation}, {"btnPriorItem", a.itemNavigation}, {"btnNextItem", a.itemNavigation},
            {"btnLastItem", a.itemNavigation}, {"btnNewQuoItems", a.componentNew}, {"btnEditQuoItems", a.componentEdit},
            {"btnDelQuoItems", a.componentDelete}, {"btnCancelQuoItems", a.componentCancel}, {"btnSaveQuoItems", a.componentSave},
            {"btnUpQuoItems", a.componentUp}, {"btnDownQuoItems", a.componentDown}, {"btnExportQuoItems", a.componentExport}};
    for (const auto& [name, on] : states)
        if (QAction* action = m_actions.value(QLatin1String(name)))
            action->setEnabled(on);
    // "汇算 &S" of the item detail: in browse, for a stored item
    if (QAction* price = m_actions.value(QStringLiteral("btnCalcQuoItem")))
        price->setEnabled(a.itemNavigation && m_buildUp && m_buildUp->sheet().actions().itemPrice);
    // The print buttons need both the controller's flag and a built menu, as recorded in the
    // available property.
    for (const auto& [name, on] : {std::pair{"btnPrint", a.print}, std::pair{"btnPrintQuosItems", a.componentPrint}})
        if (QAction* action = m_actions.value(QLatin1String(name)))
            action->setEnabled(on && action->property("available").toBool());
    // buildToolbar always creates btnAudit, and its caption comes from the controller on every
    // update.
    m_actions.value(QStringLiteral("btnAudit"))->setText(a.auditCaption);
    // Whether each header column is read-only is decided per column by the controller.
    for (const QString& column : m_headerEditors->columns())
        m_headerEditors->setReadOnly(column, m_controller->isReadOnly(column));
    for (QWidget* b : std::as_const(m_attachmentButtons))
        b->setEnabled(m_controller->isEditing());
    if (m_itemEditors) {
        // The item detail editors are read-only outside editing, and the goods and attachment
        // columns are read-only always.
        static const QStringList goods = {QStringLiteral("BillGoodsCode"), QStringLiteral("GoodsName"),
            QStringLiteral("GoodsSpec"), QStringLiteral("GoodsModel"), QStringLiteral("GoodsUnits"),
            QStringLiteral("QuosFileName01"), QStringLiteral("QuosFileName02")};
        for (const QString& column : m_itemEditors->columns())
            m_itemEditors->setReadOnly(column, !m_controller->isEditing() || goods.contains(column));
    }
    // Item grid editing follows document editing and component grid editing follows component
    // editing. While components are being edited, the item grid is disabled, so the current item
    // cannot change under them.
    m_itemGrid->setEditing(m_controller->isEditing());
    m_componentGrid->setEditing(m_controller->isEditingComponents());
    if (m_itemPicker)
        m_itemPicker->setEnabled(m_controller->isEditing());
    if (m_componentPicker)
        m_componentPicker->setEnabled(m_controller->isEditingComponents());
    m_itemGrid->setEnabled(!m_controller->isEditingComponents());
}

bool DocumentEditor::eventFilter(QObject* watched, QEvent* event)
{
    // In edit, Down on the last item row appends a row.
    if (watched == m_itemGrid->view() && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Down with no modifier, while editing, on the last row or an empty list, appends a row.
        // For example, with 5 rows and row 4 current, it commits the edit, adds row 5 and moves
        // there. The key is consumed even when addRow refuses.
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier && m_controller->isEditing()
            && (m_controller->items().recordCount() == 0
                || m_itemGrid->currentRow() == m_controller->items().recordCount() - 1)) {
            m_itemGrid->commitEdit();
            const int row = m_controller->addRow();
            if (row >= 0)
                m_itemGrid->setCurrent(row);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace lumeno::quotes
