#pragma once
// A master-data list (clients, suppliers, goods) described as data: the table and its key,
// the type tree that filters it, the flag that splits one table into several lists, paging,
// authority codes, the edit dialog's sheets of editors, and the checks of its Save and Delete.

#include "kernel/forms/RegisterDescriptor.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumeno::db {
class Database;
}

namespace lumeno::forms {

class ListEditController;

struct ListSheet {
    QString caption; // "基本信息"
    QList<EditorSpec> editors;
    QString memoColumn; // a memo shown across the bottom of the sheet
};

// A value that must not be stored twice; checked over the whole table (every flag).
struct UniqueCheck {
    QString column;
    QString message;
};

// Another table referring to a row by its key: the row cannot be deleted while one does.
struct ReferenceCheck {
    QString table;
    QString column;
    QString message;
};

struct ListDescriptor {
    // identity
    QString table; // "TClient"
    QString keyColumn; // "ClientCode": updates and deletes are keyed by it; never changed
    QString nameColumn; // "ClientName"
    QString orderColumn; // "GoodsID": the list's order and, when paged, its pages
    QString flagColumn; // "ClientFlag" (empty: the whole table is one list)
    QString flagValue; // "客户"
    QString typeGroup; // DicType group of the tree: "客户"
    QString typeColumn; // "ClientType"

    QString formName; // "TfrmClient"
    QString pageCaption; // "客户管理"
    QString pageName; // "TsClient"
    QString title; // "【客户明细表】"
    QString dialogName; // "TfrmClientEdit"
    QString viewCaption, newCaption, editCaption; // "查看客户资料", ...
    QString typeCaption; // "客户类别⊕："

    int gridId = -1;
    int printId = -1;
    int dialogPrintId = -1;
    QString reportDataset; // "客户明细表"
    QString exportFileName;
    QString listTips, dialogTips; // DicTips types
    int listTipsSeconds = 10;
    int dialogTipsSeconds = 10;

    // authority codes
    QString viewCode, newCode, editCode, copyCode, deleteCode, printCode, findCode, exportCode;
    QString ownCode; // held: the list shows only the rows whose ownColumn is the operator
    QString ownColumn; // "ClientSalesman"

    QStringList findColumns; // Find: any of them like %text%
    bool paged = false; // pages by orderColumn; page size from the grid's PacketRec
    QList<BaseDataItem> baseData; // an item with typeGroup set opens the type tree editor

    // the edit dialog
    QList<ListSheet> sheets;
    QStringList required; // checked in this order
    QString requiredMessage;
    QList<UniqueCheck> unique; // in this order, after the required fields
    QList<ReferenceCheck> references;
    QStringList written; // columns Save writes, in statement order (the key among them)
    QStringList copied; // Copy: the columns a copy takes over (empty: no Copy)
    QStringList blobColumns; // pictures: written by a separate statement when blobsStored says so
    std::function<bool(db::Database&)> blobsStored;
    // the next code of a type when "自动" is ticked (empty: codes are typed)
    std::function<QString(db::Database&, const QString& typeCode)> nextCode;
    // whether the name may be changed when a stored row is edited (empty: always)
    std::function<bool(db::Database&)> nameEditable;
    // a check of the row before it is written: the message to show, or empty
    std::function<QString(db::Database&, const ListEditController&)> saveCheck;

    QList<EditorSpec> allEditors() const;
    const EditorSpec* editor(const QString& column) const;
    bool isNumber(const QString& column) const;

    // Throws DbError when the table or a named column is not in the schema description.
    void validate() const;
};

} // namespace lumeno::forms
