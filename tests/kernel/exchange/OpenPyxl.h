#pragma once
// Workbooks made and read by an independent implementation for the exchange tests: Debian's
// Python with openpyxl, run as a child process with JSON in and out.

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace lumeno::test {

// Runs /usr/bin/python3 with the script, the input as JSON on its standard input; returns
// what the script printed as JSON. On failure `error` gets the script's error output.
QJsonValue runPython(const QString& script, const QJsonValue& input, QString* error = nullptr);

// Cells of a written workbook: JSON null, number, text or boolean, or one of these objects.
QJsonValue xlDate(const QDate& date, const QString& format = {});
QJsonValue xlDateTime(const QDateTime& dateTime, const QString& format = {});
QJsonValue xlNumber(double value, const QString& format);

// A sheet: its title and rows of cells.
QJsonObject xlSheet(const QString& title, const QList<QJsonArray>& rows);

// Writes a workbook with openpyxl; `active` is the sheet it opens on. False on failure.
bool writeWorkbook(const QString& path, const QList<QJsonObject>& sheets, int active = 0, QString* error = nullptr);

// A workbook as openpyxl reads it: {"active": n, "sheets": [{"title", "rows": [[[type, value],
// ...]], "formats": [[number format, ...]], "widths": {letter: width}, "freeze": cell}]}, with
// type one of none, str, int, float, bool, date, datetime, time. With dataOnly, formulas give
// their stored values.
QJsonObject readWorkbook(const QString& path, bool dataOnly, QString* error = nullptr);

// A package written by hand with zipfile (see OpenPyxl.cpp): sheets "数据" and "空表", the second
// one active, in the 1900 or the 1904 date system; `firstSheet` replaces the first sheet's XML
// (written as UTF-16 with `utf16`).
bool writeHandMadeWorkbook(
    const QString& path, bool dates1904, QString* error = nullptr, const QString& firstSheet = {}, bool utf16 = false);

} // namespace lumeno::test
