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
    zip.close();
    return bytes;
}

inline QByteArray escapeXml(const QString &text)
{
    return text.toHtmlEscaped().toUtf8();
}

// A .docx whose paragraphs are `paragraphs` (raw WordprocessingML runs allowed where a
// paragraph starts with "<"), followed by one picture paragraph per image; `leading` pictures
// come before the paragraphs (a title page's logo).
inline QByteArray makeDocx(const QStringList &paragraphs, const QList<QImage> &images = {},
                           int leading = 0)
{
    QByteArray body;
    QByteArray front;
    for (const QString &paragraph : paragraphs) {
        body += "<w:p>";
        if (paragraph.startsWith(QLatin1Char('<')))
            body += paragraph.toUtf8();
        else
            body += "<w:r><w:t xml:space=\"preserve\">" + escapeXml(paragraph) + "</w:t></w:r>";
        body += "</w:p>\n";
    }
    QByteArray rels = "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
                      "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">";
    QList<ZipMember> media;
    for (qsizetype i = 0; i < images.size(); ++i) {
        const QByteArray id = "rIdImg" + QByteArray::number(i + 1);
        const QByteArray name = "media/image" + QByteArray::number(i + 1) + ".png";
        (i < leading ? front : body) +=
            "<w:p><w:r><w:drawing><wp:inline><a:graphic><a:graphicData><pic:pic><pic:blipFill>"
            "<a:blip r:embed=\"" + id + "\"/></pic:blipFill></pic:pic></a:graphicData></a:graphic>"
            "</wp:inline></w:drawing></w:r></w:p>\n";
        rels += "<Relationship Id=\"" + id
                + "\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/image\" "
                  "Target=\"" + name + "\"/>";
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        images.at(i).save(&buffer, "PNG");
        media << ZipMember{QStringLiteral("word/") + QString::fromLatin1(name), png};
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

// The records of a tiny pool of element X, in the document's paragraph layout.
inline QStringList poolParagraphs(const QStringList &numbers, const QString &questionSuffix = QString())
{
    QStringList lines;
    for (const QString &number : numbers) {
        lines << number + QStringLiteral(" (B) [97.1]") << QStringLiteral("What is question %1%2?").arg(number, questionSuffix)
              << QStringLiteral("A. One") << QStringLiteral("B. Two") << QStringLiteral("C. Three")
              << QStringLiteral("D. Four") << QStringLiteral("~~");
    }
    return lines;
}

} // namespace corvane::test
