/*
 * Keeps an ordered list of name and dataset pairs, where every lookup, replacement and removal
 * compares names without regard to case; bindTo hands each pair to the engine in that order.
 */
#include "reports/engine/ReportDataSources.h"

#include "reports/engine/ReportEngine.h"

namespace lumeno::reports {

void ReportDataSources::publish(const QString& name, std::shared_ptr<ReportDataset> dataset)
{
    // A replaced dataset keeps its place and its first spelling of the name, so names() still
    // lists it where it was first published.
    for (Source& s : m_sources) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0) {
            s.dataset = std::move(dataset);
            return;
        }
    }
    m_sources << Source{name, std::move(dataset)};
}

void ReportDataSources::publish(const QString& name, db::RecordSet& recordSet)
{
    publish(name, std::make_shared<RecordSetDataset>(recordSet));
}

void ReportDataSources::unpublish(const QString& name)
{
    m_sources.removeIf([&](const Source& s) { return s.name.compare(name, Qt::CaseInsensitive) == 0; });
}

std::shared_ptr<ReportDataset> ReportDataSources::find(const QString& name) const
{
    for (const Source& s : m_sources) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s.dataset;
    }
    // An unknown name gives a null pointer.
    return {};
}

QStringList ReportDataSources::names() const
{
    QStringList out;
    for (const Source& s : m_sources)
        out << s.name;
    return out;
}

void ReportDataSources::bindTo(ReportEngine& engine) const
{
    for (const Source& s : m_sources)
        engine.bindDataset(s.name, s.dataset);
}

} // namespace lumeno::reports
