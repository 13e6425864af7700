/*
 * Builds the report designer's window: a vertical toolbox, a standard toolbar, the canvas framed
 * by two rulers and a property panel, all driving one DesignerDocument. buildActions creates every
 * named action and the align, size and band menus before the constructor arranges them on
 * toolbars, so that order is required. Menus and toolbars look actions up by object name through
 * action() and actions(). The document's change and selection signals re-run updateActions to
 * enable only what the selection and current band allow. File commands go through maybeSave, then
 * a file or an external store, and prepare() feeds the template and the bound data sources to a
 * ReportEngine.
 */
#include "reports/designer/ui/DesignerWidget.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "reports/designer/ui/DesignerCanvas.h"
#include "reports/designer/ui/ExpressionDialog.h"
#include "reports/designer/ui/PageSettingsDialog.h"
#include "reports/designer/ui/PropertyPanel.h"
#include "reports/engine/ReportDataSources.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportError.h"

#include <QAction>
#include <QActionGroup>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QInputDialog>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QUndoStack>
#include <QVBoxLayout>

namespace lumeno::reports {

namespace {

// File-dialog filter shared by openReport and saveAs; saveAs also appends the same .lrx suffix
// when the user types none.
const QString kFilter = QStringLiteral("报表文件 (*.lrx)");

// One toolbox entry. `name` becomes the action's object name, so it is the key that action() uses
// to find the action again.
struct ToolSpec {
    DesignerCanvas::Tool tool;
    const char* name;
    const char* text;
    const char* icon;
};

// Read in three places: buildActions makes the checkable tool actions from it, the constructor
// puts them on the toolbox in this order, and the toolChanged handler maps a canvas tool back to
// its action.
const ToolSpec kToolSpecs[] = {
    {DesignerCanvas::Tool::Select, "actToolSelect", "选择", "edit-select"},
    {DesignerCanvas::Tool::Text, "actToolText", "文本", "insert-text"},
    {DesignerCanvas::Tool::Line, "actToolLine", "直线", "draw-line"},
    {DesignerCanvas::Tool::Rect, "actToolRect", "矩形", "draw-rectangle"},
    {DesignerCanvas::Tool::Picture, "actToolPicture", "图片", "insert-image"},
    {DesignerCanvas::Tool::Barcode, "actToolBarcode", "条码", "view-barcode"},
};

// The band types offered under the add-band menu, listed in the order they appear there.
const BandType kBandTypes[] = {BandType::ReportTitle, BandType::PageHeader, BandType::MasterHeader, BandType::MasterData,
    BandType::MasterFooter, BandType::DetailHeader, BandType::DetailData, BandType::DetailFooter, BandType::GroupHeader,
    BandType::GroupFooter, BandType::Summary, BandType::PageFooter, BandType::Overlay};

} // namespace

// The canvas is built in the initializer list with the document, so it exists before buildActions
// connects the grid action to it.
DesignerWidget::DesignerWidget(Messages& messages, QWidget* parent)
    : QWidget(parent)
    , m_messages(messages)
    , m_canvas(new DesignerCanvas(m_doc, this))
    , m_topRuler(nullptr)
    , m_leftRuler(nullptr)
    , m_properties(nullptr)
{
    setObjectName(QStringLiteral("designer"));
    // Created before buildActions so the panel is in place before the splitter takes it.
    m_properties = new PropertyPanel(m_doc, m_catalog, m_messages, this);
    // Must run before the toolbars below, which read m_bandMenu, m_alignMenu, m_sizeMenu and the
    // named actions it creates.
    buildActions();

    auto* pageArea = new QWidget(this);
    // A 2x2 grid with the top-left cell left empty, so the top ruler sits over the canvas columns
    // and the left ruler beside its rows.
    auto* grid = new QGridLayout(pageArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    m_topRuler = new DesignerRuler(m_canvas, Qt::Horizontal, pageArea);
    m_leftRuler = new DesignerRuler(m_canvas, Qt::Vertical, pageArea);
    grid->addWidget(m_topRuler, 0, 1);
    grid->addWidget(m_leftRuler, 1, 0);
    grid->addWidget(m_canvas, 1, 1);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(pageArea);
    splitter->addWidget(m_properties);
    // Extra width goes 4:1 to the page area over the property panel; setSizes gives the starting
    // split.
    splitter->setStretchFactor(0, 4);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({900, 300});

    auto* toolbox = new QToolBar(QStringLiteral("工具箱"), this);
    toolbox->setObjectName(QStringLiteral("tbToolbox"));
    toolbox->setOrientation(Qt::Vertical);
    toolbox->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Adds the same actions buildActions put in the exclusive tool group, so checking one here
    // unchecks the others.
    for (const ToolSpec& t : kToolSpecs)
        toolbox->addAction(action(QLatin1String(t.name)));

    auto* main = new QToolBar(QStringLiteral("标准"), this);
    main->setObjectName(QStringLiteral("tbStandard"));
    main->setToolButtonStyle(Qt::ToolButtonIconOnly);
    main->addActions(actions({QStringLiteral("actNew"), QStringLiteral("actOpen"), QStringLiteral("actSave")}));
    main->addSeparator();
    main->addActions(actions({QStringLiteral("actUndo"), QStringLiteral("actRedo"), QStringLiteral("actCut"),
        QStringLiteral("actCopy"), QStringLiteral("actPaste"), QStringLiteral("actDelete")}));
    main->addSeparator();
    auto* bandButton = new QToolButton(main);
    bandButton->setObjectName(QStringLiteral("btnBands"));
    bandButton->setText(QStringLiteral("区域"));
    bandButton->setIcon(QIcon::fromTheme(QStringLiteral("view-split-top-bottom")));
    bandButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bandButton->setPopupMode(QToolButton::InstantPopup);
    // Instant popup opens the band menu on a plain click, because the button has no action of its
    // own.
    bandButton->setMenu(m_bandMenu);
    main->addWidget(bandButton);
    main->addActions(actions({QStringLiteral("actPageSettings"), QStringLiteral("actData")}));
    main->addSeparator();
    // The align and size commands are shown both as menus and as flat buttons; both share the same
    // QAction objects and enabled state.
    main->addActions(m_alignMenu->actions());
    main->addActions(m_sizeMenu->actions());
    main->addActions(actions({QStringLiteral("actFront"), QStringLiteral("actBack")}));
    main->addSeparator();
    main->addAction(action(QStringLiteral("actZoomOut")));
    m_zoomBox = new QComboBox(main);
    m_zoomBox->setObjectName(QStringLiteral("cbbZoom"));
    // Each entry stores its factor as item data, e.g. "150%" carries 1.5, which the activated
    // handler passes to setZoom.
    for (int z : {50, 75, 100, 150, 200, 300})
        m_zoomBox->addItem(QStringLiteral("%1%").arg(z), z / 100.0);
    // Index 2 is the 100% entry, matching the canvas's starting zoom of 1.0.
    m_zoomBox->setCurrentIndex(2);
    // activated fires only on user choice, so zoom changes made here do not loop back through this
    // handler.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int i) { m_canvas->setZoom(m_zoomBox->itemData(i).toDouble()); });
    connect(m_canvas, &DesignerCanvas::zoomChanged, this,
        [this](double z) { m_zoomBox->setEditText(QStringLiteral("%1%").arg(qRound(z * 100))); });
    main->addWidget(m_zoomBox);
    main->addAction(action(QStringLiteral("actZoomIn")));
    main->addSeparator();
    main->addAction(action(QStringLiteral("actPreview")));
    // Kept so the toolbars action can hide or show both bars together.
    m_toolBars = {main, toolbox};

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->addWidget(toolbox);
    body->addWidget(splitter, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(main);
    layout->addLayout(body, 1);

    connect(m_canvas, &DesignerCanvas::editRequested, this, &DesignerWidget::editObject);
    // Keeps the toolbox check mark in step when the canvas changes tool on its own initiative
    // rather than through the toolbox actions.
    connect(m_canvas, &DesignerCanvas::toolChanged, this, [this](DesignerCanvas::Tool tool) {
        for (const ToolSpec& t : kToolSpecs) {
            if (t.tool == tool)
                action(QLatin1String(t.name))->setChecked(true);
        }
    });
    connect(&m_doc, &DesignerDocument::changed, this, &DesignerWidget::updateActions);
    connect(&m_doc, &DesignerDocument::selectionChanged, this, &DesignerWidget::updateActions);
    connect(&m_doc, &DesignerDocument::modifiedChanged, this, &DesignerWidget::captionChanged);
    // Starts with an empty template, then sets the initial enabled states, since no change signal
    // has fired yet.
    m_doc.newReport();
    updateActions();
}

DesignerWidget::~DesignerWidget() = default;

// Every action is owned by and added to this widget, so its shortcut works.
// WidgetWithChildrenShortcut limits a shortcut to when focus is inside the designer, so two
// designers in one window do not both react.
QAction* DesignerWidget::makeAction(const QString& name, const QString& text, const QString& icon, const QKeySequence& shortcut)
{
    auto* a = new QAction(text, this);
    a->setObjectName(name);
    if (!icon.isEmpty())
        a->setIcon(QIcon::fromTheme(icon));
    if (!shortcut.isEmpty()) {
        a->setShortcut(shortcut);
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(a);
    m_actions.insert(name, a);
    return a;
}

// Returns null for a name never registered; updateActions dereferences the result directly, so the
// names it uses must be ones buildActions creates.
QAction* DesignerWidget::action(const QString& name) const
{
    return m_actions.value(name);
}

// Unknown names are skipped rather than added as null, so toolbars and menus receive only real
// actions.
QList<QAction*> DesignerWidget::actions(const QStringList& names) const
{
    QList<QAction*> out;
    for (const QString& n : names) {
        if (QAction* a = action(n))
            out << a;
    }
    return out;
}

void DesignerWidget::buildActions()
{
    // Each makeAction call both registers the action by name and hands it straight to connect; the
    // returned pointer is not kept elsewhere.
    connect(makeAction(QStringLiteral("actNew"), QStringLiteral("新建"), QStringLiteral("document-new"), QKeySequence::New),
        &QAction::triggered, this, &DesignerWidget::newReport);
    connect(makeAction(QStringLiteral("actOpen"), QStringLiteral("打开..."), QStringLiteral("document-open"), QKeySequence::Open),
        &QAction::triggered, this, qOverload<>(&DesignerWidget::openReport));
    connect(makeAction(QStringLiteral("actSave"), QStringLiteral("保存"), QStringLiteral("document-save"), QKeySequence::Save),
        &QAction::triggered, this, &DesignerWidget::save);
    connect(makeAction(QStringLiteral("actSaveAs"), QStringLiteral("另存为..."), QStringLiteral("document-save-as")),
        &QAction::triggered, this, &DesignerWidget::saveAs);
    connect(makeAction(QStringLiteral("actPreview"), QStringLiteral("预览"), QStringLiteral("document-print-preview"),
                QKeySequence(Qt::CTRL | Qt::Key_P)),
        &QAction::triggered, this, &DesignerWidget::previewRequested);
    connect(makeAction(QStringLiteral("actPageSettings"), QStringLiteral("页面设置..."), QStringLiteral("document-page-setup")),
        &QAction::triggered, this, &DesignerWidget::pageSettings);

    // The undo stack creates undo and redo itself and keeps their text and enabled state in step
    // with the stack. They are registered by hand because makeAction would create plain actions.
    QAction* undo = m_doc.undoStack()->createUndoAction(this, QStringLiteral("撤销"));
    undo->setObjectName(QStringLiteral("actUndo"));
    undo->setIcon(QIcon::fromTheme(QStringLiteral("edit-undo")));
    undo->setShortcut(QKeySequence::Undo);
    undo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(undo);
    m_actions.insert(undo->objectName(), undo);
    QAction* redo = m_doc.undoStack()->createRedoAction(this, QStringLiteral("重做"));
    redo->setObjectName(QStringLiteral("actRedo"));
    redo->setIcon(QIcon::fromTheme(QStringLiteral("edit-redo")));
    redo->setShortcut(QKeySequence::Redo);
    redo->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    addAction(redo);
    m_actions.insert(redo->objectName(), redo);

    connect(makeAction(QStringLiteral("actCut"), QStringLiteral("剪切"), QStringLiteral("edit-cut"), QKeySequence::Cut),
        &QAction::triggered, this, [this] { m_doc.cut(); });
    // Copy explicitly refreshes action states so Paste follows canPaste() straight after copying.
    connect(makeAction(QStringLiteral("actCopy"), QStringLiteral("复制"), QStringLiteral("edit-copy"), QKeySequence::Copy),
        &QAction::triggered, this, [this] {
            m_doc.copy();
            updateActions();
        });
    connect(makeAction(QStringLiteral("actPaste"), QStringLiteral("粘贴"), QStringLiteral("edit-paste"), QKeySequence::Paste),
        &QAction::triggered, this, [this] { m_doc.paste(); });
    connect(makeAction(QStringLiteral("actDelete"), QStringLiteral("删除"), QStringLiteral("edit-delete")), &QAction::triggered,
        this, [this] { m_doc.deleteSelection(); });
    connect(makeAction(QStringLiteral("actSelectAll"), QStringLiteral("全选"), QStringLiteral("edit-select-all"),
                QKeySequence::SelectAll),
        &QAction::triggered, this, [this] { m_doc.selectAll(); });
    connect(makeAction(QStringLiteral("actFind"), QStringLiteral("查找..."), QStringLiteral("edit-find"), QKeySequence::Find),
        &QAction::triggered, this, &DesignerWidget::findText);
    connect(makeAction(QStringLiteral("actReplace"), QStringLiteral("替换..."), QStringLiteral("edit-find-replace"),
                QKeySequence(Qt::CTRL | Qt::Key_H)),
        &QAction::triggered, this, &DesignerWidget::replaceText);
    connect(makeAction(QStringLiteral("actFront"), QStringLiteral("置于顶层"), QStringLiteral("object-order-front")),
        &QAction::triggered, this, [this] { m_doc.bringToFront(); });
    connect(makeAction(QStringLiteral("actBack"), QStringLiteral("置于底层"), QStringLiteral("object-order-back")),
        &QAction::triggered, this, [this] { m_doc.sendToBack(); });

    m_alignMenu = new QMenu(QStringLiteral("对齐"), this);
    // Table of the six alignment commands; each mode is captured by value in its own lambda below.
    const struct {
        const char* name;
        const char* text;
        const char* icon;
        AlignMode mode;
    } aligns[] = {{"actAlignLeft", "左对齐", "align-horizontal-left", AlignMode::Left},
        {"actAlignHCenter", "水平居中", "align-horizontal-center", AlignMode::HorizontalCenter},
        {"actAlignRight", "右对齐", "align-horizontal-right", AlignMode::Right},
        {"actAlignTop", "顶端对齐", "align-vertical-top", AlignMode::Top},
        {"actAlignVCenter", "垂直居中", "align-vertical-center", AlignMode::VerticalCenter},
        {"actAlignBottom", "底端对齐", "align-vertical-bottom", AlignMode::Bottom}};
    for (const auto& a : aligns) {
        QAction* act = makeAction(QLatin1String(a.name), QString::fromUtf8(a.text), QLatin1String(a.icon));
        // Copied into a local so the lambda captures a plain value rather than a reference into
        // the loop's table.
        const AlignMode mode = a.mode;
        connect(act, &QAction::triggered, this, [this, mode] { m_doc.align(mode); });
        m_alignMenu->addAction(act);
    }
    m_sizeMenu = new QMenu(QStringLiteral("相同大小"), this);
    const struct {
        const char* name;
        const char* text;
        const char* icon;
        SizeMode mode;
    } sizes[] = {{"actSameWidth", "相同宽度", "distribute-horizontal-x", SizeMode::Width},
        {"actSameHeight", "相同高度", "distribute-vertical-y", SizeMode::Height},
        {"actSameSize", "相同大小", "zoom-fit-best", SizeMode::Both}};
    for (const auto& s : sizes) {
        QAction* act = makeAction(QLatin1String(s.name), QString::fromUtf8(s.text), QLatin1String(s.icon));
        const SizeMode mode = s.mode;
        connect(act, &QAction::triggered, this, [this, mode] { m_doc.sameSize(mode); });
        m_sizeMenu->addAction(act);
    }

    m_bandMenu = new QMenu(QStringLiteral("区域"), this);
    m_bandMenu->setObjectName(QStringLiteral("pmBands"));
    QMenu* add = m_bandMenu->addMenu(QIcon::fromTheme(QStringLiteral("list-add")), QStringLiteral("添加区域"));
    add->setObjectName(QStringLiteral("pmAddBand"));
    for (BandType type : kBandTypes) {
        // Object names come from bandTypeName, e.g. "actBand" followed by that band type's name;
        // the visible text comes from the document's caption for the type.
        QAction* act = makeAction(QStringLiteral("actBand") + bandTypeName(type), DesignerDocument::bandCaption(type));
        connect(act, &QAction::triggered, this, [this, type] { m_doc.addBand(type); });
        add->addAction(act);
    }
    connect(makeAction(QStringLiteral("actBandRemove"), QStringLiteral("删除区域"), QStringLiteral("list-remove")),
        &QAction::triggered, this, [this] { m_doc.removeBand(m_doc.currentBand()); });
    connect(makeAction(QStringLiteral("actBandUp"), QStringLiteral("区域上移"), QStringLiteral("go-up")), &QAction::triggered,
        this, [this] { m_doc.moveBand(m_doc.currentBand(), -1); });
    connect(makeAction(QStringLiteral("actBandDown"), QStringLiteral("区域下移"), QStringLiteral("go-down")), &QAction::triggered,
        this, [this] { m_doc.moveBand(m_doc.currentBand(), 1); });
    m_bandMenu->addActions(
        actions({QStringLiteral("actBandRemove"), QStringLiteral("actBandUp"), QStringLiteral("actBandDown")}));

    connect(makeAction(QStringLiteral("actData"), QStringLiteral("数据..."), QStringLiteral("server-database")),
        &QAction::triggered, this, &DesignerWidget::showData);
    connect(makeAction(QStringLiteral("actVariables"), QStringLiteral("变量..."), QStringLiteral("code-variable")),
        &QAction::triggered, this, &DesignerWidget::showData);
    connect(makeAction(QStringLiteral("actOptions"), QStringLiteral("选项..."), QStringLiteral("configure")), &QAction::triggered,
        this, &DesignerWidget::options);
    // Its starting check state is read from the document, so the toggle and the document's snap
    // setting agree from the start.
    QAction* snap = makeAction(QStringLiteral("actSnap"), QStringLiteral("对齐网格"), QStringLiteral("snap-nodes-cusp"));
    snap->setCheckable(true);
    snap->setChecked(m_doc.snapToGrid());
    connect(snap, &QAction::toggled, this, [this](bool on) { m_doc.setSnapToGrid(on); });

    QAction* rulers = makeAction(QStringLiteral("actRulers"), QStringLiteral("标尺"));
    rulers->setCheckable(true);
    rulers->setChecked(true);
    // Rulers are created after buildActions runs; the lambda reads the pointers only when toggled,
    // by which point they exist.
    connect(rulers, &QAction::toggled, this, [this](bool on) {
        m_topRuler->setVisible(on);
        m_leftRuler->setVisible(on);
    });
    QAction* gridLines = makeAction(QStringLiteral("actGuides"), QStringLiteral("网格"));
    gridLines->setCheckable(true);
    gridLines->setChecked(true);
    // Connected directly to the canvas slot, so toggling redraws with or without the grid without
    // further code here.
    connect(gridLines, &QAction::toggled, m_canvas, &DesignerCanvas::setGridVisible);
    QAction* bars = makeAction(QStringLiteral("actToolbars"), QStringLiteral("工具栏"));
    bars->setCheckable(true);
    bars->setChecked(true);
    connect(bars, &QAction::toggled, this, [this](bool on) {
        for (QToolBar* t : std::as_const(m_toolBars))
            t->setVisible(on);
    });
    // Zoom steps are multiplicative: from 1.0 one zoom-in gives 1.25 and one zoom-out gives 0.8,
    // so in then out returns to the same factor.
    connect(makeAction(QStringLiteral("actZoomIn"), QStringLiteral("放大"), QStringLiteral("zoom-in"), QKeySequence::ZoomIn),
        &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() * 1.25); });
    connect(makeAction(QStringLiteral("actZoomOut"), QStringLiteral("缩小"), QStringLiteral("zoom-out"), QKeySequence::ZoomOut),
        &QAction::triggered, this, [this] { m_canvas->setZoom(m_canvas->zoom() / 1.25); });
    connect(makeAction(QStringLiteral("actZoom100"), QStringLiteral("实际大小"), QStringLiteral("zoom-original")),
        &QAction::triggered, this, [this] { m_canvas->setZoom(1.0); });

    // A QActionGroup is exclusive by default, so exactly one tool stays checked; Select starts
    // checked to match the canvas's initial tool.
    m_tools = new QActionGroup(this);
    for (const ToolSpec& t : kToolSpecs) {
        QAction* act = makeAction(QLatin1String(t.name), QString::fromUtf8(t.text), QLatin1String(t.icon));
        act->setCheckable(true);
        act->setChecked(t.tool == DesignerCanvas::Tool::Select);
        m_tools->addAction(act);
        const DesignerCanvas::Tool tool = t.tool;
        connect(act, &QAction::triggered, this, [this, tool] { m_canvas->setTool(tool); });
    }
}

// Called on every document change or selection change. Cut, copy, delete and ordering need at
// least one selected object, and align and same-size need two or more.
void DesignerWidget::updateActions()
{
    const bool any = !m_doc.selection().isEmpty();
    const bool several = m_doc.selection().size() > 1;
    for (const char* n : {"actCut", "actCopy", "actDelete", "actFront", "actBack"})
        action(QLatin1String(n))->setEnabled(any);
    for (QAction* a : m_alignMenu->actions())
        a->setEnabled(several);
    for (QAction* a : m_sizeMenu->actions())
        a->setEnabled(several);
    action(QStringLiteral("actPaste"))->setEnabled(m_doc.canPaste());
    // Band actions guard the index: with 3 bands and current band 2, Remove and Up are enabled but
    // Down is not, because 2 + 1 < 3 is false; with no current band (-1) all three are disabled.
    const int band = m_doc.currentBand();
    action(QStringLiteral("actBandRemove"))->setEnabled(band >= 0);
    action(QStringLiteral("actBandUp"))->setEnabled(band > 0);
    action(QStringLiteral("actBandDown"))->setEnabled(band >= 0 && band + 1 < m_doc.bandCount());
}

// The pointers are stored as given and read again by prepare(), so the sources must stay alive
// while this designer may prepare a report. The catalog is rebuilt from scratch, form datasets
// before shared ones, and the panel is rebuilt to offer them.
void DesignerWidget::setDataSources(const ReportDataSources* formSources, const ReportDataSources* sharedSources)
{
    m_formSources = formSources;
    m_sharedSources = sharedSources;
    m_catalog.setDatasets({});
    if (formSources)
        m_catalog.addDatasets(*formSources);
    if (sharedSources)
        m_catalog.addDatasets(*sharedSources);
    m_properties->rebuild();
}

// Each call builds a fresh engine, registers the extra functions, sets the current template and
// binds shared sources before form sources. A report with no title of its own takes the template's
// name.
PreparedReport DesignerWidget::prepare() const
{
    ReportEngine engine;
    registerCnWordFunctions(engine.functions());
    engine.setTemplate(m_doc.reportTemplate());
    if (m_sharedSources)
        m_sharedSources->bindTo(engine);
    if (m_formSources)
        m_formSources->bindTo(engine);
    PreparedReport report = engine.prepare();
    if (report.title.isEmpty())
        report.title = m_doc.reportTemplate().name;
    return report;
}

// Prefers the store description, then the template name when there is no file, else the file's
// base name; a trailing " *" marks unsaved changes.
QString DesignerWidget::caption() const
{
    QString what = m_doc.hasStore()  ? m_doc.storeDescription()
        : m_doc.filePath().isEmpty() ? m_doc.reportTemplate().name
                                     : QFileInfo(m_doc.filePath()).fileName();
    if (m_doc.isModified())
        what += QStringLiteral(" *");
    return what;
}

// Returns true when the caller may discard or replace the document. Yes returns whatever save()
// returns, so a failed save or a cancelled Save As also stops the caller; Cancel or closing the
// box falls to false.
bool DesignerWidget::maybeSave()
{
    if (!m_doc.isModified())
        return true;
    MessageRequest request;
    request.icon = MessageIcon::Question;
    request.title = QStringLiteral("询问");
    // The prompt names the report without the modified mark that caption() adds.
    request.text = QStringLiteral("报表“%1”已经修改，是否保存？").arg(caption().remove(QStringLiteral(" *")));
    request.buttons = int(MessageButton::Yes) | int(MessageButton::No) | int(MessageButton::Cancel);
    request.defaultButton = MessageButton::Yes;
    switch (m_messages.show(request)) {
    case MessageButton::Yes:
        return save();
    case MessageButton::No:
        return true;
    default:
        return false;
    }
}

bool DesignerWidget::newReport()
{
    if (!maybeSave())
        return false;
    // Clearing the store before newReport leaves no store and no file path, so the next save goes
    // to saveAs.
    m_doc.setStore({}, {});
    m_doc.newReport();
    Q_EMIT captionChanged();
    Q_EMIT templateOpened();
    return true;
}

bool DesignerWidget::openReport()
{
    if (!maybeSave())
        return false;
    // The file dialog opens in the folder of the current file; an empty path means the user
    // cancelled.
    const QString path = m_messages.chooseOpenFile(QStringLiteral("打开报表"), QFileInfo(m_doc.filePath()).path(), kFilter);
    if (path.isEmpty())
        return false;
    return openReport(path);
}

// openFile reports failure by throwing ReportError; in that case the store is left as it was and
// no signal is sent. On success the store is cleared so later saves go to the opened file.
bool DesignerWidget::openReport(const QString& path)
{
    try {
        m_doc.openFile(path);
    } catch (const ReportError& e) {
        m_messages.error(QStringLiteral("无法打开报表“%1”：%2").arg(path, e.message()));
        return false;
    }
    m_doc.setStore({}, {});
    Q_EMIT captionChanged();
    Q_EMIT templateOpened();
    return true;
}

// Asks no maybeSave question, unlike newReport and openReport, so callers must handle unsaved
// changes first. The template is loaded into a fresh document, then bound to the handler that
// save() will use.
void DesignerWidget::openStored(
    const ReportTemplate& reportTemplate, DesignerDocument::StoreHandler store, const QString& description)
{
    m_doc.newReport(); // forgets the file
    m_doc.setTemplate(reportTemplate);
    m_doc.setStore(std::move(store), description);
    Q_EMIT captionChanged();
    Q_EMIT templateOpened();
}

bool DesignerWidget::save()
{
    // With neither a store nor a file path there is nowhere to save, so the user is asked for a
    // file.
    if (!m_doc.hasStore() && m_doc.filePath().isEmpty())
        return saveAs();
    // Saving may go through a store handler or to a file, so database and standard exceptions are
    // caught as well as ReportError; clauses are tried in order, the broad std::exception last.
    try {
        m_doc.save();
    } catch (const ReportError& e) {
        m_messages.error(QStringLiteral("报表无法保存：%1").arg(e.message()));
        return false;
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("报表无法保存：%1").arg(e.message()));
        return false;
    } catch (const std::exception& e) {
        m_messages.error(QStringLiteral("报表无法保存：%1").arg(QString::fromStdString(e.what())));
        return false;
    }
    Q_EMIT captionChanged();
    return true;
}

bool DesignerWidget::saveAs()
{
    // With no file yet, the suggestion is the template name plus ".lrx", or "report.lrx" when the
    // name is empty.
    QString suggestion = m_doc.filePath();
    if (suggestion.isEmpty())
        suggestion = (m_doc.reportTemplate().name.isEmpty() ? QStringLiteral("report") : m_doc.reportTemplate().name)
            + QStringLiteral(".lrx");
    QString path = m_messages.chooseSaveFile(QStringLiteral("报表另存为"), suggestion, kFilter);
    if (path.isEmpty())
        return false;
    // Only a path with no suffix gets ".lrx": "sales" becomes "sales.lrx", while "sales.xml" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".lrx");
    try {
        m_doc.saveFile(path);
    } catch (const ReportError& e) {
        m_messages.error(QStringLiteral("报表无法保存：%1").arg(e.message()));
        return false;
    }
    Q_EMIT captionChanged();
    return true;
}

// Reached by a double click on the canvas. Lines and rectangles have no expression to edit, so
// they are ignored.
void DesignerWidget::editObject(ObjectRef ref)
{
    const ReportObject* o = m_doc.object(ref);
    if (!o || o->kind == ObjectKind::Line || o->kind == ObjectKind::Rect)
        return;
    // The object is selected and the panel rebuilt first so the expression editor opens on this
    // object's properties.
    m_doc.select({ref});
    m_properties->rebuild();
    // A picture with no embedded data but a file name edits its "file" property, otherwise "data";
    // every other kind edits "text".
    m_properties->editExpression(o->kind == ObjectKind::Picture
            ? (o->data.isEmpty() && !o->file.isEmpty() ? QStringLiteral("file") : QStringLiteral("data"))
            : QStringLiteral("text"));
}

void DesignerWidget::pageSettings()
{
    PageSettingsDialog dialog(m_doc.reportTemplate().page, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // setPage is called only when the settings really changed, and its false result means the
    // margins leave no printable area.
    if (dialog.page() != m_doc.reportTemplate().page && !m_doc.setPage(dialog.page()))
        m_messages.error(QStringLiteral("页边距太大，纸张上没有可打印的地方。"));
}

void DesignerWidget::showData()
{
    // Opened only for browsing the catalog; its result is not used.
    ExpressionDialog dialog(m_catalog, ExpressionDialog::Mode::Browse, {}, this);
    dialog.exec();
}

void DesignerWidget::findText()
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(this, QStringLiteral("查找"), QStringLiteral("查找文本："), QLineEdit::Normal, {}, &ok);
    // Cancelling or entering empty text does nothing; findText returns how many objects matched.
    if (!ok || text.isEmpty())
        return;
    if (m_doc.findText(text) == 0)
        m_messages.information(QStringLiteral("没有找到“%1”。").arg(text));
}

void DesignerWidget::replaceText()
{
    bool ok = false;
    const QString text
        = QInputDialog::getText(this, QStringLiteral("替换"), QStringLiteral("查找文本："), QLineEdit::Normal, {}, &ok);
    if (!ok || text.isEmpty())
        return;
    const QString replacement
        = QInputDialog::getText(this, QStringLiteral("替换"), QStringLiteral("替换为："), QLineEdit::Normal, {}, &ok);
    // Only a cancel stops here, so an empty replacement is allowed and deletes the found text.
    if (!ok)
        return;
    // The count is of objects whose text changed, not of occurrences replaced.
    const int n = m_doc.replaceText(text, replacement);
    m_messages.information(
        n == 0 ? QStringLiteral("没有找到“%1”。").arg(text) : QStringLiteral("已替换 %1 个对象的文本。").arg(n));
}

void DesignerWidget::options()
{
    bool ok = false;
    // Allows 0.1 to 50 mm with one decimal, starting from the current grid size.
    const double grid = QInputDialog::getDouble(
        this, QStringLiteral("选项"), QStringLiteral("网格间距（毫米）："), m_doc.gridSize(), 0.1, 50, 1, &ok);
    if (ok) {
        m_doc.setGridSize(grid);
        // The viewport is repainted so the grid redraws at the new spacing.
        m_canvas->viewport()->update();
    }
}

} // namespace lumeno::reports
