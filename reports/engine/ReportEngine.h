#pragma once
// Prepares a report: a template, the datasets bound to it by name and the functions its
// expressions may call become pages of primitives, ready to be painted.
//
// Bands: the report title on the first page, the page header on every page (its first-page
// flag aside), then each master block: [MasterHeader] [GroupHeader...] MasterData, the detail
// blocks [DetailHeader] DetailData [DetailFooter] of each master row (a detail whose masterBand
// names an earlier detail band prints under each row of that band instead: components under
// their item; one without a dataset prints once under each row it follows; a footer closes the
// innermost detail still open), [GroupFooter...] (the first
// footer closes the innermost group) and [MasterFooter]; the summary after the last block; the
// page footer at the bottom of every page, its height kept free for it; the overlay and the page
// objects over everything. Headers that repeat are printed again at the top of every page their
// data runs onto. A band holding a text that may grow (canGrow) and taller than the rest of the
// page is split where the page ends: between lines of its texts, across its lines and
// rectangles, above its pictures and barcodes; the rest continues on the next pages under their
// headers, however many it takes. Any other band that does not fit goes to the next page, and
// one taller than the room a page offers is cut at the page end with a warning.
//
// Totals SUM/COUNT/AVG/MIN/MAX(expr, Band, Scope) add up the rows of the data band Band as they
// are printed; they start again with the page (in page headers and footers), the group (in group
// headers and footers), the run of their data band (in master and detail headers and footers and
// in the data band itself) or never (in the title and the summary), unless Scope says otherwise.
// Line# counts the rows of the innermost data band being printed, from 1 in each group and each
// detail run. TotalPages# is filled in once every page is known.

#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/PreparedReport.h"
#include "reports/engine/ReportDataset.h"
#include "reports/engine/ReportTemplate.h"

#include <memory>

namespace lumeno::db {
class RecordSet;
}

namespace lumeno::reports {

class ReportEngine {
public:
    // With the standard functions; the caller adds its own (registerCnWordFunctions, ...).
    ReportEngine();
    ~ReportEngine();
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    FunctionRegistry& functions() { return m_functions; }
    const FunctionRegistry& functions() const { return m_functions; }

    void setTemplate(const ReportTemplate& reportTemplate) { m_template = reportTemplate; }
    const ReportTemplate& reportTemplate() const { return m_template; }

    // Binds a dataset under the name templates use; a later binding of the same name (without
    // regard to case) replaces the earlier one.
    void bindDataset(const QString& name, std::shared_ptr<ReportDataset> dataset);
    void bindRecordSet(const QString& name, db::RecordSet& recordSet);
    void clearDatasets();
    ReportDataset* dataset(const QString& name) const;
    QStringList datasetNames() const;

    // Where pictures named by a path come from: the application home's Images folder unless
    // set. A path outside it (a shared template, or a data field, naming any file of the
    // printing user's disk) is refused with a warning and the picture left out; pictures
    // stored in the account set come as data and need no folder.
    void setPictureFolder(const QString& folder) { m_pictureFolder = folder; }
    QString pictureFolder() const;

    // Checks the template against the bound datasets and the functions without preparing it;
    // throws ReportError naming the band, the object and the fault.
    void check() const;
    // Throws ReportError as check() does; values that cannot be computed for one row become
    // warnings of the result, and the object prints without them.
    PreparedReport prepare() const;

private:
    struct Binding {
        QString name;
        std::shared_ptr<ReportDataset> dataset;
    };

    FunctionRegistry m_functions;
    ReportTemplate m_template;
    QList<Binding> m_datasets;
    QString m_pictureFolder;
};

} // namespace lumeno::reports
