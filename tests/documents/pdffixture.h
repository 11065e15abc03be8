#pragma once

// Small PDFs written byte by byte at test time: text in a standard font, image objects that
// declare any size, content streams of any length, so that no binary is committed.

#include <QByteArray>
#include <QList>
#include <QStringList>

namespace corvane::test {

struct PdfPage
{
    QStringList lines;        // text, one line each, in Helvetica
    QByteArray drawing;       // more content after the text ("q " x 1000, say)
    int imageWidth = 0;       // an image drawn on the page when not 0
    int imageHeight = 0;
    QByteArray imageSamples;  // its gray samples (may be shorter than it declares)
};

// Zlib data as /FlateDecode wants it (qCompress without its length prefix).
inline QByteArray flate(const QByteArray &data)
{
    return qCompress(data, 9).mid(4);
}

inline QByteArray pdfStream(const QByteArray &dictionary, const QByteArray &data)
{
    const QByteArray packed = flate(data);
    return "<< " + dictionary + " /Length " + QByteArray::number(packed.size()) + " /Filter /FlateDecode >>\nstream\n"
           + packed + "\nendstream";
}

inline QByteArray makePdf(const QList<PdfPage> &pages)
{
    QList<QByteArray> objects = {"<< /Type /Catalog /Pages 2 0 R >>", QByteArray(),
                                 "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    QByteArray kids;
    for (const PdfPage &page : pages) {
        const int number = static_cast<int>(objects.size()) + 1;
        QByteArray content = "BT /F1 10 Tf 50 750 Td 14 TL ";
        for (const QString &line : page.lines) {
            QByteArray text = line.toLatin1();
            text.replace('\\', "\\\\").replace('(', "\\(").replace(')', "\\)");
            content += "(" + text + ") ' ";
        }
        content += "ET " + page.drawing;
        QByteArray resources = "/Font << /F1 3 0 R >>";
        if (page.imageWidth > 0) {
            content += " q 200 0 0 200 50 50 cm /Im0 Do Q";
            resources += " /XObject << /Im0 " + QByteArray::number(number + 2) + " 0 R >>";
        }
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents "
                       + QByteArray::number(number + 1) + " 0 R /Resources << " + resources + " >> >>"
                << pdfStream(QByteArray(), content);
        if (page.imageWidth > 0)
            objects << pdfStream("/Type /XObject /Subtype /Image /Width " + QByteArray::number(page.imageWidth)
                                     + " /Height " + QByteArray::number(page.imageHeight)
                                     + " /ColorSpace /DeviceGray /BitsPerComponent 8",
                                 page.imageSamples);
        kids += QByteArray::number(number) + " 0 R ";
    }
    objects[1] = "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages.size()) + " >>";
    QByteArray out = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (qsizetype i = 0; i < objects.size(); ++i) {
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects.at(i) + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (const qsizetype offset : offsets)
        out += QByteArray::number(offset).rightJustified(10, '0') + " 00000 n \n";
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return out;
}

} // namespace corvane::test
