#pragma once
// What tells the quote search and locate from the contract search and locate: the document
// flag, captions, authority codes, grid and print IDs, report dataset and export names. The
// search and locate classes take one of these and are otherwise the same for both documents.

#include "kernel/forms/RegisterDescriptor.h"

#include <QList>
#include <QString>

namespace lumeno::quotes {

// One criterion editor: the editor (column, caption, kind and list), and the column of the
// statement its like-condition tests. Both are fixed here, never taken from input.
struct SearchCriterion {
    forms::EditorSpec editor;
    QString expression; // "TQuo.QuoTitle"
};

struct DocumentSearchIds {
    QString flag; // QuoFlag of the documents found: "报价单"

    // the search page
    QString formName; // "TfrmSeachQuote"
    QString caption; // page caption "报价查询"
    QString pageName; // "TsSeachQuote"
    int gridId = -1; // result grid
    int printId = -1; // print menu of the result
    QString reportDataset; // "报价查询结果"
    QString exportFileName; // default file name of Export
    QString viewCode; // logged: View
    QString exportCode; // logged: Export
    QString printCode; // silent: a denial disables Print
    QString allCode; // silent: every operator's documents
    QString deptCode; // silent: the documents of the operator's department
    QList<SearchCriterion> criteria; // in statement order

    // the locate dialog of the editor
    QString locateFormName; // "TfrmFilterQuote"
    QString locateCaption; // "定位报价单"
    int locateGridId = -1;
    QStringList locateCriteria; // columns of `criteria`, in statement order
    // silent: the editor lists every operator's documents; without it, the operator's own
    QString listAllCode;

    const SearchCriterion* criterion(const QString& column) const;
};

DocumentSearchIds quoteSearchIds();
DocumentSearchIds contractSearchIds();

} // namespace lumeno::quotes
