#pragma once

#include <QByteArray>
#include <QString>

class QTextDocument;

namespace corvane {

// Reads a rich-text (RTF) file into a QTextDocument: the stand-in for the rich-text box.
class RtfReader
{
public:
    // Fills doc with the content of rtf. Returns false and sets error (when given) for input
    // that is not rich text at all; damaged rich text is read as far as it goes.
    static bool read(const QByteArray &rtf, QTextDocument *doc, QString *error = nullptr);

    // Groups nested deeper than this share the state of the deepest kept group, so that
    // hostile input cannot grow the state stack without bound.
    static constexpr int kMaxGroupDepth = 256;
    // Cells past this many in a row are folded into the last cell, so that a row cannot
    // turn into a table with a million columns.
    static constexpr int kMaxColumns = 64;
    // Table widths and indents in twips become pixels at this rate (1440 twips per inch at
    // Qt's 96 logical DPI).
    static constexpr int kTwipsPerPixel = 15;
};

} // namespace corvane
