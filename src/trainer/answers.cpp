// Answer checking and the Quiz/Drill modes.

#include "trainer/frmmarro.h"

#include "data/datacontrol.h"
#include "figures/frmpicture.h"
#include "platform/dialogs.h"
#include "platform/forms.h"
#include "trainer/trainerstudy.h"

#include <QComboBox>
#include <QRadioButton>

namespace corvane {

namespace {
const QColor kHighlight(0, 0, 255);
const QColor kNormal(0, 0, 0);
} // namespace

void frmMarro::Text4_Change()
{
    const QString answer = Text4->text();
    if (answer.isEmpty())
        return;
    TextBox *boxes[] = {Text5, Text6, Text7, Text8};
    Label *labels[] = {Label8, Label9, Label10, Label11};
    if (Option2->isChecked()) {
        // An answer that is not a number marks no choice.
        const std::optional<double> correct = NumberOf(answer);
        for (int choice = 1; choice <= 4; ++choice)
            boxes[choice - 1]->setForeColor(correct && *correct == choice ? kHighlight : kNormal);
    } else {
        for (TextBox *box : boxes)
            box->setForeColor(kNormal);
    }
    for (int i = 0; i < 4; ++i)
        labels[i]->setForeColor(boxes[i]->foreColor());
}

void frmMarro::checkAnswer(int choice)
{
    // With no number to compare (no current record, an empty or broken answer field) there is
    // nothing to judge, and a click does nothing.
    const std::optional<double> correct = NumberOf(Text4->text());
    if (!correct)
        return;
    Study->Judged(*correct == choice);
    if (*correct == choice) {
        MsgBox(QStringLiteral("    Correct"));
        if (Trim(Text1->text()) != QStringLiteral("G9D11"))
            Data1->MoveNext();
        Picture().hide();
    } else {
        MsgBox(QStringLiteral("    Sorry, try again."));
        // The list grows, but the box keeps reading "Missed".
        const QString shown = Combo2->currentText();
        Combo2->addItem(Trim(Text1->text()));
        Combo2->setEditText(shown);
    }
}

void frmMarro::Text5_Click() { checkAnswer(1); }
void frmMarro::Text6_Click() { checkAnswer(2); }
void frmMarro::Text7_Click() { checkAnswer(3); }
void frmMarro::Text8_Click() { checkAnswer(4); }

void frmMarro::Label8_Click() { Text5_Click(); }
void frmMarro::Label9_Click() { Text6_Click(); }
void frmMarro::Label10_Click() { Text7_Click(); }
void frmMarro::Label11_Click() { Text8_Click(); }

void frmMarro::Option1_Click() { Text4_Change(); }
void frmMarro::Option2_Click() { Text4_Change(); }

} // namespace corvane
