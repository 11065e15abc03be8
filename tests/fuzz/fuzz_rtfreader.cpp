// libFuzzer target for corvane::RtfReader (scripts/fuzz; seeds: corpus/rtfreader/ and the test
// cases). A crash found here goes into findings/rtfreader/ and tests/platform/rtf-cases/malformed/.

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
