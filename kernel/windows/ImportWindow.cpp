/*
 * A dialog over an owned ImportMapping: the user picks a sheet and, for each table field, a
 * workbook column, and every choice goes straight into the mapping. The import command does one of
 * two things. It either reads the rows and hands them to a sink the caller set, or it runs the
 * mapping's own import after checking the right for each type tree the rows would enter. Exchange
 * and database errors raised by a step are shown as messages and end that step. ImportExcelWindow
 * builds the mapping for a grid and runs the dialog modally.
 */
#include "kernel/windows/ImportWindow.h"

#include "kernel/db/DbError.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/exchange/Workbook.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/session/Messages.h"
#include "kernel/ui/HelpRequest.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumeno::windows {

ImportWindow::ImportWindow(WindowContext context, std::unique_ptr<exchange::ImportMapping> mapping, QWidget* parent)
    : QDialog(parent)
    , m_context(std::move(context))
    , m_mapping(std::move(mapping))
{
    setObjectName(QStringLiteral("frmImport"));
    setWindowTitle(QStringLiteral("设置字段映射"));
    m_fields = new QTableWidget(0, 2, this);
    m_fields->setObjectName(QStringLiteral("dbgrdhImport"));
    m_fields->setHorizontalHeaderLabels({QStringLiteral("程序字段"), QStringLiteral("Excel字段")});
    m_fields->horizontalHeader()->setStretchLastSection(true);
    m_fields->setColumnWidth(0, 180);
    m_fields->verticalHeader()->hide();
    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("lblRecordCount"));
    auto* note = new QLabel(QStringLiteral("导入时显示进度，可随时取消；导入失败时不会写入任何数据。"), this);
    m_sheets = new QComboBox(this);
    m_sheets->setObjectName(QStringLiteral("cbbSheet"));
    // The names are filled in before the index signal is connected below, so adding them does not
    // call chooseSheet.
    m_sheets->addItems(m_mapping->sheetNames());
    auto* sheetRow = new QHBoxLayout;
    sheetRow->addWidget(new QLabel(QStringLiteral("表名："), this));
    sheetRow->addWidget(m_sheets, 1);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* help = buttons->addButton(QStringLiteral("帮助文件 (&H)"), QDialogButtonBox::HelpRole);
    help->setObjectName(QStringLiteral("btnHelp"));
    QPushButton* import = buttons->addButton(QStringLiteral("导入 (&I)"), QDialogButtonBox::ActionRole);
    import->setObjectName(QStringLiteral("btnImport"));
    QPushButton* quit = buttons->addButton(QStringLiteral("退出 (&Q)"), QDialogButtonBox::RejectRole);
    quit->setObjectName(QStringLiteral("btnQuit"));
    connect(import, &QPushButton::clicked, this, &ImportWindow::importRows);
    connect(quit, &QPushButton::clicked, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [this] { ui::requestHelp(this); });

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sheetRow);
    layout->addWidget(m_fields, 1);
    layout->addWidget(m_count);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(520, 560);

    connect(m_sheets, &QComboBox::currentIndexChanged, this, &ImportWindow::chooseSheet);
    // The mapping's stored sheet is preferred, then the first sheet, then -1 for a workbook with
    // no sheets.
    chooseSheet(m_mapping->sheet() >= 0 ? m_mapping->sheet() : (m_sheets->count() > 0 ? 0 : -1));
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::chooseSheet(int index)
{
    m_mapping->selectSheet(index);
    // Setting the index emits currentIndexChanged, which re-enters this method with the same
    // index; on that pass the comparison is equal and nothing more is set.
    if (m_sheets->currentIndex() != index)
        m_sheets->setCurrentIndex(index);
    // A workbook without a sheet keeps the window's first text.
    m_count->setText(index < 0 ? QString::fromUtf8(exchange::kInitialCountText) : m_mapping->rowCountText());
    fillFields();
}

void ImportWindow::fillFields()
{
    const QStringList choices = m_mapping->headerChoices();
    const QList<exchange::ImportField>& fields = m_mapping->fields();
    // The rows are rebuilt on each sheet change because the header choices come from the sheet;
    // setItem and setCellWidget replace the old cells.
    m_fields->setRowCount(int(fields.size()));
    for (int r = 0; r < fields.size(); ++r) {
        auto* caption = new QTableWidgetItem(fields[r].caption);
        caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
        m_fields->setItem(r, 0, caption);
        auto* box = new QComboBox(m_fields);
        box->addItems(choices);
        box->setCurrentText(fields[r].xlsField);
        box->setEnabled(fields[r].importable);
        // The row index r is captured, so table row r must stay the mapping's field r.
        connect(box, &QComboBox::currentTextChanged, this, [this, r](const QString& text) { m_mapping->setXlsField(r, text); });
        m_fields->setCellWidget(r, 1, box);
    }
}

void ImportWindow::setExcelField(int row, const QString& header)
{
    if (auto* box = qobject_cast<QComboBox*>(m_fields->cellWidget(row, 1)))
        box->setCurrentText(header);
    // The mapping is also written directly. On a non-editable box, setCurrentText changes nothing
    // when no item matches, and then no signal would carry the header.
    m_mapping->setXlsField(row, header);
}

QString typeEditorRight(const QString& group)
{
    static const QHash<QString, QString> rights
        = {{QStringLiteral("商品"), QStringLiteral("S02M01A01")}, {QStringLiteral("客户"), QStringLiteral("S02M02A01")},
            {QStringLiteral("供应商"), QStringLiteral("S02M03A01")}, {QStringLiteral("壳体"), QStringLiteral("Y01Y01A3B01")}};
    // The group is trimmed before lookup. A group not in the table gives an empty right, which
    // importRows treats as needing no check.
    return rights.value(group.trimmed());
}

QStringList importedTypeGroups(const exchange::ImportMapping& mapping)
{
    // Only a DicType import with a workbook and a chosen sheet can write type trees; every other
    // case returns no groups.
    if (mapping.tableName().compare(QStringLiteral("DicType"), Qt::CaseInsensitive) != 0 || !mapping.hasWorkbook()
        || mapping.sheet() < 0)
        return {};
    // As the import reads the sheet: a column filled from several workbook columns takes the
    // first that holds a value. A row without a group goes into no tree an editor shows.
    QList<int> groupColumns;
    // Pairs with a negative position take no workbook column and are skipped.
    for (const exchange::ImportPair& p : mapping.pairs())
        if (p.position >= 0 && p.column.compare(QStringLiteral("TypeGroup"), Qt::CaseInsensitive) == 0)
            groupColumns << p.position;
    auto text = [](const QVariantList& cells, int position) {
        // A row shorter than the position gives an empty text instead of reading past the cells.
        return position < cells.size() ? exchange::WorkbookReader::cellText(cells[position]).trimmed() : QString();
    };
    const std::unique_ptr<exchange::WorkbookReader> workbook = exchange::WorkbookReader::open(mapping.workbookFile());
    workbook->selectSheet(mapping.sheet());
    QStringList groups;
    int rowNumber = 0;
    QVariantList cells;
    while (workbook->nextRow(rowNumber, cells)) {
        if (rowNumber <= 1)
            continue; // the header row
        QString group;
        // Example: with TypeGroup taken from positions 2 and 5, a row that is empty at 2 and holds
        // "X" at 5 yields group "X".
        for (const int p : std::as_const(groupColumns)) {
            group = text(cells, p);
            if (!group.isEmpty())
                break;
        }
        // Duplicates are dropped, so each group appears once, in the place of its first row.
        if (!group.isEmpty() && !groups.contains(group))
            groups << group;
    }
    return groups;
}

bool ImportWindow::importRows()
{
    // A step that fails shows why and ends the import; nothing was written by it.
    auto shown = [this](const std::function<bool()>& step) {
        try {
            return step();
        } catch (const exchange::ExchangeError& e) {
            m_context.messages.error(e.message());
        } catch (const db::DbError& e) {
            m_context.messages.error(e.message());
        }
        return false;
    };
    if (m_sink) {
        const bool taken = shown([this] {
            // The mapping is saved before anything is read, so the choices are kept even when no
            // sheet is chosen or reading is cancelled.
            m_mapping->saveMapping();
            if (m_mapping->sheet() < 0) {
                m_context.messages.information(QString::fromUtf8(exchange::kNoSheetText));
                return false;
            }
            bool cancelled = false;
            const QList<exchange::ImportedRow> rows
                = m_mapping->readRows(forms::progressCallback(this, QStringLiteral("正在读取工作簿")), &cancelled);
            if (cancelled) {
                m_context.messages.information(QString::fromUtf8(exchange::kImportCancelledText));
                return false;
            }
            return m_sink(rows);
        });
        // Only a sink that returns true closes the dialog; otherwise the dialog stays open with
        // the mapping as chosen.
        if (taken)
            accept();
        return taken;
    }
    const bool allowed = shown([this] {
        // The whole sheet is read once to collect the groups. The first refused right returns
        // false, and no import runs.
        for (const QString& group : importedTypeGroups(*m_mapping)) {
            const QString right = typeEditorRight(group);
            if (!right.isEmpty() && m_context.refused(right))
                return false;
        }
        return true;
    });
    // This short-circuits: the import runs only when every right was granted, and it counts as
    // done only when its status is Imported.
    return allowed && shown([this] {
        const exchange::ImportResult r
            = m_mapping->import(m_context.messages, forms::progressCallback(this, QStringLiteral("正在导入数据")));
        return r.status == exchange::ImportResult::Status::Imported;
    });
}

void ImportExcelWindow(WindowContext context, int gridId, QWidget* parent)
{
    std::unique_ptr<exchange::ImportMapping> mapping;
    try {
        mapping = exchange::ImportExcel(context.db, context.messages, gridId);
    } catch (const db::DbError& e) {
        context.messages.error(e.message());
        return;
    }
    // When ImportExcel gives no mapping, no window is shown.
    if (!mapping)
        return;
    ImportWindow window(std::move(context), std::move(mapping), parent);
    // Modal; the window lives on the stack and is destroyed, together with its mapping, when exec
    // returns.
    window.exec();
}

} // namespace lumeno::windows
