/*
 * Drives openpyxl from the tests through a Python child process. Each public function packs its
 * arguments into one JSON object, and runPython sends it on standard input to one of three
 * embedded scripts, then parses the JSON the script prints. kWrite builds a workbook from sheet
 * specs made with xlSheet, whose cells may be plain values or the objects xlDate, xlDateTime and
 * xlNumber return. kRead reports every sheet's cells as tagged pairs, with number formats, column
 * widths and frozen panes, and kHandMade writes a package part by part.
 */
#include "tests/kernel/exchange/OpenPyxl.h"

#include <QJsonDocument>
#include <QProcess>

namespace lumeno::test {

namespace {

// Cells that are None are skipped, so null entries in a row stay absent from the sheet; an empty
// format becomes None and is not applied, and the active index (0 when missing) is also the only
// sheet whose tab is selected.
const char* kWrite = R"PY(
import sys, json, datetime, openpyxl
spec = json.load(sys.stdin)
wb = openpyxl.Workbook()
wb.remove(wb.active)
for s in spec["sheets"]:
    ws = wb.create_sheet(s["title"])
    for r, row in enumerate(s["rows"], start=1):
        for c, v in enumerate(row, start=1):
            fmt = None
            if isinstance(v, dict):
                fmt = v.get("format") or None
                if "date" in v:
                    v = datetime.date.fromisoformat(v["date"])
                elif "datetime" in v:
                    v = datetime.datetime.fromisoformat(v["datetime"])
                else:
                    v = v.get("value")
            if v is None:
                continue
            cell = ws.cell(row=r, column=c, value=v)
            if fmt:
                cell.number_format = fmt
wb.active = spec.get("active", 0)
for i, ws in enumerate(wb.worksheets):
    ws.sheet_view.tabSelected = (i == spec.get("active", 0))
wb.save(spec["path"])
print(json.dumps({"ok": True}))
)PY";

// The order of the checks in enc matters: bool must come before int, since a Python bool is an int
// and True would be tagged "int", and datetime before date, since a datetime is a date;
// ensure_ascii=False keeps non-ASCII text as it is in the output.
const char* kRead = R"PY(
import sys, json, datetime, openpyxl
spec = json.load(sys.stdin)
wb = openpyxl.load_workbook(spec["path"], data_only=spec["dataOnly"])
def enc(v):
    if isinstance(v, datetime.datetime): return ["datetime", v.isoformat()]
    if isinstance(v, datetime.date): return ["date", v.isoformat()]
    if isinstance(v, datetime.time): return ["time", v.isoformat()]
    if isinstance(v, bool): return ["bool", v]
    if isinstance(v, int): return ["int", v]
    if isinstance(v, float): return ["float", v]
    if v is None: return ["none", None]
    return ["str", str(v)]
out = {"active": wb.worksheets.index(wb.active), "sheets": []}
for ws in wb.worksheets:
    rows = []
    formats = []
    for row in ws.iter_rows():
        rows.append([enc(c.value) for c in row])
        formats.append([c.number_format for c in row])
    widths = {k: d.width for k, d in ws.column_dimensions.items()}
    out["sheets"].append({"title": ws.title, "rows": rows, "formats": formats, "widths": widths,
                          "freeze": ws.freeze_panes})
print(json.dumps(out, ensure_ascii=False))
)PY";

// A package written part by part, as other programs write them: a workbook part of another
// name, absolute and relative targets, rich and phonetic shared strings, inline strings,
// cells without references, formulas, errors, and a sheet without a used range.
const char* kHandMade = R"PY(
import sys, json, zipfile
spec = json.load(sys.stdin)
parts = {
"[Content_Types].xml": '<?xml version="1.0" encoding="UTF-8"?><Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/></Types>',
"_rels/.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/book.xml"/></Relationships>',
"xl/book.xml": '<?xml version="1.0" encoding="UTF-8"?><workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><workbookPr date1904="%s"/><bookViews><workbookView activeTab="1"/></bookViews><sheets><sheet name="数据" sheetId="1" r:id="rId1"/><sheet name="空表" sheetId="2" r:id="rId2"/></sheets></workbook>' % spec["date1904"],
"xl/_rels/book.xml.rels": '<?xml version="1.0" encoding="UTF-8"?><Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/first.xml"/><Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="worksheets/../worksheets/second.xml"/><Relationship Id="rId3" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="strings.xml"/><Relationship Id="rId4" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/></Relationships>',
"xl/strings.xml": '<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" count="3" uniqueCount="3"><si><t>编号</t></si><si><r><rPr><b/></rPr><t>名</t></r><r><t xml:space="preserve">称 </t></r><rPh sb="0" eb="1"><t>ミョウ</t></rPh></si><si><t>A&amp;B &lt;1&gt;</t></si></sst>',
"xl/styles.xml": '<?xml version="1.0" encoding="UTF-8"?><styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><numFmts count="1"><numFmt numFmtId="164" formatCode="yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot;"/></numFmts><cellStyleXfs count="1"><xf numFmtId="22"/></cellStyleXfs><cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="164" applyNumberFormat="1"/><xf numFmtId="22" applyNumberFormat="1"/><xf numFmtId="20" applyNumberFormat="1"/><xf numFmtId="2" applyNumberFormat="1"/></cellXfs></styleSheet>',
"xl/worksheets/first.xml": '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="s"><v>1</v></c><c r="D1" t="s"><v>2</v></c></row><row r="2"/><row r="3"><c t="inlineStr"><is><t>内联</t></is></c><c t="b"><v>1</v></c><c s="4"><v>1234.5</v></c><c s="1"><v>45296</v></c><c s="2"><v>45296.75</v></c><c s="3"><v>0.5</v></c><c t="str"><f>A3&amp;"x"</f><v>内联x</v></c><c t="e"><v>#N/A</v></c><c r="K3"><v>-0.25</v></c></row><row><c><v>7</v></c></row></sheetData></worksheet>',
"xl/worksheets/second.xml": '<?xml version="1.0" encoding="UTF-8"?><worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><dimension ref="A1"/><sheetData/></worksheet>',
}
if spec.get("sheet"):
    parts["xl/worksheets/first.xml"] = spec["sheet"]
with zipfile.ZipFile(spec["path"], "w", zipfile.ZIP_DEFLATED) as z:
    for name, text in parts.items():
        utf16 = spec.get("utf16") and name.endswith("first.xml")
        z.writestr(name, text.encode("utf-16") if utf16 else text.encode("utf-8"))
print(json.dumps({"ok": True}))
)PY";

} // namespace

// Returns an empty value when python3 does not start within 30 s, does not finish within 300 s, or
// exits with a nonzero code; in the last two cases error, when given, holds the script's standard
// error.
QJsonValue runPython(const QString& script, const QJsonValue& input, QString* error)
{
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script});
    if (!p.waitForStarted(30000)) {
        if (error)
            *error = QStringLiteral("cannot start /usr/bin/python3");
        return {};
    }
    // Any input that is not an object is sent as an array document; every caller in this file
    // passes an object.
    const QJsonDocument doc = input.isObject() ? QJsonDocument(input.toObject()) : QJsonDocument(input.toArray());
    p.write(doc.toJson());
    // Closing the write channel gives the script end of file, so json.load(sys.stdin) returns;
    // without it the script would wait until the 300 s timeout.
    p.closeWriteChannel();
    if (!p.waitForFinished(300000) || p.exitCode() != 0) {
        if (error)
            *error = QString::fromUtf8(p.readAllStandardError());
        return {};
    }
    QJsonParseError parse;
    const QJsonDocument result = QJsonDocument::fromJson(p.readAllStandardOutput(), &parse);
    // A parse failure still falls through: the null document yields an empty array here, whose
    // toObject() is empty, so the callers' "ok" reads false.
    if (parse.error != QJsonParseError::NoError && error)
        *error = parse.errorString();
    return result.isObject() ? QJsonValue(result.object()) : QJsonValue(result.array());
}

QJsonValue xlDate(const QDate& date, const QString& format)
{
    // For example 2024-01-06 becomes {"date": "2024-01-06", "format": format}; kWrite parses it
    // with date.fromisoformat and sets the number format only if format is not empty.
    return QJsonObject{{"date", date.toString(Qt::ISODate)}, {"format", format}};
}

QJsonValue xlDateTime(const QDateTime& dateTime, const QString& format)
{
    // The ISO text is parsed by datetime.datetime.fromisoformat in kWrite, so it must be in a form
    // that function accepts.
    return QJsonObject{{"datetime", dateTime.toString(Qt::ISODate)}, {"format", format}};
}

QJsonValue xlNumber(double value, const QString& format)
{
    // kWrite writes the value and applies the format; an empty format leaves the cell's default.
    return QJsonObject{{"value", value}, {"format", format}};
}

// The first array becomes row 1 and each array's entries fill columns from 1 onward, left to
// right.
QJsonObject xlSheet(const QString& title, const QList<QJsonArray>& rows)
{
    QJsonArray all;
    for (const QJsonArray& r : rows)
        all.append(r);
    return QJsonObject{{"title", title}, {"rows", all}};
}

// active is a zero-based index into sheets; the result is true only when the script ran and
// printed {"ok": true}.
bool writeWorkbook(const QString& path, const QList<QJsonObject>& sheets, int active, QString* error)
{
    QJsonArray all;
    for (const QJsonObject& s : sheets)
        all.append(s);
    const QJsonValue r
        = runPython(QString::fromUtf8(kWrite), QJsonObject{{"path", path}, {"sheets", all}, {"active", active}}, error);
    return r.toObject().value(QStringLiteral("ok")).toBool();
}

QJsonObject readWorkbook(const QString& path, bool dataOnly, QString* error)
{
    // dataOnly goes to load_workbook's data_only, so formula cells read back as their cached
    // values when true and as formula text when false.
    return runPython(QString::fromUtf8(kRead), QJsonObject{{"path", path}, {"dataOnly", dataOnly}}, error).toObject();
}

// dates1904 becomes the text "1" or "0" in the workbookPr date1904 attribute. An empty firstSheet
// is false in Python, so the built-in first sheet is kept; otherwise it replaces
// xl/worksheets/first.xml whole. utf16 re-encodes only that part as UTF-16, and every other part
// stays UTF-8.
bool writeHandMadeWorkbook(const QString& path, bool dates1904, QString* error, const QString& firstSheet, bool utf16)
{
    const QJsonValue r = runPython(QString::fromUtf8(kHandMade),
        QJsonObject{{"path", path}, {"date1904", dates1904 ? QStringLiteral("1") : QStringLiteral("0")}, {"sheet", firstSheet},
            {"utf16", utf16}},
        error);
    // True only when the script printed {"ok": true}; any failure in runPython leaves an empty
    // object and so false.
    return r.toObject().value(QStringLiteral("ok")).toBool();
}

} // namespace lumeno::test
