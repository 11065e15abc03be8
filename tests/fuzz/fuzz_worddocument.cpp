// libFuzzer target for the Word reader (zip container and XML) and the parse of its text. Built
// by tests/fuzz/CMakeLists.txt; scripts/fuzz runs it (seeds: tests/fuzz/corpus/worddocument/
// and the release documents in ../shared/data/pools/originals/ where present):
//
//   scripts/fuzz 120 worddocument
//
// Input: the bytes of a .docx. A refusal (RuntimeError with one line) is a good outcome; a
// crash, a hang, a leak or any other exception is not.

#include "authoring/officialpool.h"
#include "documents/officialdocument.h"
#include "core/runtimeerror.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data),
                                                     static_cast<qsizetype>(size));
    try {
        const corvane::OfficialDocument document = corvane::ReadWordDocument(bytes);
        require(document.kind == corvane::DocumentKind::Word);
        require(document.pageStarts.isEmpty());
        for (const corvane::DocumentImage &image : document.images) {
            require(!image.name.isEmpty());
            // Decoded one at a time; a picture beyond the pixel limit is refused by name.
            try {
                const QImage picture = image.decode();
                require(qint64(picture.width()) * picture.height() <= corvane::kMaxPicturePixels);
            } catch (const corvane::RuntimeError &error) {
                require((error.message().contains(image.name) || error.message() == corvane::NeedsMoreMemory())
                        && !error.message().contains(QLatin1Char('\n')));
            }
        }
        const corvane::OfficialPool pool = corvane::ParseOfficialPool(document.text());
        for (const corvane::OfficialQuestion &question : pool.questions)
            require(question.choices.size() == 4 && question.answer >= 1 && question.answer <= 4);
    } catch (const corvane::RuntimeError &error) {
        require(!error.message().isEmpty() && !error.message().contains(QLatin1Char('\n')));
    }
    return 0;
}
