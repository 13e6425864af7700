#pragma once
// The datasets a form (or the data module) publishes to reports under their user names, such
// as "报价列表" or "企业资料"; a print command binds them to the engine by those names.

#include "reports/engine/ReportDataset.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

namespace lumeno::db {
class RecordSet;
}

namespace lumeno::reports {

class ReportEngine;

class ReportDataSources {
public:
    // A later publication under the same name (without regard to case) replaces the earlier.
    void publish(const QString& name, std::shared_ptr<ReportDataset> dataset);
    // The record set must outlive the publication (forms unpublish when they close).
    void publish(const QString& name, db::RecordSet& recordSet);
    void unpublish(const QString& name);
    void clear() { m_sources.clear(); }

    std::shared_ptr<ReportDataset> find(const QString& name) const;
    QStringList names() const;
    bool isEmpty() const { return m_sources.isEmpty(); }

    // Binds every dataset to the engine; a name bound before (by other sources) is replaced.
    void bindTo(ReportEngine& engine) const;

private:
    struct Source {
        QString name;
        std::shared_ptr<ReportDataset> dataset;
    };
    QList<Source> m_sources;
};

} // namespace lumeno::reports
