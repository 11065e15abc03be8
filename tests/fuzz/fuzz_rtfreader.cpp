// libFuzzer target for corvane::RtfReader. Not part of the CMake build; scripts/fuzz builds and
// runs it (seeds: tests/fuzz/corpus/rtfreader/ and the test cases). By hand, from the project root:
//   clang++ -std=c++20 -g -O1 -fPIC -fsanitize=fuzzer,address,undefined -Isrc \
//       tests/fuzz/fuzz_rtfreader.cpp src/platform/rtfreader.cpp \
//       $(pkg-config --cflags --libs Qt6Gui) -o /tmp/fuzz_rtfreader
//   mkdir -p /tmp/rtf-corpus && cp tests/platform/rtf-cases/*.rtf sample/NTO-1.rtf \
//       tests/platform/rtf-cases/malformed/*.rtf /tmp/rtf-corpus/
//   ASAN_OPTIONS=detect_leaks=0 /tmp/fuzz_rtfreader -max_total_time=120 -max_len=16384 -timeout=10 \
//       /tmp/rtf-corpus
// (fontconfig keeps its caches, through Qt, until the process ends: by hand, leak checks stay
// off; scripts/fuzz keeps them on with the suppressions of tests/lsan.supp.)
// A crash found here goes into tests/platform/rtf-cases/malformed/ as a regression case.

#include "platform/rtfreader.h"

#include <QAbstractTextDocumentLayout>
#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***argv)
{
    // Laying out text needs fonts, and so an application; the offscreen platform needs no display.
    // Qt gets only the program name: the fuzzer's own options are none of its business.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int qtArgc = 1;
    static char *qtArgv[] = {(*argv)[0], nullptr};
    static QGuiApplication app(qtArgc, qtArgv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Input without the magic gets it, so that the fuzzer spends its time inside the reader.
    QByteArray rtf(reinterpret_cast<const char *>(data), qsizetype(size));
    if (!rtf.startsWith("{\\rtf"))
        rtf.prepend("{\\rtf1 ");
    QTextDocument doc;
    QString error;
    corvane::RtfReader::read(rtf, &doc, &error);
    (void)doc.toPlainText();
#ifndef CORVANE_FUZZ_READER_ONLY
    // Layout catches tables and formats that the reader built but Qt cannot place; it costs
    // most of the time, so -DCORVANE_FUZZ_READER_ONLY leaves it out for a faster run.
    doc.setTextWidth(600);
    (void)doc.documentLayout()->documentSize();
#endif
    return 0;
}
