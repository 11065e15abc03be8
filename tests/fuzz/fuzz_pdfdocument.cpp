// libFuzzer target for the PDF reader: the child process that lays out the text and lists the
// images, the frames it sends back, and the decoding of each picture here, a row at a time.
// Built by tests/fuzz/CMakeLists.txt; scripts/fuzz runs it (seeds: tests/fuzz/corpus/pdfdocument/
// and the release documents in ../shared/data/pools/originals/ where present):
//
//   scripts/fuzz 120 pdfdocument
//
// Input: the bytes of a PDF. A refusal (RuntimeError with one line) is a good outcome; a crash,
// a hang, a leak or any other exception is not. The coverage of the child is not seen by the
// fuzzer: its crashes show as refusals, its memory as the budget's refusal.

#include "authoring/officialpool.h"
#include "core/runtimeerror.h"
#include "documents/officialdocument.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// A child held to less than the tool's budget, so that a runaway input costs a second, not five.
constexpr qint64 kFuzzMemory = 128 * 1024 * 1024;

QString inputPath()
{
    static const QString path = QDir::temp().filePath(QStringLiteral("corvane-fuzz-%1.pdf").arg(QCoreApplication::applicationPid()));
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    {
        QFile file(inputPath());
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
    }
    try {
        const corvane::OfficialDocument document = corvane::ReadPdfDocument(inputPath(), {}, kFuzzMemory);
        require(document.kind == corvane::DocumentKind::Pdf);
        require(std::is_sorted(document.pageStarts.cbegin(), document.pageStarts.cend()));
        for (const corvane::DocumentImage &image : document.images) {
            require(image.name.startsWith(QLatin1String("page ")));
            require(image.line >= 0 && image.line <= document.lines.size());
            try {
                const QImage picture = image.decode();
                require(qint64(picture.width()) * picture.height() <= corvane::kMaxPicturePixels);
            } catch (const corvane::RuntimeError &error) {
                require(error.message().contains(image.name) || error.message() == corvane::NeedsMoreMemory());
            }
        }
        corvane::ParseOfficialPool(document.text());
    } catch (const corvane::RuntimeError &error) {
        require(!error.message().isEmpty() && !error.message().contains(QLatin1Char('\n')));
    }
    QFile::remove(inputPath());
    return 0;
}
