/*
 libFuzzer target for the pool text cutter. Built by tests/fuzz/CMakeLists.txt (scripts/fuzz).

 Input: byte 0 holds flags (bit 7: endOfTextEndsRecord; bit 6: the rest is raw UTF-16, lone
 surrogates included, instead of UTF-8; bit 5: run the tool's whole import cycle; bits 0-3:
 number of window steps - 1). Bytes 1-2 pick the steps, one bit each: 0 Next G9, 1 Accept.
 The rest is the pool text.
*/

#include "authoring/pooltextcutter.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

using corvane::CutError;
using corvane::CutField;
using corvane::PoolTextCutter;

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

void checkNumber(const QString &number)
{
    require(!number.isEmpty());
    for (const QChar c : number)
        require(c.isDigit() || c == QLatin1Char('-') || c == QLatin1Char('.'));
}

// After a successful Next G9 the preview is the text at the marker.
void nextRecord(PoolTextCutter &cutter, QString &preview)
{
    const std::int64_t before = cutter.ReadPos;
    try {
        cutter.nextRecord({}, [&](const QString &text) { preview = text; });
    } catch (const CutError &) {
        require(cutter.MarkPos == 0 && cutter.ReadPos == before);
        return;
    }
    require(cutter.MarkPos > before && cutter.ReadPos == cutter.MarkPos);
    require(preview == cutter.PoolText.mid(cutter.MarkPos - 1, 1000));
    require(preview.startsWith(QLatin1String("g9"), Qt::CaseInsensitive));
}

// Fields come in their fixed order, each once; every slice lies inside the text.
void acceptRecord(PoolTextCutter &cutter, const QString &preview, bool endOfText)
{
    int next = 0;
    const CutField order[] = {CutField::Number, CutField::Question, CutField::Answer, CutField::A,
                              CutField::B,      CutField::C,        CutField::D};
    qsizetype total = 0;
    try {
        cutter.acceptRecord(
            preview,
            [&](CutField field, const QString &text) {
                require(next < 7 && field == order[next++]);
                if (field == CutField::Answer)
                    checkNumber(text);
                else
                    total += text.size();
            },
            {}, endOfText);
        require(next == 7);
    } catch (const CutError &error) {
        require(next < 7 && !error.message().isEmpty());
    }
    require(total <= cutter.PoolText.size() + 5);
}

// The tool's loop: each record starts after the last, so it ends within the text's length.
void importCycle(PoolTextCutter &cutter)
{
    std::int64_t lastMark = 0;
    for (qsizetype records = 0;; ++records) {
        require(records <= cutter.PoolText.size());
        QString preview;
        try {
            cutter.nextRecord({}, [&](const QString &text) { preview = text; });
        } catch (const CutError &) {
            return;
        }
        require(cutter.MarkPos > lastMark);
        lastMark = cutter.MarkPos;
        try {
            cutter.acceptRecord(preview, {}, {}, true);
        } catch (const CutError &) {
            return;
        }
        // A following record's marker stands 3 characters after ReadPos.
        if (cutter.MarkPos < cutter.PoolText.size())
            require(cutter.PoolText.mid(cutter.ReadPos + 2, 2).compare(QLatin1String("g9"),
                                                                       Qt::CaseInsensitive)
                    == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 3)
        return 0;
    const std::uint8_t flags = data[0];
    const unsigned steps = (static_cast<unsigned>(data[1]) << 8) | data[2];
    const auto *body = reinterpret_cast<const char *>(data + 3);
    const auto length = static_cast<qsizetype>(size - 3);

    PoolTextCutter cutter;
    if (flags & 0x40) {
        // Copied, not cast: the input bytes need not be aligned for 16-bit units.
        cutter.PoolText = QString(length / 2, Qt::Uninitialized);
        std::memcpy(cutter.PoolText.data(), body, static_cast<std::size_t>(length / 2) * 2);
    } else
        cutter.PoolText = QString::fromUtf8(body, length);

    if (flags & 0x20) {
        importCycle(cutter);
        return 0;
    }
    const bool endOfText = flags & 0x80;
    QString preview;
    for (unsigned i = 0; i <= (flags & 0x0Fu); ++i) {
        if (steps & (1u << i))
            acceptRecord(cutter, preview, endOfText);
        else
            nextRecord(cutter, preview);
    }
    return 0;
}
