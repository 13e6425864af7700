// Replays every file of the fuzz corpus and every crash kept as a regression file through the
// fuzzers' entry points, compiled as the rest of the suite is (no libFuzzer needed):
//   fuzz_replay CORPUS_DIR      (one folder per target: xlsx/, xls/, expression/, template/, formula/)
// A file that crashes fails the test with the crash; the file names are printed as they run.

#include "tests/fuzz/FuzzTargets.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (app.arguments().size() < 2) {
        std::fprintf(stderr, "usage: fuzz_replay CORPUS_DIR\n");
        return 2;
    }
    const QDir root(app.arguments().at(1));
    int files = 0;
    for (const QString& target : lumeno::fuzz::targets()) {
        const QDir dir(root.filePath(target));
        const QStringList names = dir.entryList(QDir::Files, QDir::Name);
        for (const QString& name : names) {
            QFile file(dir.filePath(name));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            std::fprintf(stdout, "%s/%s\n", qPrintable(target), qPrintable(name));
            std::fflush(stdout);
            lumeno::fuzz::runOne(target, file.readAll());
            ++files;
        }
    }
    std::fprintf(stdout, "%d files replayed\n", files);
    return files > 0 ? 0 : 1;
}
