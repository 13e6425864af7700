/*
 * Builds the backup-and-restore dialog, the data-clearing dialog and the compaction command. Each
 * one asks the user, runs the matching maintenance call (backup, restore, clearData, compact)
 * under a wait cursor in the window's own thread, and reports the returned outcome through the
 * context's messages. The backup dialog keeps its chosen folder in m_folder: setFolder selects it
 * in a folder tree that is read in the background, and refresh lists that folder's backups,
 * storing each full path in its list item for restoreChosen. Clearing collects the ticked actions,
 * takes a backup first when asked, and stops without clearing if that backup fails. A successful
 * restore hides this window and its opener, then calls the quit callback.
 */
#include "maintenance/ui/MaintenanceWindows.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "maintenance/model/Maintenance.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace lumeno::maintenance {

namespace {

// The wait cursor while a long step runs in the window's own thread.
struct Busy {
    // The constructor sets the override cursor and the destructor restores it, so each push is
    // paired with a pop. Callers scope a Busy in its own block, so the normal cursor is back
    // before any message box appears.
    Busy() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~Busy() { QApplication::restoreOverrideCursor(); }
};

// What a restore does: the backup is checked first; its data replaces the account set's
// (every workstation's); a failed restore leaves the account set as it was; the program ends.
const char* kRestoreQuestion
    = "注意：\r\n    1、恢复前先检查所选备份：不是本程序的帐套备份、或其结构与本程序的帐套不符的，不予恢复；\r\n    "
      "2、恢复后帐套中的全部数据都换成备份中的数据，备份之后（各工作站）录入和修改的数据都将丢失，"
      "需要保留的请先备份当前数据库；\r\n    "
      "3、恢复不成功时当前数据库保持原样；恢复成功后程序自动结束，请重新启动程序。\r\n\r\n        您确定要恢复数据库吗？";
const char* kCompactQuestion
    = "注意：\r\n1、本功能只对本地数据库有效；\r\n2、压缩数据库可以节省硬盘空间；\r\n3、没有提示前，请耐心等待完成。\r\n\r\n  "
      "确实要压缩数据库吗？";
const char* kClearWarning
    = "        警告：您现在的操作可能对本软件造成严重的危害，甚至导致本软件不能正常运作！您将要删除本软件的某些重要数据，"
      "如果您并非第一次使用本软件，我们强烈建议您在进行相关操作前，对本软件的数据进行必要的备份。如需要协助，请联系我们。";

// Adds a button with the given role and gives it an object name as well as a caption.
QPushButton* button(QDialogButtonBox* box, const QString& text, const char* name, QDialogButtonBox::ButtonRole role)
{
    QPushButton* b = box->addButton(text, role);
    b->setObjectName(QLatin1String(name));
    return b;
}

} // namespace

QString defaultBackupFolder(const db::ConnectionInfo& info)
{
    // A SQLite account set with a known file keeps its backups in a "备份" folder beside that file;
    // for example, /data/acct.db gives /data/备份. Any other engine, or SQLite with an empty file
    // name, falls back to "帐套备份" in the user's documents folder.
    if (info.engine == db::Engine::SQLite && !info.file.isEmpty())
        return QFileInfo(info.file).absoluteDir().filePath(QStringLiteral("备份"));
    return QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation)).filePath(QStringLiteral("帐套备份"));
}

// --- backup and restore -------------------------------------------------------------------

BackupWindow::BackupWindow(windows::WindowContext context, std::function<void()> quit, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_quit(std::move(quit))
{
    setObjectName(QStringLiteral("TfrmBackupDataBase"));
    setWindowTitle(QStringLiteral("备份与恢复数据库"));
    auto* pages = new QTabWidget(this);
    auto* page = new QWidget(pages);
    page->setObjectName(QStringLiteral("tsStandalone"));
    const db::ConnectionInfo& info = m_context.db.info();
    // Any engine other than SQLite counts as a server. This decides the note, the tab caption and
    // whether the pg_dump check runs.
    const bool server = info.engine != db::Engine::SQLite;

    m_folders = new QFileSystemModel(this);
    // Only folders and drives are listed in the tree; backup files appear in the right-hand list
    // instead.
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Drives);
    m_folders->setRootPath(QDir::rootPath());
    m_tree = new QTreeView(page);
    m_tree->setObjectName(QStringLiteral("DirectoryListBox1"));
    m_tree->setModel(m_folders);
    // Column 0 holds the name; the remaining columns of the file system model are hidden, so the
    // tree shows names only.
    for (int c = 1; c < m_folders->columnCount(); ++c)
        m_tree->hideColumn(c);
    m_tree->header()->hide();
    m_files = new QListWidget(page);
    m_files->setObjectName(QStringLiteral("FileListBox1"));
    m_folderLabel = new QLabel(page);
    m_folderLabel->setWordWrap(true);
    // A new current item in the tree makes that folder the backup folder. setFolder only moves the
    // current item when it differs, so the signal it raises settles after one repeated call.
    connect(m_tree->selectionModel(), &QItemSelectionModel::currentChanged, this,
        [this](const QModelIndex& index) { setFolder(m_folders->filePath(index)); });
    // The folders are read in the background, and each folder read above the chosen one pushes
    // it down: it is kept in view until the user moves about the tree himself.
    const auto keep = [this] {
        // The scroll is deferred with a zero timer so it runs after the view has taken in the
        // inserted rows or the new layout.
        if (m_keepInView)
            QTimer::singleShot(0, this, &BackupWindow::revealFolder);
    };
    connect(m_folders, &QAbstractItemModel::rowsInserted, this, keep);
    connect(m_folders, &QAbstractItemModel::layoutChanged, this, keep);
    // Using the scroll bar stops the automatic re-centering. Mouse presses, wheel turns and keys
    // on the tree are caught by the event filters installed below for the same purpose.
    connect(m_tree->verticalScrollBar(), &QScrollBar::actionTriggered, this, [this] { m_keepInView = false; });
    m_tree->installEventFilter(this);
    // Both the tree and its viewport are filtered, because mouse and wheel events reach the
    // viewport while key presses reach the tree.
    m_tree->viewport()->installEventFilter(this);

    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(new QLabel(QStringLiteral("请选择存放数据库的文件夹："), page));
    left->addWidget(m_tree, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(new QLabel(QStringLiteral("本帐套的备份（新的在前）："), page));
    right->addWidget(m_files, 1);
    lists->addLayout(left, 1);
    lists->addLayout(right, 1);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(lists, 1);
    layout->addWidget(m_folderLabel);
    QString note = server ? QStringLiteral("服务器上的帐套用 PostgreSQL 的 pg_dump 备份、pg_restore 恢复。")
                          : QStringLiteral("备份时数据库照常使用：备份是数据库在同一时刻的完整副本。");
    // For a server account set, an empty path from postgresTool for pg_dump replaces the note with
    // an instruction to install the client tools; the buttons stay enabled.
    if (server && postgresTool(QStringLiteral("pg_dump")).isEmpty())
        note
            = QStringLiteral("没有找到 PostgreSQL 的客户端程序 pg_dump 和 pg_restore，请安装 postgresql-client 后再备份或恢复。");
    auto* noteLabel = new QLabel(QStringLiteral("注意：") + note, page);
    noteLabel->setObjectName(QStringLiteral("lblNote"));
    noteLabel->setWordWrap(true);
    layout->addWidget(noteLabel);
    pages->addTab(page, server ? QStringLiteral("服务器") : QStringLiteral("单机版"));

    auto* buttons = new QDialogButtonBox(this);
    connect(button(buttons, QStringLiteral("备份 (&B)"), "btnBackup", QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
        &BackupWindow::backupNow);
    connect(button(buttons, QStringLiteral("恢复 (&F)"), "btnRestore", QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
        &BackupWindow::restoreChosen);
    connect(button(buttons, QStringLiteral("退出 (&Q)"), "btnQuit", QDialogButtonBox::RejectRole), &QPushButton::clicked, this,
        &QDialog::reject);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(pages, 1);
    outer->addWidget(buttons);
    resize(760, 520);

    // The default folder is created if it is missing, before it is made the current folder and
    // listed.
    const QString folder = defaultBackupFolder(info);
    QDir().mkpath(folder);
    setFolder(folder);
}

void BackupWindow::setFolder(const QString& folder)
{
    m_folder = folder;

    // The model may not have read this folder yet, so the index can be invalid. m_folder and the
    // file list are still set, and revealFolder retries the scroll as rows arrive while
    // m_keepInView holds.
    const QModelIndex index = m_folders->index(folder);
    if (index.isValid() && m_tree->currentIndex() != index) {
        m_tree->setCurrentIndex(index);
        m_tree->scrollTo(index);
    }
    refresh();
}

void BackupWindow::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Deferred with a zero timer so the scroll runs once the shown dialog's layout has settled.
    QTimer::singleShot(0, this, &BackupWindow::revealFolder);
}

bool BackupWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::KeyPress:
        // Any of these events means the user is moving about the tree, so the chosen folder is no
        // longer pulled back into view. The event itself still goes on to its target.
        m_keepInView = false;
        break;
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void BackupWindow::revealFolder()
{
    const QModelIndex index = m_folders->index(m_folder);
    if (index.isValid())
        m_tree->scrollTo(index, QAbstractItemView::PositionAtCenter);
}

void BackupWindow::refresh()
{
    m_folderLabel->setText(QStringLiteral("备份文件夹：") + QDir::toNativeSeparators(m_folder));
    m_files->clear();
    // Each item shows only the file name but keeps the full path under Qt::UserRole; restoreChosen
    // passes that path to restore.
    for (const QString& file : backupFiles(m_folder, m_context.db.info())) {
        auto* item = new QListWidgetItem(QFileInfo(file).fileName(), m_files);
        item->setData(Qt::UserRole, file);
    }
    // The top entry is preselected, so Restore has a choice without a click. An empty folder
    // leaves nothing current, and restoreChosen then asks the user to pick a backup.
    if (m_files->count() > 0)
        m_files->setCurrentRow(0);
}

bool BackupWindow::backupNow()
{
    Outcome r;
    {
        Busy busy;
        // Busy lives only for this call, so the cursor is restored before the list is refreshed
        // and the message shown. The list is refreshed even after a failed backup.
        r = backup(m_context.db, m_folder);
    }
    refresh();
    if (r.ok)
        m_context.messages.information(r.message);
    else
        m_context.messages.error(r.message);
    return r.ok;
}

bool BackupWindow::restoreChosen()
{
    const QListWidgetItem* chosen = m_files->currentItem();
    if (!chosen) {
        m_context.messages.information(QStringLiteral("请先在右边的列表中选择要恢复的备份。"));
        return false;
    }
    // The user must confirm the full warning; declining returns false with nothing changed.
    if (!m_context.messages.question(QString::fromUtf8(kRestoreQuestion), QStringLiteral("提示")))
        return false;
    Outcome r;
    {
        Busy busy;
        r = restore(m_context.db, chosen->data(Qt::UserRole).toString());
    }
    if (!r.ok) {
        m_context.messages.error(r.message);
        return false;
    }
    // Neither this window nor the window it was opened from stays on the replaced data.
    hide();
    // window() gives the top-level window of the opener, which is hidden as well when there is
    // one.
    if (QWidget* owner = parentWidget())
        owner->window()->hide();
    m_context.messages.information(QStringLiteral("数据库已经成功恢复，请自行重启程序。"));
    accept();
    // m_quit may be empty, in which case the dialog simply closes after the message.
    if (m_quit)
        m_quit();
    return true;
}

// --- data clearing ------------------------------------------------------------------------

ClearDataWindow::ClearDataWindow(windows::WindowContext context, QWidget* parent) : QDialog(parent), m_context(std::move(context))
{
    setObjectName(QStringLiteral("TfrmClearData"));
    setWindowTitle(QStringLiteral("数据初始化"));
    auto* warning = new QLabel(QString::fromUtf8(kClearWarning), this);
    warning->setObjectName(QStringLiteral("lblWarning"));
    warning->setWordWrap(true);
    warning->setStyleSheet(QStringLiteral("color: #b00000;"));
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("chklstClear"));
    // A failure while reading the actions is reported and leaves whatever items were already
    // added; the window still opens.
    try {
        for (const ClearAction& a : clearActions(m_context.db)) {
            auto* item = new QListWidgetItem(a.caption, m_list);
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(a.ticked ? Qt::Checked : Qt::Unchecked);
            // Each item carries its statement under Qt::UserRole, and its initial tick comes from
            // the action.
            item->setData(Qt::UserRole, a.statement);
        }
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
    }
    m_backupFirst = new QCheckBox(QStringLiteral("清除前先备份数据库（备份到“%1”）")
                                      .arg(QDir::toNativeSeparators(defaultBackupFolder(m_context.db.info()))),
        this);
    m_backupFirst->setObjectName(QStringLiteral("chkBackupFirst"));
    // Backing up first is on by default.
    m_backupFirst->setChecked(true);
    auto* buttons = new QDialogButtonBox(this);
    connect(button(buttons, QStringLiteral("清除(&D)"), "btnClear", QDialogButtonBox::ActionRole), &QPushButton::clicked, this,
        &ClearDataWindow::clear);
    connect(button(buttons, QStringLiteral("退出(&Q)"), "btnQuit", QDialogButtonBox::RejectRole), &QPushButton::clicked, this,
        &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(warning);
    layout->addWidget(m_list, 1);
    layout->addWidget(m_backupFirst);
    layout->addWidget(buttons);
    resize(560, 520);
}

bool ClearDataWindow::clear()
{
    if (!m_context.messages.question(QStringLiteral("程序将清空您选定的数据，您确定需要继续吗？")))
        return false;
    QList<ClearAction> ticked;
    for (int i = 0; i < m_list->count(); ++i) {
        const QListWidgetItem* item = m_list->item(i);
        if (item->checkState() == Qt::Checked)
            ticked << ClearAction{{}, item->text(), true, item->data(Qt::UserRole).toString()};
    }
    // The backup goes to the default folder, not to the one chosen in the backup window. With
    // nothing ticked, no backup is made and clearData receives an empty list.
    if (m_backupFirst->isChecked() && !ticked.isEmpty()) {
        const QString folder = defaultBackupFolder(m_context.db.info());
        QDir().mkpath(folder);
        Outcome saved;
        {
            Busy busy;
            saved = backup(m_context.db, folder);
        }
        if (!saved.ok) {
            // A failed backup stops here, so nothing is cleared without a backup when one was
            // asked for.
            m_context.messages.error(saved.message + QStringLiteral("\n没有清除任何数据。"));
            return false;
        }
    }
    ClearResult r;
    {
        Busy busy;
        r = clearData(m_context.db, ticked);
    }
    if (r.ok)
        m_context.messages.information(r.message);
    else
        m_context.messages.error(r.message);
    return r.ok;
}

// --- compaction ---------------------------------------------------------------------------

void compactDatabase(windows::WindowContext context)
{
    // The user is asked before anything runs. The account set is then compacted in this thread
    // under the wait cursor, and the outcome's own message is shown as information or as an error.
    if (!context.messages.question(QString::fromUtf8(kCompactQuestion), QStringLiteral("提示")))
        return;
    Outcome r;
    {
        Busy busy;
        r = compact(context.db);
    }
    if (r.ok)
        context.messages.information(r.message);
    else
        context.messages.error(r.message);
}

} // namespace lumeno::maintenance
