/*
 * Keeps the print menus and the report entries of the selected menu. m_menus lists the shown
 * DicPrint menus and m_entries the DicPrints rows of the one at m_menuRow, each with a caption,
 * hotkey, position number mniID and stored template. Choosing a menu reloads the entries. New and
 * Edit enter an editing mode in which fields, order and deletions change, and Save writes them and
 * leaves it, while moving, deleting and loading a template write at once through apply. Each
 * reload rebuilds the test items and emits entriesReloaded, entryChanged and stateChanged for the
 * views. test reads one entry from the database, prepares its template with ReportEngine and
 * passes the result to a preview handler.
 */
#include "reports/manager/model/TemplateManager.h"

#include "kernel/db/Database.h"
#include "kernel/db/DbError.h"
#include "kernel/db/RecordSet.h"
#include "kernel/session/Messages.h"
#include "reports/engine/ReportDataSources.h"
#include "reports/engine/ReportEngine.h"
#include "reports/engine/ReportError.h"
#include "reports/engine/ReportTemplate.h"

#include <QFile>
#include <QFileInfo>

namespace lumeno::reports {

namespace {

const QString kPrintsID = QStringLiteral("PrintsID");
const QString kMniID = QStringLiteral("mniID");

} // namespace

// m_menus reads every shown menu at once and read-only; m_entries gets its query per menu in
// readEntries, so it stays closed until a menu is chosen.
TemplateManager::TemplateManager(db::Database& db, Messages& messages, QObject* parent)
    : QObject(parent)
    , m_db(db)
    , m_messages(messages)
    , m_menus(std::make_unique<db::RecordSet>(db))
    , m_entries(std::make_unique<db::RecordSet>(db))
{
    m_menus->setQuery(QStringLiteral("SELECT * FROM DicPrint WHERE PmShow = ? ORDER BY PrintID"), {1});
    m_menus->setPacketRecords(0);
    m_menus->setReadOnly(true);
    // Every entry at once: moving and numbering work on positions in the whole menu.
    m_entries->setPacketRecords(0);
    m_entries->setBaseTable(QStringLiteral("DicPrints"));
}

TemplateManager::~TemplateManager() = default;

// Null when no source factory is set or no menu is selected; otherwise whatever m_sources gives
// for the menu's PrintID.
std::shared_ptr<const ReportDataSources> TemplateManager::sources() const
{
    if (!m_sources || printId() < 0)
        return {};
    return m_sources(printId());
}

// Editing is cleared before selectMenu, which refuses to change menus while editing. With no
// menus, row -1 leaves the entries closed and empty.
void TemplateManager::open()
{
    m_menus->open();
    m_menuRow = -1;
    m_editing = false;
    selectMenu(m_menus->recordCount() > 0 ? 0 : -1);
}

int TemplateManager::printId() const
{
    if (m_menuRow < 0 || m_menuRow >= m_menus->recordCount())
        return -1;
    return m_menus->value(m_menuRow, QStringLiteral("PrintID")).toInt();
}

QString TemplateManager::menuName() const
{
    if (m_menuRow < 0 || m_menuRow >= m_menus->recordCount())
        return {};
    return m_menus->value(m_menuRow, QStringLiteral("PrintName")).toString();
}

// Refused while editing, since readEntries closes and reopens the entries. Row -1 is allowed and
// clears the selection.
bool TemplateManager::selectMenu(int row)
{
    if (m_editing)
        return false;
    if (row < -1 || row >= m_menus->recordCount())
        return false;
    m_menuRow = row;
    readEntries();
    return true;
}

// Reselects the entry with PrintsID selectPrintsId if it is still there. Otherwise it uses
// fallbackRow clamped to the last entry, and it picks at least row 0 whenever entries exist:
// fallback 5 of three entries gives row 2, and fallback -1 gives row 0. Without a menu the entries
// stay closed and entryCount is 0.
void TemplateManager::readEntries(int selectPrintsId, int fallbackRow)
{
    m_entries->close();
    if (printId() >= 0) {
        m_entries->setQuery(QStringLiteral("SELECT * FROM DicPrints WHERE PrintID = ? ORDER BY mniID, PrintsID"), {printId()});
        m_entries->open();
    }
    int row = -1;
    if (selectPrintsId >= 0)
        row = m_entries->locate(kPrintsID, selectPrintsId);
    if (row < 0)
        row = qBound(-1, fallbackRow, entryCount() - 1);
    m_entryRow = entryCount() > 0 ? qMax(0, row) : -1;
    rebuildTestItems();
    Q_EMIT entriesReloaded();
    Q_EMIT entryChanged(m_entryRow);
    Q_EMIT stateChanged();
}

// One test item per entry already in the database, named "mni" plus its mniID. A hotkey becomes an
// accelerator, so caption "Invoice" with hotkey F reads "Invoice &F".
void TemplateManager::rebuildTestItems()
{
    m_testItems.clear();
    for (int row = 0; row < entryCount(); ++row) {
        if (m_entries->rowState(row) == db::RecordSet::RowState::Inserted)
            continue; // not in the database yet: nothing to print
        const int id = entryMniID(row);
        QString caption = entryCaption(row);
        const QString hotkey = entryValue(row, "mniHotkey").toString().trimmed();
        if (!hotkey.isEmpty())
            caption += QStringLiteral(" &") + hotkey;
        m_testItems << TestItem{QStringLiteral("mni") + QString::number(id), caption, id};
    }
}

// Ignores out-of-range rows and the current row, so the signals fire only on a real change.
void TemplateManager::setEntryRow(int row)
{
    if (row < -1 || row >= entryCount() || row == m_entryRow)
        return;
    m_entryRow = row;
    Q_EMIT entryChanged(row);
    Q_EMIT stateChanged();
}

// Test needs only a selected menu. Reordering and deleting need editing mode, and New, Edit and
// Close are off during it.
bool TemplateManager::isEnabled(Button button) const
{
    const bool entry = m_entryRow >= 0 && m_entryRow < entryCount();
    switch (button) {
    case Button::Design:
        return entry;
    case Button::Test:
        return printId() >= 0;
    case Button::New:
        return !m_editing && printId() >= 0;
    case Button::Edit:
        return !m_editing && entry;
    case Button::Close:
        return !m_editing;
    case Button::Up:
    case Button::Down:
    case Button::Delete:
        return m_editing && entry;
    case Button::Save:
        return m_editing;
    }
    return false;
}

// An empty string first for no hotkey, then A–Z without D, then 0–9: 36 choices in all.
QStringList TemplateManager::hotkeys()
{
    QStringList keys{QString()};
    for (char c = 'A'; c <= 'Z'; ++c) {
        if (c != 'D') // the accelerator of the forms' Delete
            keys << QString(QLatin1Char(c));
    }
    for (char c = '0'; c <= '9'; ++c)
        keys << QString(QLatin1Char(c));
    return keys;
}

// Accepted only in editing mode and for four fields. A hotkey is trimmed and upper-cased, " b "
// becoming "B", and refused unless it is in hotkeys(), so "D" fails; mniCurrent is stored as a
// boolean. An unchanged value returns true without touching the row, which leaves no change
// pending.
bool TemplateManager::setEntryValue(const QString& field, const QVariant& value)
{
    if (!m_editing || m_entryRow < 0 || m_entryRow >= entryCount())
        return false;
    QVariant v = value;
    if (field.compare(QLatin1String("mniHotkey"), Qt::CaseInsensitive) == 0) {
        const QString key = value.toString().trimmed().toUpper();
        if (!hotkeys().contains(key))
            return false;
        v = key;
    } else if (field.compare(QLatin1String("mniCurrent"), Qt::CaseInsensitive) == 0) {
        v = value.toBool();
    } else if (field.compare(QLatin1String("mniCaption"), Qt::CaseInsensitive) != 0
        && field.compare(QLatin1String("mniFr3Memo"), Qt::CaseInsensitive) != 0) {
        return false;
    }
    if (m_entries->value(m_entryRow, field) == v)
        return true;
    m_entries->setValue(m_entryRow, field, v);
    return true;
}

bool TemplateManager::newEntry()
{
    if (!isEnabled(Button::New))
        return false;
    // After the highest number, not the count: with 1 and 3 left by a delete, the count would
    // give a second 3, whose entry no print menu could ever reach.
    int next = 1;
    // Entries numbered 1 and 3 give next = 4; an empty menu gives 1.
    for (int r = 0; r < entryCount(); ++r)
        next = std::max(next, m_entries->value(r, kMniID).toInt() + 1);
    QVariantMap values{{QStringLiteral("PrintID"), printId()}, {kMniID, next}, {QStringLiteral("mniCaption"), QString()},
        {QStringLiteral("mniHotkey"), QString()}, {QStringLiteral("mniFr3Name"), QString()}};
    // Prints what the menu's first entry prints (the record shown, or the list), until chosen.
    if (m_entries->fieldIndex(QStringLiteral("mniCurrent")) >= 0)
        values.insert(
            QStringLiteral("mniCurrent"), entryCount() > 0 && m_entries->value(0, QStringLiteral("mniCurrent")).toBool());
    const int row = m_entries->appendRecord(values);
    m_editing = true;
    m_entryRow = row;
    Q_EMIT entriesReloaded();
    Q_EMIT entryChanged(row);
    Q_EMIT stateChanged();
    return true;
}

bool TemplateManager::edit()
{
    if (!isEnabled(Button::Edit))
        return false;
    m_editing = true;
    Q_EMIT stateChanged();
    return true;
}

bool TemplateManager::apply()
{
    try {
        m_entries->applyUpdates();
        return true;
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("打印菜单项无法保存：%1").arg(e.message()));
        return false;
    }
}

// After writing, reloads and reselects the entry by PrintsID, or by its row when it has none.
bool TemplateManager::save()
{
    if (!isEnabled(Button::Save))
        return false;
    if (!apply())
        return false;
    m_editing = false;
    readEntries(entryValue(m_entryRow, "PrintsID").isNull() ? -1 : entryValue(m_entryRow, "PrintsID").toInt(), m_entryRow);
    return true;
}

// The selection stays at the same position, moved back to the new last entry when the last one
// went: deleting row 2 of three selects row 1. The list is not reread, and the result tells
// whether the write succeeded.
bool TemplateManager::deleteEntry()
{
    if (!isEnabled(Button::Delete))
        return false;
    const int row = m_entryRow;
    m_entries->deleteRecord(row);
    // Refused, the deletion stays pending with the other changes for the next Save.
    const bool applied = apply();
    m_entryRow = entryCount() == 0 ? -1 : qMin(row, entryCount() - 1);
    rebuildTestItems();
    Q_EMIT entriesReloaded();
    Q_EMIT entryChanged(m_entryRow);
    Q_EMIT stateChanged();
    return applied;
}

bool TemplateManager::moveUp()
{
    return move(-1);
}

bool TemplateManager::moveDown()
{
    return move(1);
}

// Swaps the 1-based positions of the entry and its neighbour: moving row 2 up gives it mniID 2 and
// row 1 mniID 3, and the reload, ordered by mniID, shows them swapped. A failed write reverts both
// rows. Afterwards the moved entry is reselected by PrintsID, with the neighbour's row as the
// fallback.
bool TemplateManager::move(int delta)
{
    if (!isEnabled(delta < 0 ? Button::Up : Button::Down))
        return false;
    const int row = m_entryRow;
    const int other = row + delta;
    if (other < 0 || other >= entryCount()) {
        m_messages.information(QString::fromUtf8(delta < 0 ? kFirstMessage : kLastMessage));
        return false;
    }
    // Positions, not the numbers the entries had, are written: a menu with gaps left by
    // deletions closes them pair by pair as entries move.
    const int r = row + 1;
    m_entries->setValue(row, kMniID, r + delta);
    m_entries->setValue(other, kMniID, r);
    if (!apply()) {
        m_entries->revertRecord(row);
        m_entries->revertRecord(other);
        return false;
    }
    const QVariant moved = entryValue(row, "PrintsID");
    readEntries(moved.isNull() ? -1 : moved.toInt(), other);
    return true;
}

// An empty path means the choice was cancelled.
bool TemplateManager::loadTemplateFile()
{
    if (!m_editing || m_entryRow < 0)
        return false;
    const QString path = m_messages.chooseOpenFile(QStringLiteral("打开报表文件"), QString(), QString::fromUtf8(kFileFilter));
    if (path.isEmpty())
        return false;
    return loadTemplateFile(path);
}

// Reads the whole file and parses it only to check it, dropping the result. The file name and raw
// bytes then go into the entry and are written at once, without waiting for Save.
bool TemplateManager::loadTemplateFile(const QString& path)
{
    if (!m_editing || m_entryRow < 0 || m_entryRow >= entryCount())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        m_messages.error(QStringLiteral("无法读取报表文件“%1”：%2").arg(path, file.errorString()));
        return false;
    }
    const QByteArray content = file.readAll();
    // A file that is not a template would make every print from the entry fail; the entry
    // keeps the template it had.
    try {
        ReportTemplate::fromXml(content);
    } catch (const ReportError& e) {
        m_messages.error(QStringLiteral("“%1”不是报表文件：%2").arg(QFileInfo(path).fileName(), e.message()));
        return false;
    }
    const int row = m_entryRow;
    m_entries->setValue(row, QStringLiteral("mniFr3Name"), QFileInfo(path).fileName());
    m_entries->setValue(row, QStringLiteral("mniFr3file"), content);
    if (!apply())
        return false;
    rebuildTestItems();
    Q_EMIT entryChanged(row);
    Q_EMIT stateChanged();
    return true;
}

// 0 while no menu is selected, since the entries are then closed.
int TemplateManager::entryCount() const
{
    return m_entries->isOpen() ? m_entries->recordCount() : 0;
}

// Out-of-range rows give a null QVariant, so the accessors below give 0 or empty values.
QVariant TemplateManager::entryValue(int row, const char* field) const
{
    if (row < 0 || row >= entryCount())
        return {};
    return m_entries->value(row, QLatin1String(field));
}

QByteArray TemplateManager::entryTemplate(int row) const
{
    return entryValue(row, "mniFr3file").toByteArray();
}

QString TemplateManager::entryCaption(int row) const
{
    return entryValue(row, "mniCaption").toString();
}

QString TemplateManager::entryFileName(int row) const
{
    return entryValue(row, "mniFr3Name").toString();
}

int TemplateManager::entryMniID(int row) const
{
    return entryValue(row, "mniID").toInt();
}

// Failures are thrown as DbError for the caller to report. A new entry is written with all its
// pending changes. A saved one gets only its template column updated straight in the database, and
// an update that touches no row means the entry was deleted elsewhere.
void TemplateManager::storeTemplate(int row, const QByteArray& xml)
{
    if (row < 0 || row >= entryCount())
        throw db::DbError(QStringLiteral("没有选择打印菜单项"));
    const QVariant id = entryValue(row, "PrintsID");
    if (id.isNull()) {
        // An entry not in the database yet goes there with the template.
        m_entries->setValue(row, QStringLiteral("mniFr3file"), xml);
        m_entries->applyUpdates();
        rebuildTestItems();
    } else {
        // An entry another workstation deleted meanwhile must not look saved.
        if (m_db.exec(QStringLiteral("UPDATE DicPrints SET mniFr3file = ? WHERE PrintsID = ?"), {xml, id}) == 0)
            throw db::DbError(QStringLiteral("打印菜单项“%1”已经不在数据库中").arg(entryCaption(row)));
        if (!m_entries->hasPendingChanges())
            readEntries(id.toInt(), row);
        else // stored: the other changes stay pending for Save
            m_entries->setStoredValue(row, QStringLiteral("mniFr3file"), xml);
    }
    Q_EMIT entryChanged(row);
}

// Reads the entry straight from the database by PrintID and mniID, taking the lowest PrintsID when
// numbers repeat, so unsaved edits are not what gets printed. Until it is read, the caption is
// menu and entry number, such as "3-2". A blank template, one that does not parse or a failed
// preparation is reported with the caption and file name. When show is empty, the report is
// prepared and dropped and true is still returned.
bool TemplateManager::test(int mniID, const PreviewHandler& show)
{
    const int id = printId();
    QString caption = QStringLiteral("%1-%2").arg(id).arg(mniID);
    QString fileName;
    try {
        QVariant xml;
        {
            db::RecordSet entry(m_db);
            entry.setReadOnly(true);
            entry.setQuery(
                QStringLiteral("SELECT mniCaption, mniFr3Name, mniFr3file FROM DicPrints WHERE PrintID = ? AND mniID = ? "
                               "ORDER BY PrintsID"),
                {id, mniID});
            entry.open();
            if (entry.recordCount() == 0) {
                m_messages.error(QStringLiteral("打印菜单 %1 中没有第 %2 项报表").arg(id).arg(mniID));
                return false;
            }
            caption = entry.value(0, 0).toString();
            fileName = entry.value(0, 1).toString();
            xml = entry.value(0, 2);
        }
        const QByteArray bytes = xml.toByteArray();
        if (bytes.trimmed().isEmpty())
            throw ReportError(QStringLiteral("还没有装入报表模板"));
        // The word functions are left out here: a template that needs them shows it in Test.
        ReportEngine engine;
        engine.setTemplate(ReportTemplate::fromXml(bytes));
        // Without data sources the engine prepares with nothing bound.
        const std::shared_ptr<const ReportDataSources> data = sources();
        if (data)
            data->bindTo(engine);
        PreparedReport report = engine.prepare();
        // A template without a title takes the entry's caption.
        if (report.title.isEmpty())
            report.title = caption;
        if (show)
            show(std::move(report));
        return true;
    } catch (const ReportError& e) {
        const QString what = fileName.isEmpty() ? QStringLiteral("报表“%1”").arg(caption)
                                                : QStringLiteral("报表“%1”（%2）").arg(caption, fileName);
        m_messages.error(QStringLiteral("%1无法打印：%2").arg(what, e.message()));
    } catch (const db::DbError& e) {
        m_messages.error(QStringLiteral("报表“%1”无法读取：%2").arg(caption, e.message()));
    }
    return false;
}

} // namespace lumeno::reports
