// A second program on the pool "tolvin2.mdb" of its working directory, for the tests that share
// one pool between processes and kill writers in the middle of their work. It reports on
// stdout, one line each, every write as soon as the write has returned, before going on.
//
//   corvane-test-poolprocess burst KIND RUN   writes until it is killed: KIND "hints" edits the
//       hints H0..H7 (PoolStore::update), "new" adds records with the trainer's New and Update
//       buttons (the data control's AddNew/Update), "mixed" takes turns with those two and an
//       append through PoolStore::Appender. Reports "ready", then "hint K RUN.I", "new TOKEN",
//       "append TOKEN".
//   corvane-test-poolprocess edit-hints COUNT TAG   the trainer: types a hint into the hint box
//       of COUNT questions one after another, each stored by the move to the next question.
//       Reports "ready" once started, then "hint NUMBER TOKEN" for each stored hint.
//   corvane-test-poolprocess browse   the trainer: moves through the questions, and now and
//       then reads the pool afresh, until stdin closes. Reports "ready" once started, "torn ..."
//       for a record or hint that is not whole, and at the end "browsed MOVES RECORDS".
// Every message box the trainer raises is reported as "message TEXT" and makes the exit status 3.

#include "support/poolrecords.h"

#include "data/datacontrol.h"
#include "pool/poolstore.h"
#include "platform/dialogs.h"
#include "platform/runtime.h"
#include "platform/textbox.h"
#include "trainer/frmmarro.h"

#include <QApplication>
#include <QPushButton>
#include <QSet>
#include <QToolButton>

#include <memory>
#include <poll.h>
#include <unistd.h>

using namespace corvane;
using namespace corvane::test;

namespace {

void report(const QString &line)
{
    // One write per line, unbuffered: what was reported is in the pipe when the kill comes.
    QByteArray bytes = line.toUtf8();
    bytes.replace('\n', "\\n");
    bytes += '\n';
    const char *data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t written = ::write(STDOUT_FILENO, data, static_cast<size_t>(left));
        if (written <= 0)
            ::_exit(4); // the test is gone
        data += written;
        left -= written;
    }
}

class ReportingDialogs : public Dialogs
{
public:
    void messageBox(const QString &prompt) override
    {
        ++count;
        report(QStringLiteral("message ") + prompt);
    }
    QString inputBox(const QString &) override { return QString(); }
    bool questionBox(const QString &prompt) override
    {
        report(QStringLiteral("question ") + prompt);
        return false;
    }
    int count = 0;
};

bool stdinClosed()
{
    pollfd fd{STDIN_FILENO, POLLIN, 0};
    if (::poll(&fd, 1, 0) <= 0)
        return false;
    char buffer[256];
    return ::read(STDIN_FILENO, buffer, sizeof buffer) <= 0;
}

// The trainer's New and Update buttons around the fields a maker would type.
void addThroughTrainer(frmMarro &form, const QString &token)
{
    form.Command1_Click();
    for (TextBox *box : {form.Text1, form.Text3, form.Text4, form.Text5, form.Text6, form.Text7, form.Text8})
        box->setText(TokenField(token));
    form.Command2_Click();
}

int burst(const QString &kind, const QString &run, ReportingDialogs &dialogs)
{
    const bool withTrainer = kind == QLatin1String("new") || kind == QLatin1String("mixed");
    std::unique_ptr<frmMarro> form;
    if (withTrainer) {
        form = std::make_unique<frmMarro>();
        if (!form->Start())
            return 2;
    }
    const auto store = PoolStore::open(QString::fromLatin1(kPoolFileName));
    const std::vector<std::int64_t> hints = store->rowids(HintsTable());
    PoolStore::Appender appender(*store, PoolTable());
    report(QStringLiteral("ready"));
    for (int i = 0; i < 100000 && dialogs.count == 0; ++i) {
        const QString serial = run + QLatin1Char('.') + QString::number(i);
        const int turn = kind == QLatin1String("mixed") ? i % 3 : (kind == QLatin1String("hints") ? 0 : 1);
        if (turn == 0 && !hints.empty()) {
            const int k = i % static_cast<int>(hints.size());
            store->update(HintsTable(), hints[static_cast<size_t>(k)],
                          {{1, TokenField(QStringLiteral("H%1-%2").arg(k).arg(serial))}});
            report(QStringLiteral("hint %1 %2").arg(k).arg(serial));
        } else if (turn == 1) {
            const QString token = QStringLiteral("N") + serial;
            addThroughTrainer(*form, token);
            if (dialogs.count == 0)
                report(QStringLiteral("new ") + token);
        } else {
            const QString token = QStringLiteral("A") + serial;
            appender.append(TokenRecord(token));
            report(QStringLiteral("append ") + token);
        }
    }
    return dialogs.count ? 3 : 0;
}

int editHints(int count, const QString &tag, ReportingDialogs &dialogs)
{
    frmMarro form;
    if (!form.Start())
        return 2;
    report(QStringLiteral("ready"));
    for (int i = 0; i < count; ++i) {
        const QString number = form.Text12->text();
        const bool atEnd = form.Data1->cursor().index() == form.Data1->cursor().count() - 1;
        const QString token = QStringLiteral("%1-%2%3").arg(number, tag).arg(i);
        const int before = dialogs.count;
        if (!number.isEmpty()) {
            form.Command8_Click();
            form.Text10->setPlainText(TokenField(token)); // as if typed
        }
        (atEnd ? form.Data1->firstButton() : form.Data1->nextButton())->click();
        if (!number.isEmpty() && dialogs.count == before)
            report(QStringLiteral("hint %1 %2").arg(number, token));
    }
    return dialogs.count ? 3 : 0;
}

int browse(ReportingDialogs &dialogs)
{
    frmMarro form;
    if (!form.Start())
        return 2;
    report(QStringLiteral("ready"));
    int moves = 0;
    int torn = 0;
    QSet<QString> seen;
    while (!stdinClosed()) {
        // Now and then the keyset is read afresh, so that records the others add come into view.
        if (moves % 25 == 24)
            form.Data1->Refresh();
        else if (form.Data1->cursor().index() == form.Data1->cursor().count() - 1)
            form.Data1->firstButton()->click();
        else
            form.Data1->nextButton()->click();
        ++moves;
        const QStringList shown{form.Text1->text(), form.Text3->text(), form.Text5->text(),
                                form.Text6->text(), form.Text7->text(), form.Text8->text(),
                                form.Text4->text()};
        if (!IsWholeRecord(shown)) {
            ++torn;
            report(QStringLiteral("torn record ") + shown.join(QLatin1Char('|')).left(200));
        }
        seen.insert(shown.at(0));
        const QString hint = form.Text10->text();
        const std::optional<QString> token = TokenOf(hint);
        if (!hint.isEmpty() && (!token || !token->startsWith(form.Text1->text() + QLatin1Char('-')))) {
            ++torn;
            report(QStringLiteral("torn hint of %1: %2").arg(form.Text1->text(), hint.left(200)));
        }
    }
    report(QStringLiteral("browsed %1 %2").arg(moves).arg(seen.size()));
    return dialogs.count || torn ? 3 : 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    ReportingDialogs dialogs;
    Dialogs::install(&dialogs);
    SetEndProgramAction([] {});
    try {
        if (args.size() == 3 && args.at(0) == QLatin1String("burst"))
            return burst(args.at(1), args.at(2), dialogs);
        if (args.size() == 3 && args.at(0) == QLatin1String("edit-hints"))
            return editHints(args.at(1).toInt(), args.at(2), dialogs);
        if (args.size() == 1 && args.at(0) == QLatin1String("browse"))
            return browse(dialogs);
    } catch (const std::exception &error) {
        report(QStringLiteral("message ") + QString::fromLocal8Bit(error.what()));
        return 3;
    }
    report(QStringLiteral("usage: burst KIND RUN | edit-hints COUNT TAG | browse"));
    return 2;
}
