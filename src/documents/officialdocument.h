#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace corvane {

// How a file presents itself by its first bytes, whatever its name.
enum class DocumentKind {
    Text,     // anything else: read as the pool's text layout
    Pdf,      // "%PDF-" near the start
    Word,     // a zip container ("PK\3\4"); whether it is a .docx shows when it is read
    OldWord,  // the binary .doc of older Word versions, which is not read
};
DocumentKind KindOfDocument(const QByteArray &head);

// Pictures with more pixels than this are refused rather than decoded: a figure is shown at
// 800x600 at most, and an A4 page scanned at 600 dpi has 35 million.
inline constexpr qint64 kMaxPicturePixels = 40'000'000;

// The memory that reading a document may take beyond what the program holds already (PDF text
// is laid out in a child process held to it; the maker's tool holds itself to it while reading).
inline constexpr qint64 kDocumentMemory = 400 * 1024 * 1024;

// "the document needs more memory than 400 MB to read"
QString NeedsMoreMemory(qint64 limit = kDocumentMemory);

struct DocumentImage
{
    QString name; // where it came from, for messages: "word/media/image1.png", "page 78"
    // Where it stands: the index into the lines of the paragraph that holds it (Word) or of the
    // first line of its page (PDF).
    int line = 0;
    // Decodes the picture when it is needed, so that one decoded picture is held at a time: a
    // null image when its encoding cannot be decoded; a PDF's soft mask is applied on white.
    // Raises a RuntimeError naming the picture when it has more than kMaxPicturePixels pixels,
    // and NeedsMoreMemory() when memory runs out.
    std::function<QImage()> decode;
};

// A release document as text lines and its embedded images, in document order.
struct OfficialDocument
{
    DocumentKind kind = DocumentKind::Text;
    // One line per line of a PDF page or per paragraph of a Word document. PDF page ends leave
    // no blank lines behind.
    QStringList lines;
    // PDF: the index into lines where each page begins.
    QList<int> pageStarts;
    QList<DocumentImage> images;

    QString text() const { return lines.join(QLatin1Char('\n')); }
    // The page (from 1) that holds line index `line`, or 0 when the document has no pages.
    int pageOfLine(int line) const;
};

// Called as the reading goes on, with the steps done and the steps in all (PDF: pages).
using DocumentProgress = std::function<void(int done, int total)>;

// Each reader raises a RuntimeError with one line that says why the document cannot be read
// (encrypted, damaged, not a Word document, a member too large to unpack, more memory needed
// than `memory`, ...), without the file name, which the caller adds. A PDF's text is laid out in
// a child process that may take `memory` beyond what this one holds: a small file can ask
// Poppler for gigabytes, and Poppler ends the process when it gets none.
OfficialDocument ReadPdfDocument(const QString &path, const DocumentProgress &progress = {},
                                 qint64 memory = kDocumentMemory);
OfficialDocument ReadWordDocument(const QByteArray &bytes);

// The first member of a zip archive whose name ends in `suffix` (letter case ignored), unpacked
// under the limits of a Word document's members; an empty name when the archive has none. A
// RuntimeError when the bytes are no zip archive or the member cannot be unpacked.
struct ZipMember
{
    QString name;
    QByteArray bytes;
};
ZipMember ReadZipMember(const QByteArray &zip, const QString &suffix);

// While it lives, this process may take at most `bytes` of address space beyond what it holds
// now: an allocation past that fails (std::bad_alloc, a null QImage) instead of running the
// machine out of memory. Without effect under the address sanitizer, which reserves its own.
class MemoryBudget
{
public:
    explicit MemoryBudget(qint64 bytes = kDocumentMemory);
    ~MemoryBudget();
    MemoryBudget(const MemoryBudget &) = delete;
    MemoryBudget &operator=(const MemoryBudget &) = delete;

    // Sets the limit of this process to `bytes` beyond its present size; false when it cannot.
    static bool limitTo(qint64 bytes);
    // Whether a limit can be set in this build (not under the address sanitizer).
    static bool available();

private:
    bool m_set = false;
    quint64 m_saved = 0;
};

// The largest size one member of a Word document may unpack to; larger is taken for a zip bomb.
inline constexpr qint64 kMaxWordMemberSize = 64 * 1024 * 1024;

} // namespace corvane
