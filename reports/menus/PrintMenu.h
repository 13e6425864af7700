#pragma once
// The print menu of a form: its entries come from DicPrint/DicPrints by the form's print ID,
// and choosing one loads that entry's template from the database, binds the datasets the form
// and the data module publish, prepares the report and shows it in the preview.

#include "reports/engine/PreparedReport.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QAction;
class QMenu;
class QWidget;

namespace lumeno {
class Messages;
}
namespace lumeno::db {
class Database;
}

namespace lumeno::reports {

class ReportDataSources;

// The click object a printable form creates with its print ID; the entries of its menu point to it.
class TMPonChick : public QObject {
    Q_OBJECT
public:
    using PreviewHandler = std::function<void(PreparedReport report)>;

    TMPonChick(int printId, db::Database& db, Messages& messages, QWidget* owner = nullptr);

    int printId() const { return m_printId; }
    db::Database& database() const { return m_db; }
    Messages& messages() const { return m_messages; }
    QWidget* owner() const { return m_owner; }

    // The form's own datasets; they win over the shared ones of the same name.
    void setFormDatasets(const ReportDataSources* sources) { m_formSources = sources; }
    // The record the form shows, under the names of the form's lists: what an entry that
    // prints the current record reads in their place.
    void setCurrentDatasets(const ReportDataSources* sources) { m_currentSources = sources; }
    const ReportDataSources* currentDatasets() const { return m_currentSources; }
    // What every report may read: the data module's company and operator records.
    void setSharedDatasets(const ReportDataSources* sources) { m_sharedSources = sources; }
    const ReportDataSources* formDatasets() const { return m_formSources; }
    const ReportDataSources* sharedDatasets() const { return m_sharedSources; }

    // The Chinese word functions are offered to templates unless turned off (the template
    // manager's Test prints without them).
    void setWordFunctions(bool on) { m_wordFunctions = on; }
    bool wordFunctions() const { return m_wordFunctions; }

    // What happens with a prepared report; by default a preview window owned by the form.
    void setPreviewHandler(PreviewHandler handler) { m_preview = std::move(handler); }
    void showPreview(PreparedReport report) const;

private:
    int m_printId;
    db::Database& m_db;
    Messages& m_messages;
    QWidget* m_owner;
    const ReportDataSources* m_formSources = nullptr;
    const ReportDataSources* m_sharedSources = nullptr;
    const ReportDataSources* m_currentSources = nullptr;
    bool m_wordFunctions = true;
    PreviewHandler m_preview;
};

struct PrintMenuEntry {
    int mniID = 0;
    QString caption; // mniCaption
    QString hotkey; // mniHotkey
    QString fileName; // mniFr3Name
    bool autoHotKeys = false; // the menu's HotKey is non-zero
    bool current = false; // mniCurrent: prints the record the form shows
};

// The entries of a print menu in their order (DicPrint joined with DicPrints, by mniID).
QList<PrintMenuEntry> ReadPrintMenu(db::Database& db, int printId);
// The caption shown: mniCaption, followed by " &" and the hot key when there is one.
QString PrintMenuCaption(const PrintMenuEntry& entry);

// Empties the menu and fills it with the entries of the click object's print ID: items named
// "mni" + mniID whose action is PrintTemplate with the click object. An entry whose template
// reads a dataset that neither the form nor the data module publishes is not offered there
// (one print menu may serve several forms); nor is an entry of the current record where the
// form shows none.
void BuildPrintMenu(TMPonChick& chick, QMenu* menu);
// Whether the entry can print where the click object's datasets are published.
bool EntryAvailable(const TMPonChick& chick, const PrintMenuEntry& entry);

// The action of a print-menu item: the entry number from the item's name, its template read
// from DicPrints, prepared and shown. A template that cannot be read or prepared is reported
// through the message service, naming the entry, its file and the reason; false then.
bool PrintTemplate(TMPonChick& chick, QAction* item);
// The same for an entry number, without a menu item.
bool PrintTemplate(TMPonChick& chick, int mniID);

} // namespace lumeno::reports
