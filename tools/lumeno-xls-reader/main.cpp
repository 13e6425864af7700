// lumeno-xls-reader FILE [SHEET]: reads an .xls workbook and writes what the import needs to
// standard output, as the frames XlsStream.h describes. The parent reads the frames as they
// come and takes the end of this process without 'E' (a crash, a limit reached) for a damaged
// workbook.

#include "tools/lumeno-xls-reader/XlsStream.h"

#include <cstdio>

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s FILE [SHEET]\n", argv[0]);
        return 2;
    }
    int sheet = -1;
    if (argc == 3) {
        bool ok = false;
        sheet = QByteArray(argv[2]).toInt(&ok);
        if (!ok || sheet < 0)
            sheet = 1 << 30; // no such sheet: refused after the workbook's facts
    }
    lumeno::xlsreader::streamWorkbook(argv[1], sheet, [](const QByteArray& payload) {
        const QByteArray frame = lumeno::xlsreader::framed(payload);
        std::fwrite(frame.constData(), 1, size_t(frame.size()), stdout);
    });
    std::fflush(stdout);
    return 0;
}
