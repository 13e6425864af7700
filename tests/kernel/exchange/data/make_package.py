#!/usr/bin/python3
# A minimal .xlsx package for the reader's bounds: the workbook, one sheet and its shared strings,
# each part given as pieces [text, times] so that a part of hundreds of megabytes costs a few
# kilobytes of disk. Reads its description as JSON on standard input (see tst_workbook.cpp).
import sys, json, zipfile
spec = json.load(sys.stdin)
def pieces(z, name, head, parts, tail):
    with z.open(name, "w", force_zip64=True) as f:
        f.write(head.encode())
        for text, times in parts:
            chunk = text.encode()
            block = chunk * max(1, min(times, 65536 // max(1, len(chunk))))
            n = times
            while n > 0:
                k = min(n, len(block) // len(chunk))
                f.write(block[: k * len(chunk)])
                n -= k
        f.write(tail.encode())
ns = 'xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"'
rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
with zipfile.ZipFile(spec["path"], "w", zipfile.ZIP_DEFLATED) as z:
    z.writestr("_rels/.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="r1" Type="' + rel + '/officeDocument" Target="xl/workbook.xml"/></Relationships>')
    pieces(z, "xl/workbook.xml", '<workbook ' + ns + ' xmlns:r="' + rel + '">', spec["padding"],
        '<sheets><sheet name="S" sheetId="1" r:id="s1"/></sheets></workbook>')
    z.writestr("xl/_rels/workbook.xml.rels", '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
        '<Relationship Id="s1" Type="' + rel + '/worksheet" Target="worksheets/sheet1.xml"/>'
        '<Relationship Id="s2" Type="' + rel + '/sharedStrings" Target="sharedStrings.xml"/></Relationships>')
    pieces(z, "xl/sharedStrings.xml", '<sst ' + ns + '>', spec["strings"], '</sst>')
    pieces(z, "xl/worksheets/sheet1.xml", '<worksheet ' + ns + '><sheetData>', spec["sheet"], '</sheetData></worksheet>')
print(json.dumps({"ok": True}))
