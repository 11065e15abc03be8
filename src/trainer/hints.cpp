// Hints: the Hint button, the Help > Hints switch, and the hint box closing at every move.

#include "trainer/frmmarro.h"

#include "data/datacontrol.h"
#include "platform/guarded.h"
#include "platform/textbox.h"

#include <QAction>
#include <QPushButton>

namespace corvane {

void frmMarro::Command8_Click()
{
    Text10->setVisible(true);
    qCInfo(lcTrainer, "trainer: hint box open");
}

void frmMarro::mnuHelpHint_Click()
{
    mnuHelpHint->setChecked(!mnuHelpHint->isChecked());
    if (mnuHelpHint->isChecked()) {
        Command8->setVisible(true);
    } else {
        Command8->setVisible(false);
        Text10->setVisible(false);
    }
}

void frmMarro::Data1_Validate(int &action, int &save)
{
    Q_UNUSED(save);
    Text10->setVisible(false);
    // The box closes, so what was typed into it is stored now, under its own question's hint.
    // When that fails, the move is cancelled through Validate's own channel and the typed text
    // stays in the box; an error must not unwind through Qt's signal.
    try {
        Data2->SaveEdits();
    } catch (const std::exception &error) {
        action = ActionCancel;
        ReportUntrapped(error);
    }
}

} // namespace corvane
