/*
 * Shows each goods of the import's unknownGoods list on one row: the workbook rows that name it,
 * its code, name and spec, a combo for what to do with it, and an editable goods code. Table row r
 * stands for entry r of that list, so the list must keep its size and order while the dialog is
 * open. On "确定", accept writes the combos and codes back into the entries and lets the import
 * check them. The dialog closes only when the check finds nothing, and stays open after showing
 * the message or the database error.
 */
#include "quotes/ui/ItemImportDialog.h"

#include "kernel/db/DbError.h"
#include "kernel/session/Messages.h"
#include "quotes/workbook/ItemWorkbook.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace lumeno::quotes {

namespace {
// The order matches the header labels below: the first four texts of a row fill Rows to Spec by
// their index, and ColumnCount sets the table's width.
enum Column { Rows, Code, Name, Spec, Action, ChosenCode, ColumnCount };
}

UnknownGoodsDialog::UnknownGoodsDialog(ItemWorkbookImport& import, Messages& messages, QWidget* parent)
    : QDialog(parent)
    , m_import(import)
    , m_messages(messages)
{
    setObjectName(QStringLiteral("frmUnknownGoods"));
    setWindowTitle(QStringLiteral("商品资料中没有的商品"));
    auto* note = new QLabel(QStringLiteral("工作簿中的这些商品在商品资料中找不到（按编号和名称都没有找到）。请为每一个选择："
                                           "新建商品（填写商品编号）、选用已有商品（填写它的编号），或按原样导入。"),
        this);
    note->setWordWrap(true);
    m_table = new QTableWidget(0, ColumnCount, this);
    m_table->setObjectName(QStringLiteral("dbgrdhUnknownGoods"));
    m_table->setHorizontalHeaderLabels({QStringLiteral("工作簿行"), QStringLiteral("编号"), QStringLiteral("名称"),
        QStringLiteral("规格"), QStringLiteral("处理"), QStringLiteral("商品编号")});
    m_table->verticalHeader()->hide();
    m_table->horizontalHeader()->setStretchLastSection(true);
    const QList<UnknownGoods>& unknown = m_import.unknownGoods();
    m_table->setRowCount(int(unknown.size()));
    for (int r = 0; r < unknown.size(); ++r) {
        const UnknownGoods& u = unknown[r];
        QStringList rows;
        // At most five workbook rows are listed. For rows 3, 4, 9, 10, 12 and 15 the cell shows
        // "3, 4, 9, 10, 12, …".
        for (const int row : u.rows.mid(0, 5))
            rows << QString::number(row);
        if (u.rows.size() > 5)
            rows << QStringLiteral("…");
        const QStringList texts{rows.join(QStringLiteral(", ")), u.code, u.name, u.spec};
        for (int c = 0; c < texts.size(); ++c) {
            auto* item = new QTableWidgetItem(texts[c]);
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            m_table->setItem(r, c, item);
        }
        auto* action = new QComboBox(m_table);
        action->addItems({QStringLiteral("新建商品"), QStringLiteral("选用已有商品"), QStringLiteral("按原样导入")});
        // The combo's positions are used as Action values here and again in accept, so its three
        // entries must follow the order of the enum's values.
        action->setCurrentIndex(int(u.action));
        m_table->setCellWidget(r, Action, action);
        // This cell keeps the default flags, so it stays editable. It starts with the code the
        // import proposed.
        m_table->setItem(r, ChosenCode, new QTableWidgetItem(u.chosenCode));
    }
    m_table->resizeColumnsToContents();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &UnknownGoodsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(note);
    layout->addWidget(m_table, 1);
    layout->addWidget(buttons);
    resize(720, 420);
}

void UnknownGoodsDialog::accept()
{
    // A reference to the import's own list, so the choices take effect there and are not copied.
    QList<UnknownGoods>& unknown = m_import.unknownGoods();
    for (int r = 0; r < unknown.size(); ++r) {
        if (auto* action = qobject_cast<QComboBox*>(m_table->cellWidget(r, Action)))
            unknown[r].action = UnknownGoods::Action(action->currentIndex());
        // A missing cell counts as an empty code, which checkChoices then rejects for a new or an
        // existing goods.
        unknown[r].chosenCode = m_table->item(r, ChosenCode) ? m_table->item(r, ChosenCode)->text() : QString();
    }
    // checkChoices looks codes up in the catalogue, so a database failure reaches here as DbError.
    try {
        const QString problem = m_import.checkChoices();
        if (!problem.isEmpty()) {
            m_messages.information(problem);
            // Returning without QDialog::accept keeps the dialog open, so the user can correct
            // that row.
            return;
        }
    } catch (const db::DbError& e) {
        m_messages.error(e.message());
        return;
    }
    QDialog::accept();
}

} // namespace lumeno::quotes
