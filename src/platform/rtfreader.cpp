#include "platform/rtfreader.h"

#include <QTextDocument>

namespace corvane {

bool RtfReader::read(const QByteArray &rtf, QTextDocument *doc, QString *error)
{
    Q_UNUSED(rtf);
    doc->clear();
    if (error)
        *error = QStringLiteral("reader not built yet");
    return false;
}

} // namespace corvane
