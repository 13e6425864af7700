#pragma once
// What register and search forms ask of the window that shows them: pages in the tab area
// (a page opened by a form closes with it), closing their own page, and the dictionary editor.

#include <QList>
#include <QPair>
#include <QString>

#include <functional>

class QMenu;
class QObject;
class QWidget;

namespace lumeno::db {
class RecordSet;
}

namespace lumeno::forms {

// A record set a form publishes to its reports under a report dataset name; `currentRow`
// (where the form shows one record of it) gives the row of that record, -1 for none, for the
// entries that print the current record.
struct ReportDatasetSource {
    QString name;
    db::RecordSet* records = nullptr;
    std::function<int()> currentRow;
    // Run before a report reads the records (a set the form reads only when it prints).
    std::function<void()> prepare;
    // The place shows one record (an edit dialog): every entry prints that record.
    bool currentOnly = false;
};
using ReportDatasets = QList<ReportDatasetSource>;

class RegisterHost {
public:
    virtual ~RegisterHost() = default;
    virtual QWidget* openPage(
        const QString& caption, const QString& name, const std::function<QWidget*(QWidget* parent)>& factory, QObject* owner)
        = 0;
    virtual void closePage(QWidget* form) = 0;
    // The DicOther editor for one type; false when it is not available.
    virtual bool showOtherDict(const QString& otherType, const QString& title) = 0;
    virtual bool hasOtherDict() const = 0;
    // The type tree editor of a DicType group; false when it is not available.
    virtual bool showTypeDict(const QString& typeGroup)
    {
        Q_UNUSED(typeGroup);
        return false;
    }
    virtual bool hasTypeDict() const { return false; }
    // The Excel import of a grid's table; false when it is not available.
    virtual bool importExcel(int gridId)
    {
        Q_UNUSED(gridId);
        return false;
    }
    // The client and supplier chooser dropped down below `below` for `form`; `chosen` receives
    // the name picked. False when there is no chooser.
    virtual bool dropDownPartnerChooser(QWidget* below, QWidget* form, const std::function<void(const QString&)>& chosen)
    {
        Q_UNUSED(below);
        Q_UNUSED(form);
        Q_UNUSED(chosen);
        return false;
    }
    virtual bool hasPartnerChooser() const { return false; }
    // Fills a print menu for a print ID with the form's datasets; false when printing is not
    // available.
    virtual bool buildPrintMenu(int printId, QMenu* menu, QWidget* form, const ReportDatasets& datasets) = 0;
};

} // namespace lumeno::forms
