#pragma once
// What the template manager "报表配置" does, without its widgets: the print menus listed in it,
// the entries of the chosen menu, the browse and edit states with the toolbar's states, new,
// edit, save, delete, moving an entry up or down (renumbered by position), loading a template
// file into an entry, testing an entry, and writing a template the designer saved back into it.

#include "reports/engine/PreparedReport.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace lumeno {
class Messages;
}
namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::reports {

class ReportDataSources;

class TemplateManager : public QObject {
    Q_OBJECT
public:
    static constexpr int kMenuGrid = 2;
    static constexpr int kEntryGrid = 3;
    static constexpr const char* kFirstMessage = "当前选择的菜单已经显示在首位！";
    static constexpr const char* kLastMessage = "当前选择的菜单已经显示在最后！";
    static constexpr const char* kFileFilter = "lrx 报表文件 (*.lrx)";

    enum class Button { Design, New, Edit, Up, Down, Delete, Save, Test, Close };

    struct TestItem {
        QString name; // "mni" + mniID
        QString caption; // as the print menu shows it
        int mniID = 0;
    };

    // The datasets a template of a print ID is prepared against outside its form (the form's
    // own, read from the account set, and the shared ones); null when there are none.
    using SourcesProvider = std::function<std::shared_ptr<const ReportDataSources>(int printId)>;
    using PreviewHandler = std::function<void(PreparedReport report)>;

    TemplateManager(db::Database& db, Messages& messages, QObject* parent = nullptr);
    ~TemplateManager() override;

    db::Database& database() const { return m_db; }
    Messages& messages() const { return m_messages; }
    void setSourcesProvider(SourcesProvider provider) { m_sources = std::move(provider); }
    // The datasets for the chosen menu's print ID (null without a provider or a menu).
    std::shared_ptr<const ReportDataSources> sources() const;

    // Reads the menus listed in the manager and chooses the first. Throws DbError.
    void open();
    db::RecordSet& menus() const { return *m_menus; }
    db::RecordSet& entries() const { return *m_entries; }

    int menuRow() const { return m_menuRow; }
    int printId() const; // of the chosen menu; -1 without one
    QString menuName() const;
    // Re-reads the entries of the menu and rebuilds the Test items. Refused (false) in the edit
    // state, whose changes a change of menu would throw away.
    bool selectMenu(int row);

    int entryRow() const { return m_entryRow; }
    void setEntryRow(int row);

    bool isEditing() const { return m_editing; }
    bool isEnabled(Button button) const;
    // The caption, hot key and memo editors (the file name is only ever set by loadTemplateFile).
    bool areEditorsEditable() const { return m_editing; }
    // Values of the hot-key drop-down: empty, A, B, C, E to Z, 0 to 9.
    static QStringList hotkeys();
    // What the editors write into the chosen entry: mniCaption, mniHotkey (one of hotkeys()),
    // mniFr3Memo or mniCurrent (whether it prints the current record rather than the list);
    // false outside the edit state or for another field or value.
    bool setEntryValue(const QString& field, const QVariant& value);

    bool newEntry();
    bool edit();
    // Applies the changes; false (the refusal shown) when the database refuses them.
    bool save();
    // Deletes the chosen entry at once, without a question; the others keep their numbers.
    bool deleteEntry();
    bool moveUp();
    bool moveDown();
    // The plus button: asks for a template file and loads it into the chosen entry.
    bool loadTemplateFile();
    bool loadTemplateFile(const QString& path);

    int entryCount() const;
    // The template of an entry as stored in the record set (empty when none was loaded).
    QByteArray entryTemplate(int row) const;
    QString entryCaption(int row) const;
    QString entryFileName(int row) const;
    int entryMniID(int row) const;
    // Writes a template saved in the designer into the entry at once (only that column; other
    // changes of the edit state stay pending). Throws DbError.
    void storeTemplate(int row, const QByteArray& xml);

    const QList<TestItem>& testItems() const { return m_testItems; }
    // Test: the entry of the chosen menu as stored, prepared without the Chinese word functions
    // against sources() and handed to `show`; a failure is reported through the message
    // service and gives false.
    bool test(int mniID, const PreviewHandler& show);

Q_SIGNALS:
    void stateChanged();
    void entriesReloaded();
    void entryChanged(int row);

private:
    void readEntries(int selectPrintsId = -1, int fallbackRow = 0);
    void rebuildTestItems();
    bool move(int delta);
    bool apply();
    QVariant entryValue(int row, const char* field) const;

    db::Database& m_db;
    Messages& m_messages;
    std::unique_ptr<db::RecordSet> m_menus;
    std::unique_ptr<db::RecordSet> m_entries;
    SourcesProvider m_sources;
    int m_menuRow = -1;
    int m_entryRow = -1;
    bool m_editing = false;
    QList<TestItem> m_testItems;
};

} // namespace lumeno::reports
