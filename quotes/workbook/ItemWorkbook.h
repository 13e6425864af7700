#pragma once
// A document's items with their components as one worksheet, and such a worksheet (or any
// bill of materials a customer sent) read back into the items of the document being edited.
//
// The sheet has a header row of captions, the column "层次" telling an item ("项目") from a
// component ("构件") of the item above it, and the stored columns of the line table under the
// captions the item grid gives them; the goods' own name, specification, model and unit are
// written for the reader and used to find or create the goods on the way back.

#include "kernel/exchange/ExportGrid.h"
#include "kernel/exchange/ImportExcel.h"
#include "quotes/model/DocumentController.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace lumeno::db {
class Database;
}

namespace lumeno::quotes {

inline constexpr const char* kLevelHeader = "层次";
inline constexpr const char* kLevelItem = "项目";
inline constexpr const char* kLevelComponent = "构件";
inline constexpr const char* kImportItemsCaption = "从Excel导入项目";
inline constexpr const char* kExportItemsCaption = "导出项目及构件";

// The columns of the sheet: "层次", then every column of the item grid that the line table
// stores and an import can fill (the links to the document and the item left out), and the
// goods' name, specification, model and unit.
QList<exchange::ExportColumn> itemWorkbookColumns(db::Database& db, int itemGridId);

// Writes the stored items of a document, each followed by its components, to a workbook.
// Returns false when cancelled; throws ExchangeError / DbError.
bool exportItemWorkbook(db::Database& db, const QString& documentCode, int itemGridId, const QString& path,
    const exchange::ExportProgress& progress = {});

// Goods a workbook names that the catalogue does not hold, and what the user chose for them.
struct UnknownGoods {
    enum class Action { Create, UseExisting, AsTyped };
    QString code; // as the workbook gives it (may be empty)
    QString name;
    QString spec, model, units;
    QList<int> rows; // workbook rows naming it
    Action action = Action::Create;
    QString chosenCode; // Create: the new goods' code; UseExisting: the goods taken instead
};

// The rows of a workbook (as the mapping window read them) turned into items with their
// components, the goods found by code or else by name.
class ItemWorkbookImport {
public:
    // `fields`: the mapping's fields, whose captions find the goods' name, specification,
    // model and unit among the workbook's headers (the name also under "商品名称" or "名称").
    ItemWorkbookImport(db::Database& db, const QStringList& headers, const QList<exchange::ImportField>& fields);

    // Throws ImportError (a component before any item, an unknown level) naming the sheet's row.
    void read(const QList<exchange::ImportedRow>& rows, const QString& sheet = {});
    int itemCount() const { return int(m_items.size()); }
    int componentCount() const;
    QList<UnknownGoods>& unknownGoods() { return m_unknown; }

    // Checks the choices (a code to create is given and free, a code to use exists); the text
    // to show, empty when all hold.
    QString checkChoices();
    // Creates the goods chosen to be created, all or none (the caller has checked the right),
    // and gives every row its goods code. Throws DbError.
    void createGoods();
    // The items with their components, goods codes as chosen.
    QList<ImportedItem> items() const;

private:
    QString text(const exchange::ImportedRow& row, const QString& field) const;
    struct Line {
        int row = 0;
        QVariantMap values;
        int unknown = -1; // index into m_unknown
    };
    struct Item {
        Line line;
        QList<Line> components;
    };
    Line lineOf(const exchange::ImportedRow& row);
    QVariantMap resolved(const Line& line) const;

    db::Database& m_db;
    int m_levelColumn = -1;
    QHash<QString, int> m_textColumns; // field -> workbook column for the goods' descriptive texts
    QList<Item> m_items;
    QList<UnknownGoods> m_unknown;
};

} // namespace lumeno::quotes
