#include "figures/frmtable.h"

#include "platform/rtfreader.h"
#include "platform/fonts.h"
#include "platform/twips.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextBrowser>

namespace corvane {

namespace {
constexpr auto kTableFile = "NTO-1.rtf";
}

frmTable::frmTable(QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmTable"));
    setFont(DefaultFormFont());
    setWindowTitle(QStringLiteral("Use This Table"));
    // A fixed single border; the window system chooses the first place.
    setFixedSize(TwipsToPx(8955), TwipsToPx(4845));

    RichTextBox1 = new QTextBrowser(this);
    RichTextBox1->setObjectName(QStringLiteral("RichTextBox1"));
    RichTextBox1->setAccessibleName(QStringLiteral("Table"));
    SetTwipsGeometry(RichTextBox1, 120, 240, 8655, 4575);
    loadTable();
}

void frmTable::loadTable()
{
    const QString name = QString::fromLatin1(kTableFile);
    const QString folder = QDir::toNativeSeparators(QDir::currentPath());
    // A missing or damaged file is said inside the window: the first question without a figure
    // creates this window hidden, and a message box there would interrupt the student for nothing.
    auto notice = [&](const QString &reason) {
        RichTextBox1->setPlainText(
            QStringLiteral("The table \"%1\" in %2 cannot be shown: %3.").arg(name, folder, reason));
    };
    QFile file(name);
    if (!QFileInfo::exists(name))
        return notice(QStringLiteral("the file does not exist"));
    if (!file.open(QIODevice::ReadOnly))
        return notice(file.errorString());
    QString error;
    if (!RtfReader::read(file.readAll(), RichTextBox1->document(), &error))
        return notice(error);
}

} // namespace corvane
