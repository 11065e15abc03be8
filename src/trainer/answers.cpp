// Answer checking and the Quiz/Drill modes.

#include "trainer/frmmarro.h"

#include "study/answerrules.h"
#include "study/studysession.h"

#include "data/datacontrol.h"
#include "figures/frmpicture.h"
#include "platform/dialogs.h"
#include "platform/guarded.h"
#include "core/text.h"
#include "platform/label.h"
#include "platform/textbox.h"
#include "studywindows/answerkeys.h"
#include "trainer/trainerstudy.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextEdit>

namespace corvane {

namespace {
const QColor kHighlight(0, 0, 255);
const QColor kNormal(0, 0, 0);

// Keys typed into a field are text, not answers, also where the field takes no typing.
bool isTextField(QObject *object)
{
    return qobject_cast<QLineEdit *>(object) || qobject_cast<QPlainTextEdit *>(object)
           || qobject_cast<QTextEdit *>(object);
}

bool isReadOnlyField(QObject *object)
{
    if (auto *line = qobject_cast<QLineEdit *>(object))
        return line->isReadOnly();
    if (auto *plain = qobject_cast<QPlainTextEdit *>(object))
        return plain->isReadOnly();
    if (auto *rich = qobject_cast<QTextEdit *>(object))
        return rich->isReadOnly();
    return false;
}

} // namespace

void frmMarro::watchAnswerKeys()
{
    // A key pressed in a field that takes no typing would reach the window too.
    for (QWidget *widget : findChildren<QWidget *>()) {
        if (isTextField(widget))
            widget->installEventFilter(this);
    }
}

bool frmMarro::isAnswerKeyInField(QObject *watched, QEvent *event) const
{
    // A read-only field would pass the key on to the window; it is still typing.
    return event->type() == QEvent::KeyPress && isTextField(watched) && isReadOnlyField(watched)
           && ChoiceOfKeyPress(*static_cast<QKeyEvent *>(event)) != 0;
}

void frmMarro::keyPressEvent(QKeyEvent *event)
{
    // Keys that no control of the window took come here: 1-4 and A-D answer with the choice in
    // that row.
    const int choice = ChoiceOfKeyPress(*event);
    if (choice && !isTextField(QApplication::focusWidget())) {
        Guarded([this, choice] { answerRow(choice - 1); })();
        return;
    }
    QMainWindow::keyPressEvent(event);
}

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
    Study->Answered(judgedAnswer(verdict == Verdict::Right));
    if (verdict == Verdict::Right) {
        MsgBox(QStringLiteral("    Correct"));
        if (currentNumber() != QLatin1String(kLastQuestionNumber))
            Data1->MoveNext();
        Picture().hide();
    } else {
        MsgBox(QStringLiteral("    Sorry, try again."));
        addToMissed(currentNumber());
    }
}

ProgressRow frmMarro::judgedAnswer(bool right)
{
    const QStringList fields = Data1->cursor().values();
    const AnswerMode mode = m_judgedHere ? AnswerMode::Retry
                                         : (Option2->isChecked() ? AnswerMode::Drill : AnswerMode::Quiz);
    m_judgedHere = true;
    // The study session stamps the time.
    return {currentNumber(), 0, mode, right, fields.isEmpty() ? QString() : QuestionDigest(fields)};
}

QString frmMarro::currentNumber() const
{
    return Trim(Text1->text());
}

void frmMarro::showQuestion(const QString &number)
{
    Data1->FindFirst(QStringLiteral("GNumber"), number);
}

void frmMarro::reloadPool()
{
    Data2->Refresh();
    Data1->Refresh();
}

void frmMarro::addToMissed(const QString &number)
{
    const QString shown = Combo2->currentText();
    Combo2->addItem(number);
    Combo2->setEditText(shown);
}

void frmMarro::answerRow(int row)
{
    for (int i = 0; i < 4; ++i) {
        if (m_choiceRows[static_cast<size_t>(i)] != row)
            continue;
        switch (i) {
        case 0: Text5_Click(); break;
        case 1: Text6_Click(); break;
        case 2: Text7_Click(); break;
        case 3: Text8_Click(); break;
        }
        return;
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
