#include "kernel/windows/ImportWindow.h"

#include "kernel/db/DbError.h"
#include "kernel/exchange/ImportExcel.h"
#include "kernel/forms/ui/ProgressDialog.h"
#include "kernel/session/Messages.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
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

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(sheetRow);
    layout->addWidget(m_fields, 1);
    layout->addWidget(m_count);
    layout->addWidget(note);
    layout->addWidget(buttons);
    resize(520, 560);

    connect(m_sheets, &QComboBox::currentIndexChanged, this, &ImportWindow::chooseSheet);
    chooseSheet(m_mapping->sheet() >= 0 ? m_mapping->sheet() : (m_sheets->count() > 0 ? 0 : -1));
}

ImportWindow::~ImportWindow() = default;

void ImportWindow::chooseSheet(int index)
{
    m_mapping->selectSheet(index);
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
    m_fields->setRowCount(int(fields.size()));
    for (int r = 0; r < fields.size(); ++r) {
        auto* caption = new QTableWidgetItem(fields[r].caption);
        caption->setFlags(caption->flags() & ~Qt::ItemIsEditable);
        m_fields->setItem(r, 0, caption);
        auto* box = new QComboBox(m_fields);
        box->addItems(choices);
        box->setCurrentText(fields[r].xlsField);
        box->setEnabled(fields[r].importable);
        connect(box, &QComboBox::currentTextChanged, this, [this, r](const QString& text) { m_mapping->setXlsField(r, text); });
        m_fields->setCellWidget(r, 1, box);
    }
}

void ImportWindow::setExcelField(int row, const QString& header)
{
    if (auto* box = qobject_cast<QComboBox*>(m_fields->cellWidget(row, 1)))
        box->setCurrentText(header);
    m_mapping->setXlsField(row, header);
}

bool ImportWindow::importRows()
{
    try {
        const exchange::ImportResult r
            = m_mapping->import(m_context.messages, forms::progressCallback(this, QStringLiteral("正在导入数据")));
        return r.status == exchange::ImportResult::Status::Imported;
    } catch (const db::DbError& e) {
        m_context.messages.error(e.message());
        return false;
    }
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
    if (!mapping)
        return;
    ImportWindow window(std::move(context), std::move(mapping), parent);
    window.exec();
}

} // namespace lumeno::windows
