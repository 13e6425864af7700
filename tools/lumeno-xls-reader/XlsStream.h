#pragma once
// What the xls reader does, apart from its process: reads an .xls workbook with the library
// that decodes the older binary format and hands each frame of its output to a sink:
//   'I' dates1904, sheet names          always first
//   'X' reason, detail                  the workbook cannot be read (and nothing else follows)
//   'L' last row                        with a sheet (from 0): the last row holding a value
//   'R' row number, values              each row holding a value, from the top (numbers from 1)
//   'E'                                 the end
// A frame on the pipe is a 32-bit big-endian length and this payload (a QDataStream of the
// frame's kind and values). The import reads them back in kernel/exchange/XlsWorkbook.cpp.

#include <QByteArray>

#include <functional>

namespace lumeno::xlsreader {

// Why a workbook is refused; the parent words the message.
enum Reason : qint8 { NotReadable = 1, Password = 2, DeclaredSize = 3, NoSheet = 4 };

using FrameSink = std::function<void(const QByteArray& payload)>;

// Reads the workbook at `path` (a local file name) and, with `sheet` >= 0, that sheet's rows.
void streamWorkbook(const QByteArray& path, int sheet, const FrameSink& sink);

// The payload with its length in front, as the pipe carries it.
QByteArray framed(const QByteArray& payload);

} // namespace lumeno::xlsreader
