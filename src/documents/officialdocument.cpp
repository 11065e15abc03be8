#include "documents/officialdocument.h"

#include <algorithm>

namespace corvane {

DocumentKind KindOfDocument(const QByteArray &head)
{
    // Readers accept the PDF header anywhere in the first kilobyte.
    if (head.left(1024).contains("%PDF-"))
        return DocumentKind::Pdf;
    if (head.startsWith("PK\x03\x04"))
        return DocumentKind::Word;
    if (head.startsWith("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return DocumentKind::OldWord;
    return DocumentKind::Text;
}

int OfficialDocument::pageOfLine(int line) const
{
    if (pageStarts.isEmpty())
        return 0;
    const auto after = std::upper_bound(pageStarts.cbegin(), pageStarts.cend(), line);
    return static_cast<int>(after - pageStarts.cbegin());
}

} // namespace corvane
