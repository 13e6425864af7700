#pragma once
// The maintenance windows of the system menu: "备份与恢复数据库" (backups of the account set in
// a folder, and the restore of one of them), "数据初始化" (the clearing actions of the account
// set, with a backup offered first), and the compaction command. Their work is done by
// maintenance/model; these windows ask, show and report.

#include "kernel/db/Database.h"
#include "kernel/windows/WindowContext.h"

#include <QDialog>

#include <functional>

class QCheckBox;
class QFileSystemModel;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeView;

namespace lumeno::maintenance {

class BackupWindow : public QDialog {
    Q_OBJECT
public:
    // `quit`: ends the program after a restore (pages open on the old data must not go on).
    // `parent`, the window it is opened from, is hidden with it before a restore's last message.
    BackupWindow(windows::WindowContext context, std::function<void()> quit, QWidget* parent = nullptr);

    QString folder() const { return m_folder; }
    void setFolder(const QString& folder);
    QListWidget* files() const { return m_files; }
    QTreeView* folderTree() const { return m_tree; }
    bool backupNow(); // "备份 (&B)"
    bool restoreChosen(); // "恢复 (&F)"

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void revealFolder();

    windows::WindowContext m_context;
    std::function<void()> m_quit;
    QString m_folder;
    QFileSystemModel* m_folders;
    QTreeView* m_tree;
    QListWidget* m_files;
    QLabel* m_folderLabel;
    bool m_keepInView = true; // the chosen folder, until the user moves about the tree
};

class ClearDataWindow : public QDialog {
    Q_OBJECT
public:
    ClearDataWindow(windows::WindowContext context, QWidget* parent = nullptr);

    QListWidget* actions() const { return m_list; }
    QCheckBox* backupFirst() const { return m_backupFirst; }
    bool clear(); // "清除(&D)"

private:
    windows::WindowContext m_context;
    QListWidget* m_list;
    QCheckBox* m_backupFirst;
};

// "压缩和修复数据库": asks, compacts and reports the real outcome; the account set stays open.
void compactDatabase(windows::WindowContext context);

// Where backups go unless the user chooses another folder: "备份" beside a SQLite account set,
// or in the user's documents for a server account set.
QString defaultBackupFolder(const db::ConnectionInfo& info);

} // namespace lumeno::maintenance
