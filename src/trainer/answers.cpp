// Answer checking and the Quiz/Drill modes.

#include "trainer/frmmarro.h"

#include "trainer/answerrules.h"

#include "data/datacontrol.h"
#include "figures/frmpicture.h"
#include "platform/dialogs.h"
#include "core/text.h"
#include "platform/label.h"
#include "platform/textbox.h"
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
    // An empty answer marks no choice, so no colour of an earlier question stays behind.
    const std::array<bool, 4> blue = HighlightedChoices(Text4->text(), Option2->isChecked());
    TextBox *boxes[] = {Text5, Text6, Text7, Text8};
    Label *labels[] = {Label8, Label9, Label10, Label11};
    for (size_t i = 0; i < 4; ++i) {
        boxes[i]->setForeColor(blue[i] ? kHighlight : kNormal);
        labels[i]->setForeColor(boxes[i]->foreColor());
    }
}

void frmMarro::checkAnswer(int choice)
{
    // With no number to compare (no current record, an empty or broken answer field) there is
    // nothing to judge, and a click does nothing.
    const Verdict verdict = JudgeClick(Text4->text(), choice);
    if (verdict == Verdict::NothingToJudge)
        return;
    Study->Judged(verdict == Verdict::Right);
    if (verdict == Verdict::Right) {
        MsgBox(QStringLiteral("    Correct"));
        if (Trim(Text1->text()) != QLatin1String(kLastQuestionNumber))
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
