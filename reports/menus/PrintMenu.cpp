/*
 * Builds and runs a form's print menu. ReadPrintMenu reads a print ID's entries from DicPrint
 * joined with DicPrints; BuildPrintMenu turns the available ones into actions named "mni" plus
 * mniID, adding automatic accelerators when the print's HotKey flag is non-zero. Choosing an item
 * goes through PrintTemplate, which parses the mniID back out of the action's name, reads the
 * stored template, prepares it against the TMPonChick's shared, form and current datasets and
 * hands the result to showPreview. TMPonChick carries the print ID, database, message service and
 * datasets that every one of these steps uses.
 */
#include "reports/menus/PrintMenu.h"

#include "kernel/db/DbError.h"
#include "kernel/db/Query.h"
#include "kernel/session/Messages.h"
#include "reports/engine/FunctionRegistry.h"
#include "reports/engine/PrintSources.h"
#include "reports/engine/ReportDataSources.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportTemplate.h"
#include "reports/preview/ReportPreview.h"

#include <QAction>
#include <QMenu>
#include <QSet>

namespace lumeno::reports {

namespace {

// Automatic accelerators: a caption keeps its own when no earlier item took it, otherwise the
// first letter or digit of the caption that is still free gets one.
QString withAutomaticHotKey(const QString& caption, QSet<QChar>& used)
{
    // "&&" is a literal ampersand, not an accelerator, so it does not count as the caption's own
    // key.
    const int amp = caption.indexOf(u'&');
    if (amp >= 0 && amp + 1 < caption.size() && caption.at(amp + 1) != u'&') {
        // Keys are compared upper-cased, so "&a" and "&A" claim the same key.
        const QChar own = caption.at(amp + 1).toUpper();
        if (!used.contains(own)) {
            used.insert(own);
            return caption;
        }
    }
    QString plain = caption;
    plain.remove(u'&');
    for (int i = 0; i < plain.size(); ++i) {
        const QChar c = plain.at(i);
        if (c.unicode() < 128 && c.isLetterOrNumber() && !used.contains(c.toUpper())) {
            used.insert(c.toUpper());
            return plain.left(i) + u'&' + plain.mid(i);
        }
    }
    // With no free ASCII letter or digit, the caption is returned without any accelerator.
    return plain;
}

} // namespace

// Parented to the owning form, so it lives as long as that form.
TMPonChick::TMPonChick(int printId, db::Database& db, Messages& messages, QWidget* owner)
    : QObject(owner)
    , m_printId(printId)
    , m_db(db)
    , m_messages(messages)
    , m_owner(owner)
{
}

// A preview handler set on this object takes the report; otherwise a modeless window opens and is
// deleted when closed.
void TMPonChick::showPreview(PreparedReport report) const
{
    if (m_preview) {
        m_preview(std::move(report));
        return;
    }
    auto* window = new PreviewWindow(std::move(report), m_messages, m_owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

QList<PrintMenuEntry> ReadPrintMenu(db::Database& db, int printId)
{
    // Ordering by mniID, then PrintsID, makes the menu follow the entries' numbers.
    db::Query q(db,
        QStringLiteral("SELECT p.HotKey, s.mniID, s.mniCaption, s.mniHotkey, s.mniFr3Name, s.mniCurrent FROM DicPrint p "
                       "JOIN DicPrints s ON s.PrintID = p.PrintID WHERE p.PrintID = ? ORDER BY s.mniID, s.PrintsID"));
    q.bind(printId).exec();
    QList<PrintMenuEntry> entries;
    while (q.next()) {
        PrintMenuEntry e;
        e.autoHotKeys = q.value(0).toInt() != 0;
        e.mniID = q.value(1).toInt();
        e.caption = q.value(2).toString();
        e.hotkey = q.value(3).toString().trimmed();
        e.fileName = q.value(4).toString();
        // mniCurrent counts as set when it is a non-zero number or the text "true" in any case;
        // "true" converts to 0 by toInt, hence the second test.
        e.current = q.value(5).toInt() != 0 || q.value(5).toString().compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
        entries << e;
    }
    return entries;
}

QString PrintMenuCaption(const PrintMenuEntry& entry)
{
    if (entry.hotkey.isEmpty())
        return entry.caption;
    // Example: caption 发货单 with hot key B gives "发货单 &B".
    return entry.caption + QStringLiteral(" &") + entry.hotkey;
}

void BuildPrintMenu(TMPonChick& chick, QMenu* menu)
{
    menu->clear();
    // One set for the whole menu, so no two items get the same automatic key.
    QSet<QChar> used;
    for (const PrintMenuEntry& e : ReadPrintMenu(chick.database(), chick.printId())) {
        if (!EntryAvailable(chick, e))
            continue;
        QString caption = PrintMenuCaption(e);
        if (e.autoHotKeys)
            caption = withAutomaticHotKey(caption, used);
        auto* item = new QAction(caption, menu);
        item->setObjectName(QStringLiteral("mni") + QString::number(e.mniID));
        // The connection uses the chick as its context, so it is dropped when the chick is
        // destroyed.
        QObject::connect(item, &QAction::triggered, &chick, [&chick, item] { PrintTemplate(chick, item); });
        menu->addAction(item);
    }
}

// Hides a current-record entry when no current datasets exist or the set is empty, and an entry
// whose template has a band naming a dataset that neither the form nor the shared sources publish,
// compared case-insensitively. A failed read, a missing or empty template and a parse error each
// leave the entry offered.
bool EntryAvailable(const TMPonChick& chick, const PrintMenuEntry& entry)
{
    if (entry.current && !(chick.currentDatasets() && !chick.currentDatasets()->isEmpty()))
        return false;
    QStringList published;
    for (const ReportDataSources* sources : {chick.formDatasets(), chick.sharedDatasets()})
        if (sources)
            published += sources->names();
    if (published.isEmpty())
        return true; // nothing published to judge by: the print says what is missing
    std::optional<PrintEntry> stored;
    try {
        stored = readPrintEntry(chick.database(), chick.printId(), entry.mniID);
    } catch (const db::DbError&) {
        return true;
    }
    if (!stored || stored->templateXml.trimmed().isEmpty())
        return true;
    try {
        const ReportTemplate t = ReportTemplate::fromXml(stored->templateXml);
        for (const Band& band : t.bands)
            if (!band.dataset.isEmpty() && !published.contains(band.dataset, Qt::CaseInsensitive))
                return false;
    } catch (const ReportError&) {
        return true; // offered: choosing it says what is wrong with the template
    }
    return true;
}

bool PrintTemplate(TMPonChick& chick, QAction* item)
{
    const QString name = item ? item->objectName() : QString();
    bool ok = false;
    // Only an object name like "mni12" yields an ID (12); a null item or any other name leaves ok
    // false.
    const int mniID = name.startsWith(QLatin1String("mni")) ? name.mid(3).toInt(&ok) : 0;
    if (!ok) {
        chick.messages().error(QStringLiteral("菜单项“%1”不是打印菜单的项").arg(item ? item->text() : QString()));
        return false;
    }
    return PrintTemplate(chick, mniID);
}

bool PrintTemplate(TMPonChick& chick, int mniID)
{
    // Filled with the IDs before the read, so an error raised before it succeeds can still name
    // the print and entry.
    PrintEntry entry{chick.printId(), mniID, {}, {}, {}};
    try {
        const std::optional<PrintEntry> stored = readPrintEntry(chick.database(), chick.printId(), mniID);
        if (!stored) {
            chick.messages().error(QStringLiteral("打印菜单 %1 中没有第 %2 项报表").arg(chick.printId()).arg(mniID));
            return false;
        }
        entry = *stored;
        // Raised as a ReportError so that it is reported through the same cannotPrintText message
        // as a template fault.
        if (entry.templateXml.trimmed().isEmpty())
            throw ReportError(QStringLiteral("还没有装入报表模板"));

        ReportEngine engine;
        if (chick.wordFunctions())
            registerCnWordFunctions(engine.functions());
        engine.setTemplate(ReportTemplate::fromXml(entry.templateXml));
        if (chick.sharedDatasets())
            chick.sharedDatasets()->bindTo(engine);
        if (chick.formDatasets())
            chick.formDatasets()->bindTo(engine);
        // A current-record entry needs at least one current dataset with a row; otherwise the user
        // is told to choose a record and nothing is prepared.
        if (entry.current) {
            // The record the form shows, in place of its list.
            const ReportDataSources* current = chick.currentDatasets();
            bool shown = false;
            if (current)
                for (const QString& name : current->names())
                    if (const auto dataset = current->find(name); dataset && dataset->rowCount() > 0)
                        shown = true;
            if (!shown) {
                chick.messages().information(QStringLiteral("请先在列表中选择要打印的记录。"));
                return false;
            }
            current->bindTo(engine);
        }
        PreparedReport report = engine.prepare();
        // A template without a title of its own takes the entry's caption.
        if (report.title.isEmpty())
            report.title = entry.caption;
        chick.showPreview(std::move(report));
        return true;
    } catch (const ReportError& e) {
        chick.messages().error(cannotPrintText(entry, e.message()));
    } catch (const db::DbError& e) {
        // When the read itself failed the caption is still empty, so the print and entry IDs name
        // the report, e.g. "5-3".
        const QString caption = entry.caption.isEmpty() ? QStringLiteral("%1-%2").arg(chick.printId()).arg(mniID) : entry.caption;
        chick.messages().error(QStringLiteral("报表“%1”无法读取：%2").arg(caption, e.message()));
    }
    return false;
}

} // namespace lumeno::reports
