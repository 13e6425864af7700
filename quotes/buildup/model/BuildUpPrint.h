#pragma once
// The cost build-up on paper: the lines of the quotes' build-up rows (one print row per item
// and line) with how each amount came about, worked out by the same evaluation as the sheet's
// explanation, so that an internal cost sheet prints what the sheet shows.

#include <QString>
#include <QVariant>

namespace lumeno::db {
class Database;
class RecordSet;
} // namespace lumeno::db

namespace lumeno::quotes::buildup {

// Fills LineExplanation of rows read with the build-up lines statement: for each build-up row
// (PcID) the text of its line ("(5) = (1)+(2)+(3)+(4) = … = 1600.00"), evaluated over the row
// as stored and rolled back, nothing written. A row the formulas fail on gets the reason.
void explainBuildUpLines(db::Database& db, db::RecordSet& rows);

// The build-up lines of one quote, explained: the dataset the quote editor's print menus publish.
void readBuildUpLines(db::Database& db, db::RecordSet& rows, const QString& quoteCode);

// Makes every print of the build-up lines (the editor's, lumeno-admin's, the designer's) carry
// the explanations.
void registerBuildUpPrinting();

} // namespace lumeno::quotes::buildup
