// A .docx is a zip container (read with QuaZip) whose main part is WordprocessingML (read with
// QXmlStreamReader). Only what the pool needs is taken: the text of each paragraph, Word's
// symbol characters, and the pictures in the order they stand in the text.

#include "documents/officialdocument.h"

#include "core/runtimeerror.h"

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipfileinfo.h>

#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImageReader>
#include <QSet>
#include <QXmlStreamReader>

#include <new>
#include <optional>

namespace corvane {

namespace {

// The whole document may not unpack to more than this either.
constexpr qint64 kMaxWordTotalSize = 256 * 1024 * 1024;
// Word nests a few dozen levels at most (a table in a table in a text box); far deeper nesting
// only serves to exhaust the reader.
constexpr int kMaxXmlDepth = 256;

const QString kRelationshipsNs =
    QStringLiteral("http://schemas.openxmlformats.org/officeDocument/2006/relationships");

class WordContainer
{
public:
    explicit WordContainer(const QByteArray &bytes) : m_bytes(bytes), m_buffer(&m_bytes), m_zip(&m_buffer)
    {
        if (!m_zip.open(QuaZip::mdUnzip))
            throw RuntimeError(QStringLiteral("it is not a Word document (.docx): its zip container "
                                              "cannot be opened"));
    }

    bool has(const QString &name) { return m_zip.setCurrentFile(name); }
    QStringList names() { return m_zip.getFileNameList(); }

    QByteArray read(const QString &name)
    {
        if (!m_zip.setCurrentFile(name))
            throw RuntimeError(QStringLiteral("it is not a Word document (.docx): it lacks %1").arg(name));
        QuaZipFileInfo64 info;
        const auto tooLarge = [&] {
            return RuntimeError(QStringLiteral("refused: %1 would unpack to more than %2 MB "
                                               "(a zip bomb?)")
                                    .arg(name)
                                    .arg(kMaxWordMemberSize / (1024 * 1024)));
        };
        if (m_zip.getCurrentFileInfo(&info) && info.uncompressedSize > static_cast<quint64>(kMaxWordMemberSize))
            throw tooLarge();
        QuaZipFile file(&m_zip);
        if (!file.open(QIODevice::ReadOnly))
            throw RuntimeError(QStringLiteral("%1 in the document cannot be unpacked").arg(name));
        // The sizes in the directory may lie: count what actually comes out.
        QByteArray data;
        char chunk[64 * 1024];
        for (;;) {
            const qint64 n = file.read(chunk, sizeof chunk);
            if (n < 0)
                throw RuntimeError(QStringLiteral("%1 in the document is damaged").arg(name));
            if (n == 0)
                break;
            if (data.size() + n > kMaxWordMemberSize)
                throw tooLarge();
            m_total += n;
            if (m_total > kMaxWordTotalSize)
                throw RuntimeError(QStringLiteral("refused: the document would unpack to more than "
                                                  "%1 MB (a zip bomb?)")
                                       .arg(kMaxWordTotalSize / (1024 * 1024)));
            data.append(chunk, n);
        }
        file.close();
        if (file.getZipError() != UNZ_OK)
            throw RuntimeError(QStringLiteral("%1 in the document is damaged (checksum)").arg(name));
        return data;
    }

private:
    QByteArray m_bytes;
    QBuffer m_buffer;
    QuaZip m_zip;
    qint64 m_total = 0;
};

// Relationship id -> target part, resolved against the folder of the part that owns them.
QHash<QString, QString> readRelationships(const QByteArray &xml, const QString &partFolder)
{
    QHash<QString, QString> targets;
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")) {
            const QXmlStreamAttributes a = reader.attributes();
            if (a.value(QLatin1String("TargetMode")) == QLatin1String("External"))
                continue;
            QString target = a.value(QLatin1String("Target")).toString();
            target = target.startsWith(QLatin1Char('/'))
                         ? target.mid(1)
                         : QDir::cleanPath(partFolder + QLatin1Char('/') + target);
            targets.insert(a.value(QLatin1String("Id")).toString(), target);
        }
    }
    return targets;
}

// The main part named by the package's own relationships; word/document.xml by convention.
QString mainPart(WordContainer &zip)
{
    if (zip.has(QStringLiteral("_rels/.rels"))) {
        QXmlStreamReader reader(zip.read(QStringLiteral("_rels/.rels")));
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("Relationship")
                && reader.attributes().value(QLatin1String("Type")).endsWith(QLatin1String("/officeDocument"))) {
                QString target = reader.attributes().value(QLatin1String("Target")).toString();
                if (target.startsWith(QLatin1Char('/')))
                    target = target.mid(1);
                return QDir::cleanPath(target);
            }
        }
    }
    return QStringLiteral("word/document.xml");
}

// Characters of the Symbol font at their code points 0x20-0xFF (Word stores them as F020-F0FF).
char16_t symbolCharacter(int code)
{
    static const char16_t upper[] = {
        // 0x41 A ... 0x5A Z
        0x0391, 0x0392, 0x03A7, 0x0394, 0x0395, 0x03A6, 0x0393, 0x0397, 0x0399, 0x03D1, 0x039A,
        0x039B, 0x039C, 0x039D, 0x039F, 0x03A0, 0x0398, 0x03A1, 0x03A3, 0x03A4, 0x03A5, 0x03C2,
        0x03A9, 0x039E, 0x03A8, 0x0396};
    static const char16_t high[] = {
        // 0xA0 ... 0xDF
        0x20AC, 0x03D2, 0x2032, 0x2264, 0x2044, 0x221E, 0x0192, 0x2663, 0x2666, 0x2665, 0x2660,
        0x2194, 0x2190, 0x2191, 0x2192, 0x2193, 0x00B0, 0x00B1, 0x2033, 0x2265, 0x00D7, 0x221D,
        0x2202, 0x2022, 0x00F7, 0x2260, 0x2261, 0x2248, 0x2026, 0x23D0, 0x23AF, 0x21B5, 0x2135,
        0x2111, 0x211C, 0x2118, 0x2297, 0x2295, 0x2205, 0x2229, 0x222A, 0x2283, 0x2287, 0x2284,
        0x2282, 0x2286, 0x2208, 0x2209, 0x2220, 0x2207, 0x00AE, 0x00A9, 0x2122, 0x220F, 0x221A,
        0x22C5, 0x00AC, 0x2227, 0x2228, 0x21D4, 0x21D0, 0x21D1, 0x21D2, 0x21D3};
    if (code >= 0x41 && code <= 0x5A)
        return upper[code - 0x41];
    if (code >= 0x61 && code <= 0x7A) {
        // The lower-case Greek letters follow the upper-case ones, with their own oddities.
        static const char16_t lower[] = {0x03B1, 0x03B2, 0x03C7, 0x03B4, 0x03B5, 0x03C6, 0x03B3,
                                         0x03B7, 0x03B9, 0x03D5, 0x03BA, 0x03BB, 0x03BC, 0x03BD,
                                         0x03BF, 0x03C0, 0x03B8, 0x03C1, 0x03C3, 0x03C4, 0x03C5,
                                         0x03D6, 0x03C9, 0x03BE, 0x03C8, 0x03B6};
        return lower[code - 0x61];
    }
    if (code >= 0xA0 && code <= 0xDF)
        return high[code - 0xA0];
    switch (code) {
    case 0x22: return 0x2200;
    case 0x24: return 0x2203;
    case 0x27: return 0x220B;
    case 0x2A: return 0x2217;
    case 0x2D: return 0x2212;
    case 0x40: return 0x2245;
    case 0x5C: return 0x2234;
    case 0x5E: return 0x22A5;
    case 0x7E: return 0x223C;
    case 0xE0: return 0x25CA;
    case 0xF2: return 0x222B;
    default: break;
    }
    if (code >= 0x20 && code < 0x7F)
        return static_cast<char16_t>(code);
    return 0xFFFD;
}

QString symbolText(const QXmlStreamAttributes &attributes)
{
    bool ok = false;
    int code = attributes.value(QLatin1String("w:char")).toInt(&ok, 16);
    if (!ok)
        return QString();
    // Symbol fonts sit in the private use area F000-F0FF.
    if (code >= 0xF000 && code <= 0xF0FF)
        code -= 0xF000;
    const QStringView font = attributes.value(QLatin1String("w:font"));
    if (font.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0 && code <= 0xFF)
        return QString(QChar(symbolCharacter(code)));
    if (code >= 0x20 && code < 0xFFFE && !(code >= 0xD800 && code < 0xE000))
        return QString(QChar(static_cast<char16_t>(code)));
    return QString(QChar(0xFFFD));
}

struct BodyText
{
    QStringList lines;
    QStringList imageIds; // relationship ids of the pictures, in text order
    QList<int> imageLines; // the line of each
};

BodyText readBody(const QByteArray &xml)
{
    BodyText body;
    QXmlStreamReader reader(xml);
    QString line;
    bool inParagraph = false;
    int depth = 0;
    int skipDepth = 0; // inside content that only repeats other content (alternate renderings)
    int textDepth = 0; // the depth of the w:t being read, whose text includes that of its children
    const auto endLine = [&] {
        body.lines << line;
        line.clear();
    };
    // Read token by token, never recursively, however deep the elements nest.
    while (!reader.atEnd()) {
        const QXmlStreamReader::TokenType token = reader.readNext();
        if (token == QXmlStreamReader::StartElement) {
            if (++depth > kMaxXmlDepth)
                throw RuntimeError(QStringLiteral("refused: its text (word/document.xml) nests elements "
                                                  "more than %1 deep")
                                       .arg(kMaxXmlDepth));
            if (textDepth > 0)
                continue;
            const QStringView name = reader.qualifiedName();
            if (skipDepth > 0 || name == QLatin1String("mc:Fallback")) {
                ++skipDepth;
                continue;
            }
            if (name == QLatin1String("w:p")) {
                // A paragraph inside a paragraph (a text box) stands on its own line.
                if (inParagraph)
                    endLine();
                inParagraph = true;
            } else if (name == QLatin1String("w:t")) {
                textDepth = depth;
            } else if (name == QLatin1String("w:tab") || name == QLatin1String("w:ptab")) {
                line += QLatin1Char('\t');
            } else if (name == QLatin1String("w:br") || name == QLatin1String("w:cr")) {
                endLine();
            } else if (name == QLatin1String("w:noBreakHyphen")) {
                line += QLatin1Char('-');
            } else if (name == QLatin1String("w:sym")) {
                line += symbolText(reader.attributes());
            } else if (name == QLatin1String("a:blip")) {
                const QString id = reader.attributes().value(kRelationshipsNs, QLatin1String("embed")).toString();
                if (!id.isEmpty()) {
                    body.imageIds << id;
                    body.imageLines << static_cast<int>(body.lines.size());
                }
            } else if (name == QLatin1String("v:imagedata")) {
                const QString id = reader.attributes().value(kRelationshipsNs, QLatin1String("id")).toString();
                if (!id.isEmpty()) {
                    body.imageIds << id;
                    body.imageLines << static_cast<int>(body.lines.size());
                }
            }
        } else if (token == QXmlStreamReader::Characters || token == QXmlStreamReader::EntityReference) {
            if (textDepth > 0)
                line += reader.text();
        } else if (token == QXmlStreamReader::EndElement) {
            const int closed = depth--;
            if (textDepth > 0) {
                if (closed == textDepth)
                    textDepth = 0;
                continue;
            }
            if (skipDepth > 0) {
                --skipDepth;
                continue;
            }
            if (reader.qualifiedName() == QLatin1String("w:p") && inParagraph) {
                endLine();
                inParagraph = false;
            }
        }
    }
    if (reader.hasError())
        throw RuntimeError(QStringLiteral("its text (word/document.xml) is damaged: %1 at line %2")
                               .arg(reader.errorString())
                               .arg(reader.lineNumber()));
    if (inParagraph)
        endLine();
    return body;
}

// A picture of the document decoded from its file bytes, its size judged from its header first.
QImage decodePicture(const QByteArray &bytes, const QString &name)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > kMaxPicturePixels)
        throw RuntimeError(QStringLiteral("refused: the picture %1 has %2 x %3 pixels, more than the %4 "
                                          "million a picture may have")
                               .arg(name)
                               .arg(size.width())
                               .arg(size.height())
                               .arg(kMaxPicturePixels / 1'000'000));
    // A picture whose header says nothing of its size still stops at the same bound.
    reader.setAllocationLimit(static_cast<int>(kMaxPicturePixels * 4 / (1024 * 1024)) + 1);
    try {
        return reader.read();
    } catch (const std::bad_alloc &) {
        throw RuntimeError(NeedsMoreMemory());
    }
}

} // namespace

OfficialDocument ReadWordDocument(const QByteArray &bytes)
{
    WordContainer zip(bytes);
    if (!zip.has(QStringLiteral("[Content_Types].xml")))
        throw RuntimeError(QStringLiteral("it is a zip archive, not a Word document (.docx)"));
    const QString main = mainPart(zip);
    if (!zip.has(main))
        throw RuntimeError(QStringLiteral("it is a zip archive, not a Word document (.docx): it "
                                          "lacks %1").arg(main));
    const QString folder = main.contains(QLatin1Char('/')) ? main.section(QLatin1Char('/'), 0, -2) : QString();
    const QString relsName = (folder.isEmpty() ? QString() : folder + QLatin1Char('/')) + QStringLiteral("_rels/")
                             + main.section(QLatin1Char('/'), -1) + QStringLiteral(".rels");

    OfficialDocument document;
    document.kind = DocumentKind::Word;
    BodyText body = readBody(zip.read(main));
    document.lines = std::move(body.lines);
    if (body.imageIds.isEmpty())
        return document;
    const QHash<QString, QString> targets =
        zip.has(relsName) ? readRelationships(zip.read(relsName), folder) : QHash<QString, QString>();
    // A picture shown again (a logo on several pages) counts once, where it first stands, as
    // an image object of a PDF does.
    QSet<QString> seen;
    for (qsizetype n = 0; n < body.imageIds.size(); ++n) {
        const QString &id = body.imageIds.at(n);
        const QString target = targets.value(id);
        if (target.isEmpty())
            throw RuntimeError(QStringLiteral("it names a picture (%1) that it does not hold").arg(id));
        if (seen.contains(target))
            continue;
        seen.insert(target);
        // Kept as the file's bytes: decoded when the picture is needed, one at a time.
        const QByteArray encoded = zip.has(target) ? zip.read(target) : QByteArray();
        document.images << DocumentImage{target, body.imageLines.at(n),
                                         [encoded, target] { return decodePicture(encoded, target); }};
    }
    return document;
}

ZipMember ReadZipMember(const QByteArray &zip, const QString &suffix)
{
    std::optional<WordContainer> container;
    try {
        container.emplace(zip);
    } catch (const RuntimeError &) {
        throw RuntimeError(QStringLiteral("it is no zip archive that can be opened"));
    }
    for (const QString &name : container->names()) {
        if (name.endsWith(suffix, Qt::CaseInsensitive))
            return ZipMember{name, container->read(name)};
    }
    return ZipMember{};
}

} // namespace corvane
