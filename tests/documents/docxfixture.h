/*
 * Builds .docx files and zip archives in memory for the document tests. makeDocxWithPictures
 * writes the document XML, its relationships and the media parts, then hands all of them to
 * makeZip. makeZip writes them through QuaZip into a QBuffer. makeDocx first encodes QImages as
 * PNG bytes. pngDeclaring produces PNGs whose header claims far more pixels than the data holds,
 * and pngCrc supplies their chunk checksums. poolParagraphs writes question records in the
 * paragraph layout the pool parser reads.
 */
#pragma once

// Small Word documents and zip archives made at test time, so that no binary is committed.

#include <quazip/quazip.h>
#include <quazip/quazipfile.h>
#include <quazip/quazipnewinfo.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QPair>
#include <QStringList>

namespace corvane::test {

using ZipMember = QPair<QString, QByteArray>;

// Returns an empty array if the archive or any member cannot be opened. The members keep the order
// of the list.
inline QByteArray makeZip(const QList<ZipMember> &members)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    QuaZip zip(&buffer);
    if (!zip.open(QuaZip::mdCreate))
        return QByteArray();
    for (const ZipMember &member : members) {
        QuaZipFile file(&zip);
        if (!file.open(QIODevice::WriteOnly, QuaZipNewInfo(member.first)))
            return QByteArray();
        file.write(member.second);
        file.close();
    }
    // The zip's central directory is written on close, so the bytes are a complete archive only
    // after this call.
    zip.close();
    return bytes;
}

inline QByteArray escapeXml(const QString &text)
{
    // Escapes &, <, > and the double quote, so any text can sit inside a w:t element.
    return text.toHtmlEscaped().toUtf8();
}

// CRC-32 as PNG chunks carry it.
inline quint32 pngCrc(const QByteArray &bytes)
{
    // Bitwise CRC-32. When the low bit is 1, 0u - 1 is all ones and the polynomial is XORed in,
    // and when it is 0 the mask is zero. The final inversion completes the checksum.
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : bytes) {
        crc ^= static_cast<uchar>(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A PNG that declares width x height pixels of RGB but holds almost no data: its header alone
// says how large it would be.
inline QByteArray pngDeclaring(quint32 width, quint32 height)
{
    // Big-endian 32 bits. For example, 7000 is 0x1B58 and becomes the bytes 00 00 1B 58.
    const auto be32 = [](quint32 v) {
        QByteArray bytes(4, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[i] = static_cast<char>(v >> (24 - 8 * i));
        return bytes;
    };
    // A chunk's length counts only its data, while its CRC covers the type and the data. IEND has
    // length 0.
    const auto chunk = [&](const QByteArray &type, const QByteArray &data) -> QByteArray {
        return be32(static_cast<quint32>(data.size())) + type + data + be32(pngCrc(type + data));
    };
    // Width and height take the first eight bytes of the 13-byte header.
    const QByteArray header = be32(width) + be32(height) + QByteArray("\x08\x02\x00\x00\x00", 5);
    // The PNG signature comes first. IDAT holds only 16 compressed zero bytes; mid(4) drops the
    // length prefix that qCompress puts before its zlib stream.
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header)
           + chunk("IDAT", qCompress(QByteArray(16, '\0')).mid(4)) + chunk("IEND", QByteArray());
}

// A .docx whose paragraphs are `paragraphs` (raw WordprocessingML runs allowed where a
// paragraph starts with "<"), followed by one picture paragraph per picture, given as the
// bytes of a PNG file; `leading` pictures come before the paragraphs (a title page's logo).
inline QByteArray makeDocxWithPictures(const QStringList &paragraphs, const QList<QByteArray> &pictures,
                                       int leading = 0)
{
    // Pictures that come before the paragraphs collect here, and the document puts them ahead of
    // the body.
    QByteArray body;
    QByteArray front;
    for (const QString &paragraph : paragraphs) {
        body += "<w:p>";
        // A paragraph that starts with "<" is inserted as raw XML. Any other paragraph becomes one
        // escaped run, and xml:space="preserve" keeps its leading and trailing spaces.
        if (paragraph.startsWith(QLatin1Char('<')))
            body += paragraph.toUtf8();
        else
            body += "<w:r><w:t xml:space=\"preserve\">" + escapeXml(paragraph) + "</w:t></w:r>";
        body += "</w:p>\n";
    }
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<ZipMember> media;
    // Ids and file names are numbered from 1. With three pictures and leading 1, image1 goes
    // before the paragraphs and image2 and image3 go after them.
    for (qsizetype i = 0; i < pictures.size(); ++i) {
        const QByteArray id = "rIdImg" + QByteArray::number(i + 1);
        const QByteArray name = "media/image" + QByteArray::number(i + 1) + ".png";
        (i < leading ? front : body) +=
            "<w:p><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
            "<a:blip r:embed=\"" + id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
            "</wp:inline></w:drawing></w:r></w:p>\n";
        rels += "<Relationship Id=\"" + id
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                  "Target=\"" + name + "\"/>";
        // The relationship target is relative to word/, so the media member is stored as
        // word/media/imageN.png.
        media << ZipMember{QStringLiteral("word/") + QString::fromLatin1(name), pictures.at(i)};
    }
    rels += "</Relationships>";
    const QByteArray document =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<w:document xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
        "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\" "
        "xmlns:wp=\"http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing\" "
        "xmlns:a=\"http://schemas.openxmlformats.org/drawingml/2006/main\" "
        "xmlns:pic=\"http://schemas.openxmlformats.org/drawingml/2006/picture\" "
        "xmlns:mc=\"http://schemas.openxmlformats.org/markup-compatibility/2006\">"
        "<w:body>\n" + front + body + "</w:body></w:document>";
    // Four fixed parts. The content types list only the xml default, and the media are appended
    // after these parts.
    QList<ZipMember> members = {
        {QStringLiteral("[Content_Types].xml"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Types xmlns=\"http://schemas.openxmlformats.org/"
         "package/2006/content-types\"><Default Extension=\"xml\" ContentType=\"application/xml\"/>"
         "</Types>"},
        {QStringLiteral("_rels/.rels"),
         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Relationships xmlns=\"http://schemas."
         "openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" Type=\"http://"
         "schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" "
         "Target=\"word/document.xml\"/></Relationships>"},
        {QStringLiteral("word/document.xml"), document},
        {QStringLiteral("word/_rels/document.xml.rels"), rels},
    };
    return makeZip(members + media);
}

// The same with pictures given as images, saved as PNG.
inline QByteArray makeDocx(const QStringList &paragraphs, const QList<QImage> &images = {}, int leading = 0)
{
    // Each image is encoded as PNG in memory, in order, so picture i is image i.
    QList<QByteArray> pictures;
    for (const QImage &image : images) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        pictures << png;
    }
    return makeDocxWithPictures(paragraphs, pictures, leading);
}

// The records of a tiny pool of element X, in the document's paragraph layout.
inline QStringList poolParagraphs(const QStringList &numbers, const QString &questionSuffix = QString())
{
    // Each number gives seven lines: the header with answer B, the question, four choices and the
    // "~~" that ends the record. For example, "X1A01" with an empty suffix gives "What is question
    // X1A01?".
    QStringList lines;
    for (const QString &number : numbers) {
        lines << number + QStringLiteral(" (B) [97.1]") << QStringLiteral("What is question %1%2?").arg(number, questionSuffix)
              << QStringLiteral("A. One") << QStringLiteral("B. Two") << QStringLiteral("C. Three")
              << QStringLiteral("D. Four") << QStringLiteral("~~");
    }
    return lines;
}

} // namespace corvane::test
