/*
 * Holds the tool's shared output and file helpers: Print writes one flushed line to a stream, a
 * process-wide flag set by SetToolLines decides whether PrintToolLine emits typed lines, and
 * Complain sends a refusal to stderr plus an optional "failed" typed line. OneLine escapes a field
 * for one-line display, and ReadPoolText rejects missing, folder, UTF-16 or NUL-bearing files
 * before DecodePoolText picks UTF-8 or Windows-1252. PoolTarget opens an existing pool in place or
 * creates a new one under a partial name, which is removed on failure or destruction unless
 * complete() moves it into place first.
 */
#include "cli.h"

#include "pool/poolstore.h"
#include "pool/poolwriter.h"
#include "core/runtimeerror.h"
#include "core/text.h"
#include "toolprotocol/toollines.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <utility>

namespace corvane::tool {

void Print(std::FILE *stream, const QString &line)
{
    const QByteArray bytes = (line + QLatin1Char('\n')).toLocal8Bit();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stream);
    // Flushed after every line, so output on stdout and stderr keeps its order when both go to one
    // place, and typed lines reach their reader as they are printed.
    std::fflush(stream);
}

namespace {
// False until SetToolLines(true); PrintToolLine reads it on every call.
bool toolLines = false;
} // namespace

void SetToolLines(bool on)
{
    toolLines = on;
}

void PrintToolLine(const QString &line)
{
    if (toolLines)
        Print(stdout, line);
}

void Complain(const QString &message, const QString &reason)
{
    Print(stderr, QStringLiteral("corvane-pool: ") + message);
    // With no reason given, the whole message goes in the failed line too.
    PrintToolLine(FormatToolLine(FailedLine{reason.isEmpty() ? message : reason}));
}

QString OneLine(const QString &text)
{
    QString shown;
    shown.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Backslash is doubled first, so an escape in the output can be told from a backslash in
        // the field: a field holding a backslash followed by n shows as three characters, a real
        // line break as two.
        if (u == '\\')
            shown += QStringLiteral("\\\\");
        else if (u == '\r')
            shown += QStringLiteral("\\r");
        else if (u == '\n')
            shown += QStringLiteral("\\n");
        else if (u == '\t')
            shown += QStringLiteral("\\t");
        // Other control characters, and the line and paragraph separators some readers break at.
        else if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u == 0x2028 || u == 0x2029)
            shown += QStringLiteral("\\u%1").arg(unsigned(u), 4, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

QString DecodePoolText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    // The BOM is dropped before decoding so that it does not become a leading U+FEFF in the text.
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    // Stateless: a sequence cut off at the end of the file counts as invalid too.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8(body);
    // A single invalid sequence anywhere sends the whole input to Windows-1252, not just the bad
    // part.
    if (!utf8.hasError())
        return text;
    return DecodeWindows1252(body);
}

QString ReadPoolText(const QString &path)
{
    const QFileInfo info(path);
    const auto fail = [&](const QString &reason) {
        return FileError{QStringLiteral("cannot read %1: %2").arg(path, reason)};
    };
    // Checked before opening, so a missing file and a folder get their own reasons instead of the
    // open call's error string.
    if (!info.exists())
        throw fail(QStringLiteral("the file does not exist"));
    if (info.isDir())
        throw fail(QStringLiteral("it is a folder"));
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw fail(file.errorString());
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw fail(file.errorString());
    // UTF-16 and binary files hold NUL bytes, which no pool text does; read as Windows-1252
    // they would import nothing and say nothing.
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        throw fail(QStringLiteral("it is UTF-16 text; save it as UTF-8 or Windows-1252"));
    // This comes after the BOM test, so UTF-16 with a BOM gets the more specific reason.
    if (bytes.contains('\0'))
        throw fail(QStringLiteral("it holds NUL bytes, so it is binary data or UTF-16 text "
                                  "without a byte order mark, not a pool text"));
    return DecodePoolText(bytes);
}

PoolTarget::PoolTarget(const QString &path)
    : m_path(path)
{
    const QFileInfo info(path);
    // The folder matters only for a new pool; an existing file goes straight to open.
    if (!info.exists() && !info.absoluteDir().exists())
        throw FileError{QStringLiteral("cannot create %1: the folder %2 does not exist")
                            .arg(path, QDir::toNativeSeparators(info.absolutePath()))};
    try {
        if (info.exists()) {
            m_store = PoolStore::open(path);
        } else {
            // Made from the absolute path, so the partial file lies in the same folder as the
            // target.
            m_partial = PartialName(info.absoluteFilePath());
            m_store = PoolStore::create(m_partial);
        }
    } catch (const RuntimeError &error) {
        // m_partial is set only on the create path, so an existing pool is never removed here.
        if (!m_partial.isEmpty())
            RemoveDatabaseFiles(m_partial);
        throw FileError{error.message()};
    }
    if (m_store->isReadOnly()) {
        m_store.reset();
        if (!m_partial.isEmpty())
            RemoveDatabaseFiles(m_partial);
        throw FileError{QStringLiteral("cannot write %1: the file or its folder is write-protected").arg(path)};
    }
}

PoolTarget::~PoolTarget()
{
    // The store is closed before its files are removed.
    m_store.reset();
    if (!m_partial.isEmpty())
        RemoveDatabaseFiles(m_partial);
}

void PoolTarget::complete(bool reopen)
{
    // Nothing to do for a pool opened in place, and nothing on a second call.
    if (m_partial.isEmpty())
        return;
    m_store.reset();
    // created() turns false here, before the move, and from then on the destructor removes
    // nothing.
    const QString partial = std::exchange(m_partial, QString());
    try {
        MovePoolIntoPlace(partial, m_path);
        if (reopen)
            m_store = PoolStore::open(m_path);
    } catch (const RuntimeError &error) {
        throw FileError{QStringLiteral("cannot write %1: %2").arg(m_path, error.reason())};
    }
}

} // namespace corvane::tool
