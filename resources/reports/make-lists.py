#!/usr/bin/python3
"""Writes the list reports of the registers, lists and searches (the .lrx files named below)
from the grid layouts of the seed: the grid's visible columns with their captions, widths,
decimals and sum flags, as many as fit across a landscape A4 page.

Run it again after changing a grid layout or the list below:
    resources/reports/make-lists.py
The documents (quote, contract, cheque, labels, cards) are written by hand."""

import os
import re
import sys
from xml.sax.saxutils import quoteattr

HERE = os.path.dirname(os.path.abspath(__file__))
SEED = os.path.join(HERE, "..", "seed")
SCHEMA = os.path.join(HERE, "..", "schema", "account.schema")

PAGE_WIDTH = 277.0  # landscape A4 less 10 mm margins
PX_TO_MM = 0.22  # grid pixels to millimetres before the columns are stretched to the page

# A plain list: (file, title, dataset, grid, tables, extra columns the dataset adds).
# A list with details adds the detail dataset, its grid and tables, and the key pair.
PARTNER_EXTRA = ["TypeName"]
SEARCH_COLUMNS = [
    "QuoFlag", "ClientName", "ClientCode", "QuoDate", "QuoACode", "QuoOperation", "QuoDeliverMode",
    "QuoDeliverPlace", "QuoPayMode", "QuoPayPlace", "Quoter", "QuoTitle", "QuoSCode", "QuoType", "QuoEstate",
    "QuoMaker", "QuosItemID", "ItemID", "QuosShowID", "BillGoodsCode", "QuosGoodsName", "QuosPrice", "QuosNumber",
    "QuosMoney", "GoodsName", "GoodsSpec", "GoodsUnits",
]
DISPATCH_SEARCH = "货物寄送查询结果"

LISTS = [
    dict(file="商品明细表", title="商品明细表", dataset="商品明细表", grid=4, tables=["TGoods"], extra=["TypeName"]),
    dict(file="用车登记表", title="用车登记表", dataset="用车登记表", grid=5, tables=["TPrivateCar"]),
    dict(file="货物寄送单明细表", title="货物寄送单明细表", dataset="货物寄送单明细表", grid=6, tables=["TSend"]),
    dict(file="货物寄送查询结果", title="货物寄送查询结果", dataset=DISPATCH_SEARCH, grid=6, tables=["TSend"]),
    dict(file="客户明细表", title="客户明细表", dataset="客户明细表", grid=9, tables=["TClient"], extra=PARTNER_EXTRA),
    dict(file="供应商明细表", title="供应商明细表", dataset="供应商明细表", grid=10, tables=["TClient"],
         extra=PARTNER_EXTRA),
    dict(file="报价查询结果", title="报价查询结果", dataset="报价查询结果", grid=12, columns=SEARCH_COLUMNS,
         group=("QuoACode", ["QuoACode", "QuoDate", "ClientName", "QuoTitle", "QuoEstate"])),
    dict(file="合同查询结果", title="合同查询结果", dataset="合同查询结果", grid=14, columns=SEARCH_COLUMNS,
         group=("QuoACode", ["QuoACode", "QuoDate", "ClientName", "QuoTitle", "QuoEstate"])),
    dict(file="联络函", title="联络函件登记表", dataset="联络函", grid=19, tables=["TContactLetter"]),
    dict(file="联络函查询结果", title="联络函件查询结果", dataset=DISPATCH_SEARCH, grid=19, tables=["TContactLetter"]),
    dict(file="票据列表", title="票据打印登记表", dataset="票据列表", grid=20, tables=["TCheck"]),
    dict(file="票据查询结果", title="票据打印查询结果", dataset=DISPATCH_SEARCH, grid=20, tables=["TCheck"]),
    dict(file="发票签收明细表", title="发票签收明细表", dataset="发票签收列表", grid=21, tables=["TSignInvoice"],
         detail=dict(dataset="发票签收明细表", grid=22, tables=["TSignInvoices"], master="SiCode", key="SiCode")),
    dict(file="收支登记明细表", title="收支登记明细表", dataset="收支登记列表", grid=23, tables=["TPayAndRec"],
         detail=dict(dataset="收支登记明细表", grid=24, tables=["TPayAndRecs"], master="PrCode", key="PrCode")),
    dict(file="请假登记表", title="请假登记表", dataset="请假登记表", grid=27, tables=["TLeave"]),
    dict(file="请假查询结果", title="请假查询结果", dataset=DISPATCH_SEARCH, grid=27, tables=["TLeave"]),
    dict(file="出差申请列表", title="出差申请列表", dataset="出差申请列表", grid=28, tables=["TTravel"]),
    dict(file="出差查询结果", title="出差申请查询结果", dataset=DISPATCH_SEARCH, grid=28, tables=["TTravel"]),
    dict(file="物料申购明细表", title="物料申购明细表", dataset="物料申购列表", grid=29, tables=["TStockList"],
         detail=dict(dataset="物料申购明细表", grid=30, tables=["TStockLists"], master="SlCode", key="SlCode")),
    dict(file="合同收付款明细表", title="合同收付款明细表", dataset="合同列表", grid=14, tables=["TQuo", "TClient"],
         master_columns=[("QuoACode", "合同编号"), ("QuoDate", "签订日期"), ("ClientName", "对方单位"),
                         ("QuoMoney", "合同金额"), ("QuoTitle", "合同主题"), ("QuoEstate", "业务状态"),
                         ("QuoPayMode", "付款方式"), ("Quoter", "经办人")],
         detail=dict(dataset="合同收付款列表", grid=32, tables=["TPactPAndRs"], master="QuoACode", key="QuoACode")),
    dict(file="样品需求列表", title="样品需求列表", dataset="样品需求列表", grid=31, tables=["TSample"]),
    dict(file="样品需求查询结果", title="样品需求查询结果", dataset="样品需求查询结果", grid=31, tables=["TSample"]),
    dict(file="收支查询结果", title="收支查询结果", dataset="收支查询结果", grid=37,
         tables=["TPayAndRec"], extra=["PrsID", "PrsSummary", "PrsMoney", "PrsMemo"]),
    dict(file="单据核销列表", title="单据核销登记表", dataset="单据核销列表", grid=38, tables=["TWriteOffsBill"]),
]


def read_tsv(name):
    rows, header = [], None
    with open(os.path.join(SEED, name), encoding="utf-8") as f:
        for line in f:
            line = line.rstrip("\n")
            if not line.strip() or line.startswith("#"):
                continue
            fields = line.split("\t")
            if header is None:
                header = fields
                continue
            rows.append(dict(zip(header, fields)))
    return rows


def read_schema():
    tables, current = {}, None
    with open(SCHEMA, encoding="utf-8") as f:
        for line in f:
            m = re.match(r"^table (\w+)", line)
            if m:
                current = tables.setdefault(m.group(1), {})
                continue
            m = re.match(r"^  (\w+)\s+(\w+)", line)
            if m and current is not None and m.group(1) != "index":
                current[m.group(1)] = m.group(2)
    return tables


GRIDS = read_tsv("DicGrids.tsv")
SCHEMA_TABLES = read_schema()


class Column:
    def __init__(self, field, caption, px, summed, decimals, kind):
        self.field, self.caption, self.px = field, caption, px
        self.summed, self.decimals, self.kind = summed, decimals, kind
        self.x = self.width = 0.0

    def number(self):
        return self.kind in ("number", "float", "int", "bigint")

    def format(self):
        if self.kind == "date":
            return "yyyy-MM-dd"
        if self.kind == "datetime":
            return "yyyy-MM-dd HH:mm"
        if self.kind in ("number", "float"):
            return "#,##0." + "0" * self.decimals if self.decimals > 0 else "#,##0.##"
        return ""


def columns_of(spec):
    """The grid's visible columns that the dataset holds, with their types."""
    types = {}
    for t in spec.get("tables", []):
        for name, kind in SCHEMA_TABLES[t].items():
            types.setdefault(name.lower(), kind)
    for extra in spec.get("extra", []):
        types.setdefault(extra.lower(), "text")
    if "columns" in spec:
        # A statement of its own: the types from whichever table holds the column.
        for name in spec["columns"]:
            for t in ("TQuo", "TClient", "TQuos", "TGoods"):
                if name in SCHEMA_TABLES[t]:
                    types.setdefault(name.lower(), SCHEMA_TABLES[t][name])
                    break
    cols = []
    for g in GRIDS:
        if int(g["GridID"]) != spec["grid"] or g["Show"] != "1":
            continue
        kind = types.get(g["FieldName"].lower())
        if kind is None or kind == "blob":
            continue
        cols.append(Column(g["FieldName"], g["Caption"], int(g["Width"]), g["SumField"] == "1",
                           int(g["DotSize"]), kind))
    return cols


def fit(cols, width, px_to_mm=PX_TO_MM):
    """The leading columns that fit across `width`, the summed ones always among them, stretched
    to fill it."""
    reserved = sum(c.px * px_to_mm for c in cols if c.summed)
    kept, used, full = [], 0.0, False
    for c in cols:
        w = c.px * px_to_mm
        if c.summed:
            reserved -= w
        elif full or used + reserved + w > width:
            full = True
            continue
        kept.append(c)
        used += w
    x = 0.0
    for c in kept:
        c.width = round(c.px * px_to_mm * width / used, 1)
        c.x = round(x, 1)
        x += c.width
    if kept:
        kept[-1].width = round(width - kept[-1].x, 1)
    return kept


def num(v):
    return ("%.1f" % v).rstrip("0").rstrip(".")


class Writer:
    def __init__(self):
        self.lines = ['<?xml version="1.0" encoding="UTF-8"?>']

    def open(self, depth, element, attrs, empty=False):
        text = "".join(" %s=%s" % (k, quoteattr(str(v))) for k, v in attrs if v not in (None, ""))
        self.lines.append(" " * depth + "<%s%s%s>" % (element, text, "/" if empty else ""))

    def close(self, depth, element):
        self.lines.append(" " * depth + "</%s>" % element)

    def text(self, depth, name, x, y, w, h, text, fmt=None, size=None, bold=False, align=None, frame=None,
             fill=None, wrap=True, grow=False):
        self.open(depth, "Text", [
            ("name", name), ("x", num(x) if x else None), ("y", num(y) if y else None), ("width", num(w)),
            ("height", num(h)), ("text", text), ("format", fmt), ("fontSize", num(size) if size else None),
            ("bold", "true" if bold else None), ("align", align), ("wordWrap", None if wrap else "false"),
            ("canGrow", "true" if grow else None), ("frame", frame), ("fill", fill)], empty=True)

    def line(self, depth, name, x, y, w):
        self.open(depth, "Line", [("name", name), ("x", num(x) if x else None), ("y", num(y) if y else None),
                                  ("width", num(w))], empty=True)

    def band(self, kind, name, height, objects, **attrs):
        self.open(1, "Band", [("type", kind), ("name", name), ("height", num(height))]
                  + [(k, v) for k, v in attrs.items()])
        objects(2)
        self.close(1, "Band")


def field(ds, name):
    return '[%s."%s"]' % (ds, name)


def cell_text(ds, c):
    if c.kind == "bool":
        return "[IIF(%s.\"%s\", '√', '')]" % (ds, c.field)
    return field(ds, c.field)


def header_cells(w, depth, cols, x0=0.0, size=9):
    for c in cols:
        w.text(depth, "Cap" + c.field, x0 + c.x, 0, c.width, 7, c.caption, size=size, bold=True, align="center middle",
               frame="all", fill="#e8eef7", wrap=False)


def row_cells(w, depth, ds, cols, x0=0.0, prefix=""):
    for c in cols:
        w.text(depth, prefix + c.field, x0 + c.x, 0, c.width, 6, cell_text(ds, c), fmt=c.format(), size=9,
               align="right middle" if c.number() else "left middle", frame="all", wrap=False)


def sum_cells(w, depth, ds, cols, band, label, x0=0.0, prefix="Sum", scope=None):
    first = cols[0]
    w.text(depth, prefix + "Label", x0 + first.x, 0, first.width, 7, label, size=9, bold=True, align="center middle",
           frame="all", wrap=False)
    for c in cols[1:]:
        text = ""
        if c.summed:
            text = '[SUM(%s."%s", %s%s)]' % (ds, c.field, band, ", " + scope if scope else "")
        w.text(depth, prefix + c.field, x0 + c.x, 0, c.width, 7, text, fmt=c.format() if text else None, size=9,
               bold=True, align="right middle", frame="all", wrap=False)


def title_band(w, title):
    def objects(d):
        w.text(d, "Title", 0, 0, PAGE_WIDTH, 9, title, size=16, bold=True, align="center middle")
        w.text(d, "Company", 0, 10, 180, 6, '[企业资料."CoCnName"]', size=9, align="left middle")
        w.text(d, "Printed", 180, 10, PAGE_WIDTH - 180, 6, "打印日期：[Date]", fmt="yyyy-MM-dd", size=9,
               align="right middle")
    w.band("ReportTitle", "Title", 18, objects)


def page_footer(w):
    def objects(d):
        w.line(d, "FootLine", 0, 1, PAGE_WIDTH)
        w.text(d, "FootCompany", 0, 2, 100, 5, '[企业资料."CoCnName"]', size=8, align="left middle")
        w.text(d, "PageNo", 100, 2, 77, 5, "第 [Page#] 页 / 共 [TotalPages#] 页", size=8, align="center middle")
        w.text(d, "FootOperator", 177, 2, 100, 5, '打印人：[操作员资料."OperatorName"]', size=8,
               align="right middle")
    w.band("PageFooter", "PageFooter", 8, objects)


def plain_list(spec):
    ds = spec["dataset"]
    group = spec.get("group")
    # A grouped list shows the document's own columns once, in its group header.
    cols = fit([c for c in columns_of(spec) if not group or c.field not in group[1]], PAGE_WIDTH)
    w = Writer()
    w.open(0, "Report", [("version", 1), ("name", spec["title"]),
                         ("description", "%s：网格 %d 的列，每页重复列标题%s。" % (
                             ds, spec["grid"], "，金额合计" if any(c.summed for c in cols) else ""))])
    w.open(1, "Page", [("landscape", "true")], empty=True)
    title_band(w, spec["title"])
    w.band("MasterHeader", "Columns", 7, lambda d: header_cells(w, d, cols), repeatOnEveryPage="true")
    if group:
        key, shown = group
        by = {c.field: c for c in columns_of(spec)}

        def group_objects(d):
            parts = []
            for f in shown:
                c = by.get(f)
                if c is None:
                    continue
                parts.append("%s：%s" % (c.caption, cell_text(ds, c)))
            w.text(d, "GroupTitle", 0, 0, PAGE_WIDTH, 7, "    ".join(parts), fmt="yyyy-MM-dd", size=9, bold=True,
                   align="left middle", frame="all", fill="#f4f4f4", wrap=False)
        w.band("GroupHeader", "Document", 7, group_objects, condition='%s."%s"' % (ds, key))
    w.band("MasterData", "Rows", 6, lambda d: row_cells(w, d, ds, cols), dataset=ds)
    if group and any(c.summed for c in cols):
        w.band("GroupFooter", "DocumentTotal", 7,
               lambda d: sum_cells(w, d, ds, cols, "Rows", "小计", prefix="GroupSum", scope="Group"))
    if any(c.summed for c in cols):
        w.band("MasterFooter", "Totals", 7, lambda d: sum_cells(w, d, ds, cols, "Rows", "合计 [COUNT(Rows)] 条"))
    else:
        w.band("MasterFooter", "Totals", 7,
               lambda d: w.text(d, "Count", 0, 1, PAGE_WIDTH, 6, "共 [COUNT(Rows)] 条", size=9,
                                align="left middle"))
    page_footer(w)
    w.close(0, "Report")
    return w.lines


def master_detail(spec):
    ds = spec["dataset"]
    det = spec["detail"]
    dds = det["dataset"]
    if "master_columns" in spec:
        types = {}
        for t in spec["tables"]:
            for name, kind in SCHEMA_TABLES[t].items():
                types.setdefault(name, kind)
        master_cols = [Column(f, caption, 0, False, 2, types[f]) for f, caption in spec["master_columns"]]
    else:
        master_cols = columns_of(spec)[:8]
    indent = 8.0
    detail_cols = fit(columns_of(dict(det, extra=[])), PAGE_WIDTH - indent)
    w = Writer()
    w.open(0, "Report", [("version", 1), ("name", spec["title"]),
                         ("description", "%s及其明细%s，每张单据的明细小计与全部合计。" % (ds, dds))])
    w.open(1, "Page", [("landscape", "true")], empty=True)
    title_band(w, spec["title"])

    def bill(d):
        cell = PAGE_WIDTH / 4
        for i, c in enumerate(master_cols):
            x, y = (i % 4) * cell, 1 + (i // 4) * 6
            w.text(d, "Bill" + c.field, x, y, cell, 6, "%s：%s" % (c.caption, cell_text(ds, c)), fmt=c.format(),
                   size=9, bold=i == 0, align="left middle", wrap=False)
    rows = (len(master_cols) + 3) // 4
    w.band("MasterData", "Bills", 2 + rows * 6, bill, dataset=ds)
    w.band("DetailHeader", "ItemsHead", 7, lambda d: header_cells(w, d, detail_cols, indent), repeatOnEveryPage="true")
    w.band("DetailData", "Items", 6, lambda d: row_cells(w, d, dds, detail_cols, indent, "Item"), dataset=dds,
           masterKey=det["master"], detailKey=det["key"])
    summed = any(c.summed for c in detail_cols)

    def items_total(d):
        if summed:
            sum_cells(w, d, dds, detail_cols, "Items", "小计 [COUNT(Items)] 条", indent, "ItemsSum")
        else:
            w.text(d, "ItemsCount", indent, 0, 80, 7, "共 [COUNT(Items)] 条", size=9, align="left middle")
    w.band("DetailFooter", "ItemsTotal", 10, items_total)

    def summary(d):
        w.line(d, "TotalLine", 0, 1, PAGE_WIDTH)
        text = "共 [COUNT(Bills)] 张单据，[COUNT(Items)] 条明细"
        for c in detail_cols:
            if c.summed:
                text += "；%s合计 [FormatFloat('#,##0.00', SUM(%s.\"%s\", Items))]" % (c.caption, dds, c.field)
        w.text(d, "Total", 0, 2, PAGE_WIDTH, 6, text, size=9, bold=True, align="left middle")
    w.band("Summary", "Total", 9, summary)
    page_footer(w)
    w.close(0, "Report")
    return w.lines


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else HERE
    for spec in LISTS:
        lines = master_detail(spec) if "detail" in spec else plain_list(spec)
        with open(os.path.join(out, spec["file"] + ".lrx"), "w", encoding="utf-8") as f:
            f.write("\n".join(lines) + "\n")
        print(spec["file"] + ".lrx")


if __name__ == "__main__":
    main()
