/*
 * Builds the master-data list windows for clients, suppliers and goods on the shared ListForm,
 * plus two partner tools: a popup chooser and a merge page. Client and supplier lists get a grid
 * menu action that opens the merge page searched on the current row's name. The goods list uses
 * GoodsDialog, which swaps its picture and attachment sheets for its own pages and writes each
 * choice both to the list controller and to the form editors. PartnerChooser searches TClient and
 * emits a double-clicked row's name or a merge request; MergePartnersPage lets the user mark a
 * kept and a merged partner, calls mergePartners, then searches again.
 */
#include "masters/ui/MasterForms.h"

#include "kernel/authority/AuthorityCheck.h"
#include "kernel/config/ConfigStore.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/db/TextSearch.h"
#include "kernel/forms/ui/FormEditors.h"
#include "kernel/forms/ui/RegisterHost.h"
#include "kernel/grid/DataGrid.h"
#include "kernel/grid/GridConfig.h"
#include "kernel/grid/GridLayout.h"
#include "kernel/pictures/Picture.h"
#include "kernel/session/AppHome.h"
#include "kernel/session/Messages.h"
#include "masters/model/MasterLists.h"

#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace lumeno::masters {

using forms::FormServices;
using forms::ListController;
using forms::ListDialog;
using forms::ListForm;

namespace {

QString slotColumn(const char* stem, int slot)
{
    // Joins the stem and the slot after a fixed "0": ("GImage", 1) gives "GImage01", so only slots
    // 1 to 9 give two digits.
    return QLatin1String(stem) + QStringLiteral("0%1").arg(slot);
}

// A picture panel that reports clicks.
class PicturePanel : public QLabel {
public:
    explicit PicturePanel(QWidget* parent) : QLabel(parent)
    {
        setAlignment(Qt::AlignCenter);
        setFrameShape(QFrame::StyledPanel);
        setMinimumSize(260, 220);
        setWordWrap(true);
    }
    std::function<void()> clicked;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        // The callback runs on a left-button release when set; the base handler runs in every
        // case.
        if (event->button() == Qt::LeftButton && clicked)
            clicked();
        QLabel::mouseReleaseEvent(event);
    }
};

ListDialog* partnerDialog(ListController& list, FormServices services, QWidget* parent)
{
    auto* dialog = new ListDialog(list, services, parent);
    // Only the client list takes captions from the grid configuration; each caption found replaces
    // the editor's label with a trailing full-width colon, and an empty one leaves the default.
    if (list.descriptor().flagValue == QString::fromUtf8(kClientFlag)) {
        // captions configured for the client list, for the default user
        for (const QString& column : clientCaptionsFromGrid()) {
            const QString caption = grid::GetGridCaption(services.db, list.descriptor().gridId, column);
            if (!caption.isEmpty())
                dialog->setEditorCaption(column, caption + u'：');
        }
    }
    return dialog;
}

ListForm* partnerList(const forms::ListDescriptor& d, FormServices services, QWidget* parent)
{
    auto* form = new ListForm(d, services, partnerDialog, parent);
    // Merging is reached from the list too, on the row under the cursor.
    QAction* merge = form->gridMenu()->addAction(QStringLiteral("合并往来[当前项]"));
    merge->setObjectName(QStringLiteral("mniMergeCurrent"));
    QObject::connect(merge, &QAction::triggered, form, [form, services] {
        // The name is read from the current row before any check, so the merge page starts its
        // search on that partner.
        const QString name = form->controller().currentRow().value(QStringLiteral("ClientName")).toString();
        if (!services.host)
            return;
        // The kind follows the list's flag: only the supplier flag makes the page work on
        // suppliers.
        const bool suppliers = form->controller().descriptor().flagValue == QString::fromUtf8(kSupplierFlag);
        // merging changes partners: the edit right of the kind, checked and logged
        if (form->controller().denied(form->controller().descriptor().editCode))
            return;
        // The cast yields null when openPage returns no MergePartnersPage, and then kind and
        // search are left as they are.
        auto* page = qobject_cast<MergePartnersPage*>(services.host->openPage(
            QStringLiteral("合并往来"), QStringLiteral("TsMergeClientOrSupplier"),
            [services, name](QWidget* p) { return new MergePartnersPage(services, name, p); }, form));
        if (page) {
            page->setSuppliers(suppliers);
            page->search(name);
        }
    });
    return form;
}

} // namespace

ListForm* createClientList(FormServices services, QWidget* parent)
{
    // Clients and suppliers differ only in their descriptor; both get the partner dialog and the
    // merge action.
    return partnerList(clientList(), std::move(services), parent);
}

ListForm* createSupplierList(FormServices services, QWidget* parent)
{
    return partnerList(supplierList(), std::move(services), parent);
}

ListForm* createGoodsList(FormServices services, QWidget* parent)
{
    // The factory lambda lets ListForm create a GoodsDialog wherever it would create a plain
    // ListDialog.
    return new ListForm(
        goodsList(), std::move(services),
        [](ListController& list, FormServices s, QWidget* p) -> ListDialog* { return new GoodsDialog(list, s, p); }, parent);
}

// ---------------------------------------------------------------------------------------------
// goods dialog

GoodsDialog::GoodsDialog(ListController& list, FormServices services, QWidget* parent)
    : ListDialog(list, std::move(services), parent)
    , m_programDir(AppHome::resolve().root())
{
    // The config value G01QP002 chooses between pictures kept as bytes in the GImage columns and
    // picture paths in the GImagePath columns; the picture sheet below is built differently for
    // each.
    m_databaseMode = config::GetConfigValue(m_services.db, QStringLiteral("G01QP002"));
    // Sheets are matched by caption; any other sheet keeps the page the base dialog built.
    const QList<forms::ListSheet> sheets = list.descriptor().sheets;
    for (int i = 0; i < sheets.size(); ++i) {
        if (sheets.at(i).caption == QStringLiteral("图片"))
            replaceSheet(i, picturesSheet());
        else if (sheets.at(i).caption == QStringLiteral("附件"))
            replaceSheet(i, attachmentsSheet());
    }
    // Paints the pictures of the row the dialog opens on.
    rowShown();
}

QWidget* GoodsDialog::picturesSheet()
{
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout(page);
    for (int slot = 1; slot <= 2; ++slot) {
        auto* panel = new PicturePanel(page);
        panel->setObjectName(QStringLiteral("imgGoods%1").arg(slot));
        panel->setText(m_databaseMode ? QStringLiteral("数据库图片%1，单击添加，右键菜单进入清空！").arg(slot)
                                      : QStringLiteral("本地图片%1，通过“...”选择图片路径后方可预览！").arg(slot));
        // The placeholder is kept in the "emptyText" property so showPicture can restore it after
        // a picture is cleared.
        panel->setProperty("emptyText", panel->text());
        // Only database mode answers a click (load a file into the column) and a right click (a
        // menu that clears it); in path mode the panel only displays.
        if (m_databaseMode) {
            panel->clicked = [this, slot] { choosePicture(slot); };
            panel->setContextMenuPolicy(Qt::CustomContextMenu);
            connect(panel, &QWidget::customContextMenuRequested, this, [this, panel, slot](const QPoint& at) {
                QMenu menu(panel);
                menu.addAction(QStringLiteral("清除图片%1").arg(slot), this, [this, slot] { clearPicture(slot); });
                menu.exec(panel->mapToGlobal(at));
            });
        }
        (slot == 1 ? m_picture1 : m_picture2) = panel;
        auto* pathRow = new QWidget(page);
        auto* h = new QHBoxLayout(pathRow);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(new QLabel(QStringLiteral("本地图片%1：").arg(slot), pathRow));
        // The path editor is taken from the form editors and reparented into this row; if it is
        // not a QLineEdit, the row has the buttons but no path field.
        QWidget* editor = editors()->editor(slotColumn("GImagePath", slot));
        auto* path = qobject_cast<QLineEdit*>(editor);
        if (path) {
            path->setParent(pathRow);
            h->addWidget(path, 1);
            (slot == 1 ? m_path1 : m_path2) = path;
        }
        auto* choose = new QToolButton(pathRow);
        choose->setObjectName(QStringLiteral("btnImagePath%1").arg(slot));
        choose->setText(QStringLiteral("..."));
        connect(choose, &QToolButton::clicked, this, [this, slot] { choosePicturePath(slot); });
        auto* clear = new QToolButton(pathRow);
        clear->setObjectName(QStringLiteral("btnClearImagePath%1").arg(slot));
        clear->setIcon(QIcon::fromTheme(QStringLiteral("edit-clear")));
        clear->setText(QStringLiteral("×"));
        // The clear button appears only in path mode; in database mode clearing goes through the
        // panel's menu.
        clear->setVisible(!m_databaseMode);
        connect(clear, &QToolButton::clicked, this, [this, slot] { clearPicturePath(slot); });
        h->addWidget(choose);
        h->addWidget(clear);
        grid->addWidget(panel, 0, slot - 1);
        grid->addWidget(pathRow, 1, slot - 1);
    }
    grid->setRowStretch(0, 1);
    return page;
}

QWidget* GoodsDialog::attachmentsSheet()
{
    auto* page = new QWidget(this);
    auto* v = new QVBoxLayout(page);
    for (int slot = 1; slot <= 2; ++slot) {
        auto* box = new QGroupBox(QStringLiteral("附件%1").arg(slot), page);
        auto* form = new QGridLayout(box);
        auto* name = qobject_cast<QLineEdit*>(editors()->editor(slotColumn("GFileName", slot)));
        auto* path = qobject_cast<QLineEdit*>(editors()->editor(slotColumn("GFilePath", slot)));
        // A slot whose name or path editor is missing or not a QLineEdit is skipped, and its group
        // box is not added to the page.
        if (!name || !path)
            continue;
        name->setParent(box);
        path->setParent(box);
        (slot == 1 ? m_file1 : m_file2) = path;
        form->addWidget(new QLabel(QStringLiteral("数据附件%1：").arg(slot), box), 0, 0);
        form->addWidget(name, 0, 1);
        form->addWidget(new QLabel(QStringLiteral("本地附件%1：").arg(slot), box), 1, 0);
        form->addWidget(path, 1, 1);
        auto* buttons = new QHBoxLayout;
        auto button = [&](const QString& caption, const QString& objectName, auto slotFn) {
            auto* b = new QPushButton(caption, box);
            b->setObjectName(objectName);
            b->setAutoDefault(false);
            connect(b, &QPushButton::clicked, this, slotFn);
            buttons->addWidget(b);
        };
        button(QStringLiteral("选择..."), QStringLiteral("btnChooseFile%1").arg(slot), [this, slot] { chooseAttachment(slot); });
        button(QStringLiteral("打开"), QStringLiteral("btnOpenFile%1").arg(slot), [this, slot] { openAttachment(slot); });
        button(QStringLiteral("删除"), QStringLiteral("btnDeleteFile%1").arg(slot), [this, slot] { removeAttachment(slot); });
        buttons->addStretch(1);
        form->addLayout(buttons, 2, 1);
        v->addWidget(box);
    }
    v->addStretch(1);
    return page;
}

void GoodsDialog::rowShown()
{
    // Each panel exists only when the goods list has a "图片" sheet.
    if (m_picture1)
        showPicture(1);
    if (m_picture2)
        showPicture(2);
}

void GoodsDialog::showPicture(int slot)
{
    QLabel* panel = picture(slot);
    QPixmap pixmap;
    // Database mode decodes the GImage bytes; path mode loads the stored GImagePath after
    // shownPicturePath resolves it against the program folder.
    if (m_databaseMode) {
        pixmap = QPixmap::fromImage(pictures::fromData(controller().value(slotColumn("GImage", slot)).toByteArray()));
    } else {
        const QString stored = controller().value(slotColumn("GImagePath", slot)).toString();
        if (!stored.isEmpty())
            pixmap = QPixmap::fromImage(
                pictures::load(shownPicturePath(stored, m_programDir))); // a file that cannot be read shows none
    }
    // Nothing decoded or loaded brings back the placeholder text.
    if (pixmap.isNull()) {
        panel->setPixmap({});
        panel->setText(panel->property("emptyText").toString());
    } else {
        // The picture is scaled to the panel's current size less 8 pixels each way, up or down,
        // keeping its aspect ratio: a 400×200 picture in a 260×220 panel has 252×212 of room and
        // shows as 252×126.
        panel->setPixmap(pixmap.scaled(panel->size() - QSize(8, 8), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
}

void GoodsDialog::choosePicture(int slot)
{
    // Changes are allowed only while the controller is editing; otherwise only a notice is shown.
    if (!controller().isEditing()) {
        m_services.messages.information(QStringLiteral("进入编辑状态后方可上传图片！"));
        return;
    }
    // The file dialog starts in the program folder and offers JPG and PNG files only.
    const QString file = m_services.messages.chooseOpenFile(
        QStringLiteral("选择图片"), m_programDir, QStringLiteral("JPG 图片(*.jpg *.jpeg);;PNG 图片(*.png)"));
    if (file.isEmpty())
        return;
    QFile f(file);
    // A file that cannot be opened leaves the column unchanged.
    if (!f.open(QIODevice::ReadOnly)) {
        m_services.messages.error(QStringLiteral("无法读取图片“%1”：%2").arg(file, f.errorString()));
        return;
    }
    // The whole file goes into the column as raw bytes.
    controller().setValue(slotColumn("GImage", slot), f.readAll());
    showPicture(slot);
}

void GoodsDialog::clearPicture(int slot)
{
    if (!controller().isEditing()) {
        m_services.messages.information(QStringLiteral("进入编辑状态后方可清空图片！"));
        return;
    }
    controller().setValue(slotColumn("GImage", slot), QByteArray());
    showPicture(slot);
}

void GoodsDialog::choosePicturePath(int slot)
{
    if (!controller().isEditing()) {
        m_services.messages.information(QStringLiteral("进入编辑状态后方可添加图片路径！"));
        return;
    }
    // In database mode the path is still stored, but the panel keeps showing the database picture,
    // as the notice says.
    if (m_databaseMode)
        m_services.messages.information(QStringLiteral("当前为数据库图片模式，修改本地图片路径下方方框不会更新显示。"));
    const QString file = m_services.messages.chooseOpenFile(
        QStringLiteral("选择图片"), m_programDir, QStringLiteral("图片(*.jpg *.jpeg *.png *.bmp *.gif);;所有文件(*)"));
    if (file.isEmpty())
        return;
    // storedPicturePath turns the chosen file into the text kept in the column, with G01QP003
    // passed as its keep flag; showPicture reverses it through shownPicturePath.
    const bool keep = config::GetConfigValue(m_services.db, QStringLiteral("G01QP003"));
    const QString stored = storedPicturePath(file, m_programDir, keep);
    // The value goes both to the controller and to the editor so the line edit shows the new path
    // at once.
    controller().setValue(slotColumn("GImagePath", slot), stored);
    editors()->setValue(slotColumn("GImagePath", slot), stored);
    showPicture(slot);
}

void GoodsDialog::clearPicturePath(int slot)
{
    if (!controller().isEditing()) {
        m_services.messages.information(QStringLiteral("进入编辑状态后方可清空图片路径！"));
        return;
    }
    controller().setValue(slotColumn("GImagePath", slot), QString());
    editors()->setValue(slotColumn("GImagePath", slot), QString());
    showPicture(slot);
}

void GoodsDialog::chooseAttachment(int slot)
{
    if (!controller().isEditing()) {
        m_services.messages.information(QStringLiteral("进入编辑状态后方可添加附件！"));
        return;
    }
    const QString file
        = m_services.messages.chooseOpenFile(QStringLiteral("选择附件"), m_programDir, QStringLiteral("所有文件(*)"));
    if (file.isEmpty())
        return;
    // The full chosen path is stored as is and the name column gets its last part: choosing
    // "/data/spec.pdf" stores "spec.pdf" as the name.
    const QString name = QFileInfo(file).fileName();
    controller().setValue(slotColumn("GFilePath", slot), file);
    controller().setValue(slotColumn("GFileName", slot), name);
    editors()->setValue(slotColumn("GFilePath", slot), file);
    editors()->setValue(slotColumn("GFileName", slot), name);
}

void GoodsDialog::openAttachment(int slot)
{
    // Opening needs no editing state; an empty path does nothing, and the path is resolved like a
    // picture path before the desktop's handler opens it.
    const QString path = controller().value(slotColumn("GFilePath", slot)).toString();
    if (path.isEmpty())
        return;
    const QString shown = shownPicturePath(path, m_programDir);
    if (!QFileInfo::exists(shown)) {
        m_services.messages.information(QStringLiteral("附件“%1”不存在或无法访问。").arg(shown));
        return;
    }
    QDesktopServices::openUrl(QUrl::fromLocalFile(shown));
}

void GoodsDialog::removeAttachment(int slot)
{
    if (!controller().isEditing()) {
        m_services.messages.information(QStringLiteral("进入编辑状态后方可删除附件！"));
        return;
    }
    // Both columns of the slot are emptied in the controller and in the editors.
    for (const char* stem : {"GFilePath", "GFileName"}) {
        controller().setValue(slotColumn(stem, slot), QString());
        editors()->setValue(slotColumn(stem, slot), QString());
    }
}

// ---------------------------------------------------------------------------------------------
// partner chooser

PartnerChooser::PartnerChooser(FormServices services, QWidget* parent)
    : QWidget(parent, Qt::Popup)
    , m_services(std::move(services))
    , m_results(std::make_unique<db::RecordSet>(m_services.db))
{
    // As a Qt::Popup window the chooser closes when the user clicks outside it; its results are
    // read-only TClient rows.
    setObjectName(QStringLiteral("TfrmChooseClientOrSupplier"));
    m_results->setReadOnly(true);
    m_results->setBaseTable(QStringLiteral("TClient"));
    m_results->setPacketRecords(10);
    m_text = new QLineEdit(this);
    m_text->setObjectName(QStringLiteral("edtSearch"));
    auto* go = new QPushButton(QStringLiteral(" 查询 &S"), this);
    go->setObjectName(QStringLiteral("btnSearch"));
    connect(go, &QPushButton::clicked, this, [this] { search(m_text->text()); });
    connect(m_text, &QLineEdit::returnPressed, this, [this] { search(m_text->text()); });
    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhChoose"));
    m_grid->setRecordSet(m_results.get());
    QList<grid::GridColumnLayout> columns;
    const QList<QPair<const char*, const char*>> shown
        = {{"ClientCode", "往来编号"}, {"ClientName", "往来名称"}, {"ClientContact", "主要联系人"}, {"ClientLegal", "企业法人"}};
    for (const auto& [field, caption] : shown) {
        grid::GridColumnLayout c;
        c.fieldName = QLatin1String(field);
        c.caption = QString::fromUtf8(caption);
        // ClientName gets 200 pixels, the other three columns 100.
        c.width = field == std::string_view("ClientName") ? 200 : 100;
        c.visible = true;
        c.readOnly = true;
        columns << c;
    }
    m_grid->setColumns(columns);
    // A double click emits the row's name and hides the popup; choose reports an empty list with
    // an empty name, which emits nothing.
    connect(m_grid, &grid::DataGrid::rowDoubleClicked, this, [this](int row) {
        const QString name = choose(row);
        if (!name.isEmpty()) {
            Q_EMIT chosen(name);
            hide();
        }
    });
    auto* menu = new QMenu(this);
    // Both merge actions hide the chooser before emitting: this one passes the search text, the
    // next the current row's ClientName, or an empty string when no row is current.
    menu->addAction(QStringLiteral("合并往来[关键字]"), this, [this] {
        hide();
        Q_EMIT mergeRequested(m_text->text());
    });
    menu->addAction(QStringLiteral("合并往来[当前项]"), this, [this] {
        const int row = m_grid->currentRow();
        hide();
        Q_EMIT mergeRequested(row >= 0 ? m_results->value(row, QStringLiteral("ClientName")).toString() : QString());
    });
    m_grid->view()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_grid->view(), &QWidget::customContextMenuRequested, this,
        [this, menu](const QPoint& at) { menu->popup(m_grid->view()->viewport()->mapToGlobal(at)); });
    auto* top = new QHBoxLayout;
    top->addWidget(m_text, 1);
    top->addWidget(go);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(top);
    layout->addWidget(m_grid, 1);
    resize(480, 280);
    // The chooser fills once on construction with an empty search.
    search({});
}

PartnerChooser::~PartnerChooser() = default;

void PartnerChooser::search(const QString& text)
{
    try {
        QVariantList values;
        // partnerChooserSql fills `values` with the bind values of its SQL; the set is closed
        // before the new query so the old rows are dropped.
        const QString sql = partnerChooserSql(m_services.db, &values, text);
        m_results->close();
        m_results->setQuery(sql, values);
        m_results->open();
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
}

QString PartnerChooser::choose(int row)
{
    // The guard covers no rows and no current row, so no row is read from an empty set.
    if (m_results->recordCount() == 0 || row < 0) {
        m_services.messages.information(QStringLiteral("候选内容为空，请通过查询或新建往来单位后再试。"));
        return {};
    }
    return m_results->value(row, QStringLiteral("ClientName")).toString();
}

void PartnerChooser::dropDown(QWidget* below)
{
    // The search reruns with the text left from the last use, so the list matches what the field
    // shows.
    search(m_text->text());
    if (below)
        move(below->mapToGlobal(QPoint(0, below->height())));
    show();
    m_text->setFocus();
}

// ---------------------------------------------------------------------------------------------
// merge page

MergePartnersPage::MergePartnersPage(FormServices services, const QString& searchText, QWidget* parent)
    : QWidget(parent)
    , m_services(std::move(services))
    , m_results(std::make_unique<db::RecordSet>(m_services.db))
{
    setObjectName(QStringLiteral("TfrmMergeClientOrSupplier"));
    m_results->setReadOnly(true);
    m_results->setBaseTable(QStringLiteral("TClient"));
    auto* kind = new QGroupBox(QStringLiteral("合并对象"), this);
    auto* clients = new QRadioButton(QStringLiteral("客户"), kind);
    clients->setObjectName(QStringLiteral("rbClient"));
    auto* suppliers = new QRadioButton(QStringLiteral("供应商"), kind);
    suppliers->setObjectName(QStringLiteral("rbSupplier"));
    clients->setChecked(true);
    auto* kindLayout = new QHBoxLayout(kind);
    kindLayout->addWidget(clients);
    kindLayout->addWidget(suppliers);
    // Only the supplier button is connected: the two radio buttons share one parent and are
    // exclusive, so checking either one toggles this one.
    connect(suppliers, &QRadioButton::toggled, this, [this](bool on) {
        setSuppliers(on);
        search(m_text->text());
    });
    m_text = new QLineEdit(searchText, this);
    m_text->setObjectName(QStringLiteral("edtSearch"));
    auto* find = new QPushButton(QStringLiteral("查询 &F"), this);
    find->setObjectName(QStringLiteral("btnFind"));
    connect(find, &QPushButton::clicked, this, [this] { search(m_text->text()); });
    connect(m_text, &QLineEdit::returnPressed, this, [this] { search(m_text->text()); });
    auto* survivor = new QPushButton(QStringLiteral("设为保留方"), this);
    survivor->setObjectName(QStringLiteral("btnSurvivor"));
    auto* gone = new QPushButton(QStringLiteral("设为被合并方"), this);
    gone->setObjectName(QStringLiteral("btnGone"));
    auto* merge = new QPushButton(QIcon::fromTheme(QStringLiteral("merge")), QStringLiteral("合并 &M"), this);
    merge->setObjectName(QStringLiteral("btnMerge"));
    auto* close = new QPushButton(QStringLiteral("关闭 &Q"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    // Both marks take the grid's current row; markSurvivor and markGone ignore a row outside the
    // results.
    connect(survivor, &QPushButton::clicked, this, [this] { markSurvivor(m_grid->currentRow()); });
    connect(gone, &QPushButton::clicked, this, [this] { markGone(m_grid->currentRow()); });
    connect(merge, &QPushButton::clicked, this, &MergePartnersPage::merge);
    connect(close, &QPushButton::clicked, this, [this] {
        if (m_services.host)
            m_services.host->closePage(this);
    });

    m_grid = new grid::DataGrid(this);
    m_grid->setObjectName(QStringLiteral("dbgrdhMerge"));
    m_grid->setRecordSet(m_results.get());
    connect(m_grid, &grid::DataGrid::currentRowChanged, this, &MergePartnersPage::showDetail);
    m_detail = new QLabel(this);
    m_detail->setObjectName(QStringLiteral("lblDetail"));
    m_detail->setTextFormat(Qt::RichText);
    m_detail->setAlignment(Qt::AlignTop | Qt::AlignLeft);
    m_detail->setMinimumWidth(280);
    m_choice = new QLabel(this);
    m_choice->setObjectName(QStringLiteral("lblChoice"));
    m_choice->setWordWrap(true);

    auto* top = new QHBoxLayout;
    top->addWidget(kind);
    top->addWidget(new QLabel(QStringLiteral("往来名称："), this));
    top->addWidget(m_text, 1);
    top->addWidget(find);
    top->addWidget(survivor);
    top->addWidget(gone);
    top->addWidget(merge);
    top->addWidget(close);
    auto* middle = new QHBoxLayout;
    middle->addWidget(m_grid, 1);
    middle->addWidget(m_detail);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_choice);
    layout->addLayout(middle, 1);
    // These run last because setSuppliers and search use m_grid and m_text, created above; the
    // connected lambdas also use them, but only run later.
    setSuppliers(false);
    search(searchText);
    updateChoice();
}

MergePartnersPage::~MergePartnersPage() = default;

void MergePartnersPage::setSuppliers(bool on)
{
    // Changing kind drops both marks, so codes marked for one kind never carry into the other;
    // setting the same kind keeps them.
    if (on != m_suppliers) {
        m_survivor.clear();
        m_gone.clear();
    }
    m_suppliers = on;
    try {
        // The grid layout is built for the chosen kind, 10 for suppliers and 9 for clients; a
        // database error is only reported.
        m_grid->applyLayout(grid::BuildGridLayout(m_services.db, on ? 10 : 9, false));
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
    updateChoice();
}

void MergePartnersPage::search(const QString& text)
{
    const forms::ListDescriptor d = m_suppliers ? supplierList() : clientList();
    try {
        // TextSearch builds the name condition and its values for `text`; they are appended after
        // the two flag values so the parameters stay in SQL order.
        const db::TextCondition name = db::TextSearch::contains(
            m_services.db, QStringLiteral("TClient"), QStringLiteral("TClient"), QStringLiteral("ClientName"), text);
        QString sql
            = QStringLiteral("SELECT * FROM TClient LEFT JOIN (SELECT TypeCode, TypeName FROM DicType WHERE TypeGroup = ?) b "
                             "ON TClient.ClientType = b.TypeCode WHERE ClientFlag = ? AND ")
            + name.sql;
        // The list's flag value fills both leading parameters: the DicType group in the join and
        // ClientFlag in the filter.
        QVariantList values{d.flagValue, d.flagValue};
        values << name.values;
        // an operator limited to his own partners merges among them only
        if (m_services.noAuthority && !m_services.noAuthority(d.ownCode, false)) {
            sql += QStringLiteral(" AND ") + d.ownColumn + QStringLiteral(" = ?");
            values << m_services.session.CurOperatorName;
        }
        sql += QStringLiteral(" ORDER BY ClientCode");
        m_results->close();
        m_results->setQuery(sql, values);
        m_results->open();
        // All rows are fetched, so recordCount covers the whole result when the row guards below
        // check against it.
        m_results->fetchAll();
    } catch (const db::DbError& e) {
        m_services.messages.error(e.message());
    }
    // The field is set to the searched text, which matters when search is called from outside, as
    // the lists' merge action does.
    m_text->setText(text);
    // The detail panel follows whatever row is current after the new query, or is cleared when
    // none is.
    showDetail(m_grid->currentRow());
}

void MergePartnersPage::showDetail(int row)
{
    // Also covers -1, the current row of an empty grid.
    if (row < 0 || row >= m_results->recordCount()) {
        m_detail->clear();
        return;
    }
    const QList<QPair<const char*, const char*>> lines = {{"TypeName", "往来类别⊕："}, {"ClientCode", "往来编号⊕："},
        {"ClientName", "往来名称⊕："}, {"ClientAbbr", "往来简称："}, {"ClientGrade", "往来等级："}, {"ClientLegal", "企业法人："},
        {"ClientContact", "主要联系人："}, {"ClientTel", "企业电话："}, {"ClientAddress", "联系地址："},
        {"ClientSalesman", "专管操作员："}};
    QString html = QStringLiteral("<table>");
    // Values are HTML-escaped because the label shows rich text.
    for (const auto& [field, caption] : lines)
        html += QStringLiteral("<tr><td align=right>%1</td><td>%2</td></tr>")
                    .arg(QString::fromUtf8(caption), m_results->value(row, QLatin1String(field)).toString().toHtmlEscaped());
    m_detail->setText(html + QStringLiteral("</table>"));
}

void MergePartnersPage::markSurvivor(int row)
{
    if (row < 0 || row >= m_results->recordCount())
        return;
    // Rows are marked by ClientCode, which merge compares and passes on.
    m_survivor = m_results->value(row, QStringLiteral("ClientCode")).toString();
    updateChoice();
}

void MergePartnersPage::markGone(int row)
{
    if (row < 0 || row >= m_results->recordCount())
        return;
    m_gone = m_results->value(row, QStringLiteral("ClientCode")).toString();
    updateChoice();
}

void MergePartnersPage::updateChoice()
{
    m_choice->setText(QStringLiteral("保留方：%1　　被合并方：%2　　（被合并方的全部引用将转到保留方，然后删除被合并方）")
                          .arg(m_survivor.isEmpty() ? QStringLiteral("（未选择）") : m_survivor,
                              m_gone.isEmpty() ? QStringLiteral("（未选择）") : m_gone));
}

bool MergePartnersPage::merge()
{
    // Both marks are needed and must differ, so marking the same row twice is refused here.
    if (m_survivor.isEmpty() || m_gone.isEmpty() || m_survivor == m_gone) {
        m_services.messages.information(QStringLiteral("请先选择保留方和被合并方（两者不能相同）。"));
        return false;
    }
    // The right checked depends on the kind; a true answer from noAuthority stops the merge with
    // no message from this page.
    const QString code = m_suppliers ? QStringLiteral("S03B03B03") : QStringLiteral("S03B02B03");
    if (m_services.noAuthority && m_services.noAuthority(code, true))
        return false;
    // Nothing is merged unless the user confirms the question.
    if (!m_services.messages.question(
            QStringLiteral("往来“%1”将合并到“%2”，其全部引用随之转移，合并后不可恢复。您确定要合并吗？").arg(m_gone, m_survivor)))
        return false;
    try {
        const MergeResult r = mergePartners(m_services.db, m_services.session, m_survivor, m_gone);
        m_services.messages.information(
            QStringLiteral("合并完成：“%1”已并入“%2”，共转移 %3 处引用。").arg(r.goneName, r.survivorName).arg(r.rowsMoved));
    } catch (const db::DbError& e) {
        m_services.messages.error(QStringLiteral("合并失败，未做任何修改：") + e.message());
        return false;
    }
    // Only the merged code is cleared; the kept partner stays marked, and the search reruns with
    // the same text to show the rows after the merge.
    m_gone.clear();
    search(m_text->text());
    updateChoice();
    return true;
}

} // namespace lumeno::masters
