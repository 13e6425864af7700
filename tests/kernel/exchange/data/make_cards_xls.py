#!/usr/bin/python3
# Writes cards.xls, the older binary workbook used by the import test: employee cards with
# Chinese text, whole numbers, dates formatted as dates, and a second sheet.
# Needs python3-xlwt (Debian); run it from this folder: ./make_cards_xls.py
import datetime
import xlwt

book = xlwt.Workbook(encoding="utf-8")
cards = book.add_sheet("工卡")
headers = ["职工编号", "职工姓名", "性别", "出生日期", "年龄", "所属部门", "入职日期"]
rows = [
    ["E001", "张三", "男", datetime.date(1990, 5, 17), 34, "生产部", datetime.date(2015, 3, 1)],
    ["E002", "李四", "女", datetime.date(1988, 12, 3), 36, "销售部", datetime.date(2012, 7, 16)],
    ["E003", "王五", "男", datetime.date(2000, 1, 31), 24, "财务部", datetime.date(2022, 11, 30)],
]
date_style = xlwt.easyxf(num_format_str="yyyy-mm-dd")
for c, h in enumerate(headers):
    cards.write(0, c, h)
for r, row in enumerate(rows, start=1):
    for c, v in enumerate(row):
        if isinstance(v, datetime.date):
            cards.write(r, c, v, date_style)
        else:
            cards.write(r, c, v)
notes = book.add_sheet("备注")
notes.write(0, 0, "说明")
notes.write(1, 0, "测试用工作簿")
book.save("cards.xls")
