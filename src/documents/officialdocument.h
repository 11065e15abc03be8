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

struct DocumentImage
{
    QString name; // where it came from, for messages: "word/media/image1.png", "page 78"
    QImage image; // null when its encoding cannot be decoded; a PDF's soft mask is applied on white
    // Where it stands: the index into the lines of the paragraph that holds it (Word) or of the
    // first line of its page (PDF).
    int line = 0;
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
// (encrypted, damaged, not a Word document, a member too large to unpack, ...), without the
// file name, which the caller adds.
OfficialDocument ReadPdfDocument(const QString &path, const DocumentProgress &progress = {});
OfficialDocument ReadWordDocument(const QByteArray &bytes);

// The largest size one member of a Word document may unpack to; larger is taken for a zip bomb.
inline constexpr qint64 kMaxWordMemberSize = 64 * 1024 * 1024;

} // namespace corvane
