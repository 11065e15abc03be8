// A trainer that takes practice exams on the pool "tolvin2.mdb" of its working directory, one
// after another until it is killed, for the test that kills it while an exam's rows are being
// written. Reports on stdout "ready", then "exam N ROWS" as soon as exam N's rows are stored.
// A message box is reported as "message TEXT" and ends the program with status 3.

#include "platform/dialogs.h"
#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"
#include "core/text.h"
#include "studywindows/examwindow.h"
#include "studywindows/instantbutton.h"
#include "trainer/frmmarro.h"
#include "trainer/trainerstudy.h"

#include <QApplication>
#include <QPushButton>

#include <unistd.h>

using namespace corvane;

namespace {

void report(const QString &line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    if (::write(STDOUT_FILENO, bytes.constData(), static_cast<size_t>(bytes.size())) != bytes.size())
        ::_exit(4);
}

class ReportingDialogs : public Dialogs
{
public:
    void messageBox(const QString &prompt) override
    {
        report(QStringLiteral("message ") + prompt);
        ::_exit(3);
    }
    QString inputBox(const QString &) override { return QString(); }
    // Every exam is finished, whatever is left unanswered, on the first element.
    bool questionBox(const QString &) override { return true; }
    int choose(const QString &, const QStringList &, int) override { return 0; }
};

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ReportingDialogs dialogs;
    Dialogs::install(&dialogs);
    SetEndProgramAction([] {});
    frmMarro form;
    if (!form.Start())
        return 2;
    report(QStringLiteral("ready"));
    for (int n = 0;; ++n) {
        form.Study->mnuStudyExam->trigger();
        ExamWindow *exam = form.Study->examWindow();
        int rows = 0;
        exam->onFinished = [&, previous = exam->onFinished](const std::vector<ProgressRow> &written) {
            previous(written);
            rows = static_cast<int>(written.size());
        };
        for (int i = 0; i < static_cast<int>(exam->exam().questions.size()); ++i) {
            exam->showQuestion(i);
            exam->choose(1 + (n + i) % 4);
        }
        exam->finishButton->click();
        report(QStringLiteral("exam %1 %2").arg(n).arg(rows));
    }
}
