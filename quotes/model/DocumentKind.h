#pragma once
// What makes a document editor the quote editor or the contract editor: the flag of its
// documents, its bill rule, authority codes, grid and print IDs, texts, and which sheets it
// has. The editor itself is one class; a kind is data.

#include <QString>
#include <QStringList>

namespace lumeno::quotes {

struct DocumentKind {
    // identity
    QString flag; // QuoFlag of its documents: "报价单"
    QString otherFlag; // the flag of the other kind, for Copy: "合同"
    int billRule = 2; // BillID of a new document's number
    int otherBillRule = 3;
    QString formName; // "TfrmQuote"
    QString pageCaption; // "报价管理"
    QString pageName; // "TsQuote"
    QString managementTitle; // "报价资料管理": the base-data windows' caption prefix

    // grids, print menus, report datasets
    int itemGridId = 15;
    int componentGridId = 16; // its formula is the line formula applied at Save
    int captionGridId = 12; // captions of the custom fields
    int deliveryCaptionGridId = 12; // captions of the delivery and payment fields
    int printId = 5;
    int componentPrintId = 6;
    QString headerDataset; // "报价列表"
    QString itemDataset; // "报价项目"
    QString componentDataset; // "报价项目构件"
    QString itemExportFile; // "报价项目明细表"
    QString componentExportFile; // "报价项目构件明细表"

    // authority codes
    QString moduleCode; // "Y01Y01A1"
    QString newCode, editCode, deleteCode, moveUpCode, moveDownCode, auditCode, locateCode, exportCode, refreshCode;
    QString printCode; // silent
    QString seeAllCode; // silent: every operator's documents, not only his own
    QString otherNewCode; // New of the other kind: what Copy into it needs
    QString componentNewCode, componentEditCode, componentDeleteCode;

    // texts
    QString requiredMessage; // "对方单位、报价类别为必填项目！"
    QString typeCaption; // "报价类别："
    QString quoterCaption; // "报价员："
    QString titleCaption; // "报价主题："
    QString paragraphCaption; // "报价条款" (sheets 1 to 3)
    QString typeList; // DicOther type of QuoType: "报价类别"
    QString stateList; // DicOther type of QuoEstate: "报价状态"
    QString copiedToOther; // shown after Copy into the other kind
    QString itemFormulaMissing; // at creation, when the item grid has no formula
    QString lineFormulaMissing; // at creation, when the component grid has no formula

    // the base-data group bar: its items' codes, and the title of the employee list
    QString baseDataCodePrefix; // "Y01Y01A2B": items 01 to 08
    QString employeeTitle; // "企业资料管理 - [雇员资料]"
    struct BaseDataEntry {
        QString caption, code, otherType;
    };
    QList<BaseDataEntry> extraBaseData; // after the currency items, before the employees

    // sheets and panes
    bool hasComponents = true;
    bool hasItemDetail = true; // "项目参数"
    bool hasBuildUp = true; // "附加费用" on "项目参数"
    bool hasPictures = true; // "项目图片" on "项目参数"
    QString itemDetailSetting; // "Y01QP001": the item-detail sheet shown
    QString componentSetting; // "Y01QP002": the component pane shown
    bool hasContacts = false; // the partner's contact, its phones and fax on the basic sheet
    // Sheets of the header hosted for another module, after "基本信息", in this order; the
    // editor asks its sheet factory for them.
    QStringList extraSheets;
    // Tables holding rows of a document by its number (QuoACode), deleted with it.
    QStringList dependentTables;

    // the list
    int listLimit = 0; // the most recent documents only; 0: all

    static DocumentKind quote();
    static DocumentKind contract();
};

} // namespace lumeno::quotes
