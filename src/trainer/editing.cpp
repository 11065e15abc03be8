// The maker's hidden authoring buttons: New, Update, Delete, and the pool text import.

#include "trainer/frmmarro.h"

#include "data/datacontrol.h"
#include "platform/dialogs.h"
#include "platform/textbox.h"

#include <QPushButton>

namespace corvane {

// Leaves the data control on a new blank record after the last one; New stays disabled and Update
// enabled until Command2_Click stores it.
void frmMarro::Command1_Click()
{
    Data1->MovePrevious();
    Data1->MoveNext();
    Data1->MoveLast(0);
    Data1->AddNew();
    Command2->setEnabled(true);
    Command1->setEnabled(false);
}

void frmMarro::Command2_Click()
{
    // After storing, the cursor returns to the last record and both buttons go back to their idle
    // state.
    Data1->Update(1, false);
    Data1->MoveLast(0);
    Command1->setEnabled(true);
    Command2->setEnabled(false);
}

void frmMarro::Command5_Click()
{
    // The cursor is refreshed after the delete before moving to the last record.
    Data1->Delete();
    Data1->Refresh();
    Data1->MoveLast(0);
}

void frmMarro::Command9_Click()
{
}

void frmMarro::Command10_Click()
{
}

void frmMarro::Command3_Click()
{
    // The import ends silently at its first error, keeping what it did before.
    try {
        // Each call shows the read position in Text9 and a preview of the next record in Text2.
        PoolCutter.nextRecord([this](std::int64_t readPos) { Text9->setText(QString::number(readPos)); },
                              [this](const QString &preview) { Text2->setText(preview); });
    } catch (const std::exception &) {
    }
}

void frmMarro::Command4_Click()
{
    // A disabled New means a record is already being added; Accept then does nothing.
    if (!Command1->isEnabled())
        return;
    // Maps each cut field to the text box bound to its column, so writing the box fills the new
    // record.
    const auto boxOf = [this](CutField field) -> TextBox * {
        switch (field) {
        case CutField::Number:
            return Text1;
        case CutField::Question:
            return Text3;
        case CutField::Answer:
            return Text4;
        case CutField::A:
            return Text5;
        case CutField::B:
            return Text6;
        case CutField::C:
            return Text7;
        case CutField::D:
            return Text8;
        }
        return Text1;
    };
    try {
        // Order matters: Command1_Click opens the new record, acceptRecord fills its boxes, and
        // Command2_Click stores it.
        Command1_Click();
        PoolCutter.acceptRecord(
            Text2->text(),
            [&](CutField field, const QString &text) {
                boxOf(field)->setText(text);
            },
            [this](std::int64_t readPos) { Text9->setText(QString::number(readPos)); });
        Command2_Click();
    } catch (const RecordOverrunError &error) {
        // Storing it would put the next record inside this one: the pending record goes.
        Data1->CancelUpdate();
        // The same button state that Command2_Click leaves behind.
        Command1->setEnabled(true);
        Command2->setEnabled(false);
        // left(5) names the record by the first five characters of its preview.
        MsgBox(QStringLiteral("The record %1 cannot be cut: %2. Nothing of it was stored.")
                   .arg(Text2->text().left(5), error.message()));
    } catch (const std::exception &) {
    }
}

} // namespace corvane
