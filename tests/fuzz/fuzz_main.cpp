// libFuzzer's entry point for one target (LUMENO_FUZZ_TARGET), built with clang.

#include "tests/fuzz/FuzzTargets.h"

#include <QCoreApplication>

#include <cstdint>
#include <cstdlib>

// libFuzzer calls this once before any input; the static application then lasts the whole run for
// Qt code that needs one.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QCoreApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    // fromRawData wraps the fuzzer's buffer without copying it; a target name runOne does not know
    // aborts at the first input.
    if (!lumeno::fuzz::runOne(
            QStringLiteral(LUMENO_FUZZ_TARGET), QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size))))
        std::abort();
    return 0;
}
