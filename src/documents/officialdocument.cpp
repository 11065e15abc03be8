/*
 * Holds the shared pieces of document reading: telling a file's kind from its first bytes, finding
 * the PDF page of a line, the message for a memory shortfall, and MemoryBudget. MemoryBudget
 * lowers the soft address-space limit (RLIMIT_AS) for its lifetime and puts back the soft limit it
 * found. Under the address sanitizer no limit is ever set.
 */
#include "documents/officialdocument.h"

#include <QFile>

#include <algorithm>

#include <sys/resource.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define CORVANE_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CORVANE_ADDRESS_SANITIZER 1
#endif
#endif

namespace corvane {

namespace {

// The address space this process holds now, from /proc (read without allocating much).
qint64 addressSpace()
{
    QFile statm(QStringLiteral("/proc/self/statm"));
    if (!statm.open(QIODevice::ReadOnly))
        return -1;
    // The first field of statm is the program's total size in pages, so it is multiplied by the
    // page size.
    const QByteArray pages = statm.readLine().split(' ').value(0);
    bool ok = false;
    const qint64 count = pages.toLongLong(&ok);
    return ok ? count * ::sysconf(_SC_PAGESIZE) : -1;
}

} // namespace

QString NeedsMoreMemory(qint64 limit)
{
    // Whole megabytes, rounded down: 400 * 1024 * 1024 gives "400 MB".
    return QStringLiteral("the document needs more memory than %1 MB to read").arg(limit / (1024 * 1024));
}

bool MemoryBudget::available()
{
#ifdef CORVANE_ADDRESS_SANITIZER
    return false;
#else
    return true;
#endif
}

bool MemoryBudget::limitTo(qint64 bytes)
{
#ifdef CORVANE_ADDRESS_SANITIZER
    Q_UNUSED(bytes);
    return false;
#else
    const qint64 now = addressSpace();
    rlimit limit{};
    if (now < 0 || ::getrlimit(RLIMIT_AS, &limit) != 0)
        return false;
    // Only the soft limit: a child, or the end of the budget, may raise it again.
    const rlim_t wanted = static_cast<rlim_t>(now + bytes);
    // A soft limit above the hard one would be refused, so that case fails here instead. For
    // example, 300 MB held now plus a budget of 400 MB gives a soft limit of 700 MB.
    if (limit.rlim_max != RLIM_INFINITY && wanted > limit.rlim_max)
        return false;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
#endif
}

MemoryBudget::MemoryBudget(qint64 bytes)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0)
        return;
    // Saved before it is lowered, so that the destructor can put it back; it is restored only when
    // limitTo succeeded.
    m_saved = limit.rlim_cur;
    m_set = limitTo(bytes);
}

MemoryBudget::~MemoryBudget()
{
    if (!m_set)
        return;
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) == 0) {
        limit.rlim_cur = static_cast<rlim_t>(m_saved);
        ::setrlimit(RLIMIT_AS, &limit);
    }
}

DocumentKind KindOfDocument(const QByteArray &head)
{
    // Readers accept the PDF header anywhere in the first kilobyte.
    if (head.left(1024).contains("%PDF-"))
        return DocumentKind::Pdf;
    // The PDF test comes first, so a file with the PDF header in its first kilobyte counts as a
    // PDF whatever it starts with.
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
