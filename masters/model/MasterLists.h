#pragma once
// The master-data lists as descriptors: clients, suppliers and goods, and what is particular
// to them: the partner name lookup, merging two partners, and the goods pictures and paths.

#include "kernel/forms/ListDescriptor.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace lumeno {
struct Session;
}

namespace lumeno::db {
class Database;
}

namespace lumeno::masters {

inline constexpr const char* kClientFlag = "客户";
inline constexpr const char* kSupplierFlag = "供应商";

forms::ListDescriptor clientList();
forms::ListDescriptor supplierList();
forms::ListDescriptor goodsList();

// The columns of the client dialog whose captions come from the grid configuration of the
// client list (grid 9), for the default user.
QStringList clientCaptionsFromGrid();

// The partner chooser's statement: any partner whose name, legal person or contact contains
// the text; clients and suppliers alike.
QString partnerChooserSql(db::Database& db, QVariantList* values, const QString& text);

// Every place that names a partner: (table, column, whether it holds the code rather than the name).
struct PartnerReference {
    QString table;
    QString column;
    bool byCode = false;
};
QList<PartnerReference> partnerReferences();

struct MergeResult {
    int rowsMoved = 0;
    QString survivorName;
    QString goneName;
};

// Merges the partner `goneCode` into `survivorCode`: every reference to the one that goes
// moves to the survivor, the merged partner is deleted, and the operation is logged, all in
// one transaction. Throws DbError (nothing changed) when either is unknown or they are equal.
MergeResult mergePartners(db::Database& db, const Session& session, const QString& survivorCode, const QString& goneCode);

// Goods picture paths: stored relative to the program's folder unless "G01QP003" asks for
// the chosen path; shown absolute.
QString storedPicturePath(const QString& chosen, const QString& programDir, bool keepAsChosen);
QString shownPicturePath(const QString& stored, const QString& programDir);

} // namespace lumeno::masters
