#pragma once
// What the expression editor offers and how it checks: the datasets with their fields, the
// system variables and the registered functions by category with their declarations and
// descriptions; an expression or a text with [expressions] is checked before it is accepted,
// and a fault is reported with its position.

#include "reports/engine/FunctionRegistry.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace lumeno::reports {

class ReportDataSources;
struct ExprNode;
struct ReportTemplate;

// Where the designer gets the data a template of a print ID reads outside its form: the form's
// datasets from the account set and the shared ones ("企业资料", "操作员资料"); print ID -1
// gives the shared ones only. Throws DbError when they cannot be read.
using PrintDataProvider = std::function<std::shared_ptr<const ReportDataSources>(int printId)>;

// The print ID whose form publishes the datasets the template's data bands read (the one that
// has the most of them, the lowest on a tie); -1 when no form publishes any of them.
int printIdForTemplate(const ReportTemplate& reportTemplate);

struct CatalogDataset {
    QString name;
    QStringList fields;
};

struct CatalogVariable {
    QString name; // as written in an expression
    QString description;
};

struct ExpressionCheck {
    bool ok = true;
    QString message; // the reason with its position, as shown to the user
    QString reason;
    int position = -1; // 0-based character offset of the fault in the checked text
};

class ExpressionCatalog {
public:
    // The standard functions and the four Chinese word functions.
    ExpressionCatalog();
    explicit ExpressionCatalog(FunctionRegistry functions);

    const FunctionRegistry& functions() const { return m_functions; }

    // With datasets known, references to other datasets or to fields they lack are faults;
    // without any (a template edited on its own) dataset names cannot be checked.
    void setDatasets(const QList<CatalogDataset>& datasets) { m_datasets = datasets; }
    void addDatasets(const ReportDataSources& sources);
    const QList<CatalogDataset>& datasets() const { return m_datasets; }
    const CatalogDataset* dataset(const QString& name) const;

    static QList<CatalogVariable> variables();
    QStringList categories() const { return m_functions.categories(); }
    QList<const ReportFunction*> functionsIn(const QString& category) const { return m_functions.inCategory(category); }

    // One expression (a band's condition, a picture field).
    ExpressionCheck checkExpression(const QString& expression) const;
    // A text with [expressions]; positions are counted in the whole text.
    ExpressionCheck checkText(const QString& text) const;

    // What the editor inserts for a field: 数据集."字段".
    static QString fieldReference(const QString& dataset, const QString& field);

private:
    ExpressionCheck checkFields(const QList<const ExprNode*>& fields) const;

    FunctionRegistry m_functions;
    QList<CatalogDataset> m_datasets;
};

} // namespace lumeno::reports
