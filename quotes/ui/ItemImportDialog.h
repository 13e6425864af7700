#pragma once
// The goods a workbook of items names that the catalogue lacks: for each, create it, take a
// goods of the catalogue instead, or keep the line as the workbook typed it.

#include <QDialog>

class QTableWidget;

namespace lumeno {
class Messages;
}

namespace lumeno::quotes {

class ItemWorkbookImport;

class UnknownGoodsDialog : public QDialog {
    Q_OBJECT
public:
    UnknownGoodsDialog(ItemWorkbookImport& import, Messages& messages, QWidget* parent = nullptr);

    QTableWidget* table() const { return m_table; }
    // "确定": the choices go to the import and are checked; the dialog stays open with the
    // reason when one does not hold.
    void accept() override;

private:
    ItemWorkbookImport& m_import;
    Messages& m_messages;
    QTableWidget* m_table;
};

} // namespace lumeno::quotes
