#pragma once
// The field-mapping window "设置字段映射" of an Excel import: the sheet, the workbook columns
// chosen for the table's fields, the row count, and the import itself.

#include "kernel/windows/WindowContext.h"

#include <QDialog>

#include <functional>
#include <memory>

class QComboBox;
class QLabel;
class QTableWidget;

namespace lumeno::exchange {
class ImportMapping;
struct ImportedRow;
} // namespace lumeno::exchange

namespace lumeno::windows {

class ImportWindow : public QDialog {
    Q_OBJECT
public:
    ImportWindow(WindowContext context, std::unique_ptr<exchange::ImportMapping> mapping, QWidget* parent = nullptr);
    ~ImportWindow() override;

    exchange::ImportMapping& mapping() { return *m_mapping; }
    QTableWidget* fields() const { return m_fields; }
    QComboBox* sheets() const { return m_sheets; }
    QLabel* countLabel() const { return m_count; }
    void chooseSheet(int index);
    // The chosen Excel column of a mapping row.
    void setExcelField(int row, const QString& header);
    // "导入 (&I)". Types are written only with the right of the editor of each type tree the
    // rows go into (logged, as the editor's own command is).
    bool importRows();
    // Rows for a form instead of the table: "导入" reads the sheet with the mapping and hands
    // the typed rows over; the window closes when the sink takes them (returns true).
    using RowSink = std::function<bool(const QList<exchange::ImportedRow>& rows)>;
    void setRowSink(RowSink sink) { m_sink = std::move(sink); }

private:
    void fillFields();

    WindowContext m_context;
    std::unique_ptr<exchange::ImportMapping> m_mapping;
    QTableWidget* m_fields;
    QComboBox* m_sheets;
    QLabel* m_count;
    RowSink m_sink;
};

// The type trees (DicType.TypeGroup) the rows of the mapping's chosen sheet would write into,
// in the order they first appear; empty when the mapping does not import into DicType.
QStringList importedTypeGroups(const exchange::ImportMapping& mapping);
// The right of the editor of a type tree ("商品类别", "客户类别", ...); empty for a group that
// no editor shows.
QString typeEditorRight(const QString& group);

// The import command of a grid (4 goods, 9 clients, 10 suppliers, 36 types, 25 labels, 26 cards):
// asks for the workbook, then shows the mapping window.
void ImportExcelWindow(WindowContext context, int gridId, QWidget* parent = nullptr);

} // namespace lumeno::windows
