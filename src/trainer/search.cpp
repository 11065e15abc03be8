// The topic jump and the search by question number.

#include "trainer/frmmarro.h"

#include "core/text.h"
#include "data/datacontrol.h"
#include "pool/questionnumber.h"
#include "platform/dialogs.h"
#include "platform/textbox.h"

#include <QComboBox>

namespace corvane {

namespace {
const QString kNoRecord = QStringLiteral("No record matches that serial number");
const QString kUnexpectedGroup =
    QStringLiteral("Unexpected Case in Group Selection. Please call the Engineer.");
} // namespace

void frmMarro::Combo1_Click()
{
    Combo1_DblClick();
}

void frmMarro::Combo1_DblClick()
{
    const QString topic = Combo1->currentText();
    const FirstQuestion first = FirstQuestionOfTopic(PoolLetterOf(Text1->text()), topic);
    if (std::holds_alternative<NoSuchTopicInPool>(first)) {
        MsgBox(kUnexpectedGroup);
        return;
    }
    // A number of no known pool has no target; the find then reports the miss.
    const QString *target = std::get_if<QString>(&first);
    Command7_NewItem(target ? *target : QString());
}

void frmMarro::Command7_NewItem(QString number)
{
    Data1->FindFirst(QStringLiteral("GNumber"), number);
    if (Data1->NoMatch())
        MsgBox(kNoRecord);
}

void frmMarro::Label12_Click()
{
    Command6_Click();
}

void frmMarro::Command6_Click()
{
    const QString number = Trim(InputBox(QStringLiteral("Enter Question Number To Search For")));
    if (number.isEmpty())
        return;
    // The typed number is a value of the query, never a part of it.
    Data1->FindFirst(QStringLiteral("GNumber"), number);
    if (Data1->NoMatch())
        MsgBox(kNoRecord);
}

} // namespace corvane
