// Study > Import Official Pool...: the release document, read and stored by the maker's tool
// in a child process, so that the trainer links no document library.

#include "trainer/trainerstudy.h"

#include "core/text.h"
#include "data/datacontrol.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/poolstore.h"
#include "platform/dialogs.h"
#include "platform/textbox.h"
#include "study/studyrules.h"
#include "study/studysession.h"
#include "trainer/frmmarro.h"
#include "trainer/toolprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace corvane {

namespace {

// What the tool said, for "Show Details...".
QString toolDetails(const ToolResult &run)
{
    QStringList lines = run.report.details;
    lines += run.errors;
    if (run.end != ToolResult::End::Finished || !run.succeeded())
        lines << run.reason();
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void TrainerStudy::mnuStudyImport_Click()
{
    if (!m_session)
        return;
    PoolStore &store = m_session->store();
    const QFileInfo pool(store.path());
    const QString where = QStringLiteral("\"%1\" in %2").arg(pool.fileName(), QDir::toNativeSeparators(pool.absolutePath()));
    if (store.isReadOnly()) {
        MsgBox(QStringLiteral("The question pool %1 cannot take an import: %2.").arg(where, store.readOnlyReason()));
        return;
    }

    QString document;
    if (chooseDocument) {
        document = chooseDocument();
    } else {
        document = QFileDialog::getOpenFileName(
            &m_form, QStringLiteral("Import Official Pool"), ImportStartFolder(),
            QStringLiteral("Question pools (*.pdf *.docx *.txt *.zip);;PDF documents (*.pdf);;Word documents "
                           "(*.docx);;Pool texts (*.txt);;Question banks (*.zip *.txt);;All files (*)"));
    }
    if (document.isEmpty())
        return;
    const QString shownDocument = QFileInfo(document).fileName();

    ToolRunner dryRun;
    const ToolResult previewRun = dryRun.run(OfficialImportArguments(document, pool.absoluteFilePath(), true),
                                             std::chrono::minutes(2));
    if (!previewRun.succeeded() || !previewRun.report.preview) {
        const QString reason = previewRun.succeeded()
                                   ? QStringLiteral("corvane-pool gave an answer that this trainer does not understand")
                                   : previewRun.reason();
        MsgBoxWithDetails(QStringLiteral("\"%1\" cannot be imported: %2. Your pool is unchanged.").arg(shownDocument, reason),
                          toolDetails(previewRun));
        return;
    }
    const ImportLine &preview = *previewRun.report.preview;
    const QString element = ExamRules::ofAdministration(preview.administration).rule(QString(preview.element)).name;
    // The tool removes the sample without asking; the student is asked here, before anything changes.
    // Replacing is what the student came for: the default.
    if (preview.sampleReplaced
        && !Offer(QStringLiteral("Your pool holds Corvane's sample questions. Replace them with the official "
                                 "%1 pool? Your progress log stays.")
                      .arg(element),
                  QStringLiteral("&Replace"), QStringLiteral("&Cancel")))
        return;
    if (preview.held > 0
        && !AskYesNo(QStringLiteral("The pool holds %1 %2 questions. Replace them with the %3 of this "
                                    "document? Your hints stay.")
                         .arg(preview.held)
                         .arg(element)
                         .arg(preview.questions)))
        return;

    // The data version also moves when this connection plays back what a stopped writer left:
    // the content itself says whether the tool stored anything.
    const QByteArray before = store.contentDigest();
    ToolProcess tool(QStringLiteral("Importing the %1 pool from \"%2\"...").arg(element, shownDocument), {});
    const ToolResult run = tool.run(OfficialImportArguments(document, pool.absoluteFilePath(), false), &m_form);
    // Only the pool itself can say whether the tool got to store anything before it ended.
    const bool unchanged = store.contentDigest() == before;
    if (!unchanged) {
        store.reloadOptionalTables();
        m_form.reloadPool();
        const QString first = store.firstNumberOfElement(preview.element);
        if (!first.isEmpty())
            m_form.showQuestion(first);
    }
    if (run.end == ToolResult::End::Cancelled) {
        // Said only when the pool says so: a tool stopped just after its commit stored it all.
        MsgBox(unchanged ? QStringLiteral("The import of \"%1\" was cancelled. The pool is as it was.").arg(shownDocument)
                         : QStringLiteral("The import of \"%1\" had been stored when it was cancelled: the pool "
                                          "holds the %2 pool of this document.")
                               .arg(shownDocument, element));
        return;
    }
    if (!run.succeeded() || !run.report.imported) {
        const QString reason = run.succeeded() ? QStringLiteral("corvane-pool did not say what it stored")
                                               : run.reason();
        MsgBoxWithDetails(QStringLiteral("\"%1\" cannot be imported: %2. %3")
                              .arg(shownDocument, reason,
                                   unchanged ? QStringLiteral("Your pool is unchanged.")
                                             : QStringLiteral("Part of it was stored; the trainer shows what is there.")),
                          toolDetails(run));
        return;
    }
    const QString summary = ImportSummary(*run.report.imported);
    qCInfo(lcTrainer, "trainer: imported: %s", qUtf8Printable(summary));
    MsgBoxWithDetails(summary, toolDetails(run));
    offerToStudy(QString(run.report.imported->element));
}

void TrainerStudy::offerToStudy(const QString &letter)
{
    // A pool that is new to the student, not the errata of one studied for a set day.
    if (m_session->store().isReadOnly() || m_session->examDate(letter).isValid()
        || m_session->model().elementIndex(letter) < 0)
        return;
    const int index = m_session->model().elementIndex(letter);
    const QString element = m_session->model().elements().at(size_t(index)).name;
    const int choice = AskAmong(
        QStringLiteral("The %1 pool is ready to study. Learn asks you its questions one at a time, each chosen "
                       "by what you already know. With the day of your exam, it also tells you how likely you "
                       "are to pass on that day.")
            .arg(element),
        {QStringLiteral("Open &Learn"), QStringLiteral("Set &Exam Date..."), QStringLiteral("&Later")}, 2);
    if (choice == 1) {
        const QDate today = QDateTime::fromSecsSinceEpoch(m_session->now()).date();
        const QDate date = InputDate(QStringLiteral("On which day is your %1 exam? You can change it later in "
                                                   "Study > Progress.")
                                        .arg(element),
                                    today);
        if (!date.isValid())
            return;
        m_session->setExamDate(letter, date);
    }
    // With its date set, Learn is where studying starts.
    if (choice == 0 || choice == 1)
        openLearn(letter, false);
}

void TrainerStudy::greetFirstStart()
{
    if (!m_session)
        return;
    PoolStore &store = m_session->store();
    // A pool that cannot drop the mark could take no import either.
    if (store.isReadOnly() || !HasFirstStartMark(store.db()))
        return;
    // Dropped first: the greeting shows once, even when the program ends while it is open.
    RemoveFirstStartMark(store.db());
    if (Offer(QStringLiteral("Welcome to Corvane. The questions in this study folder are made up, for trying the "
                             "program; they are not an exam's questions.\n\nTo study for your exam, download the "
                             "question pool of your licence class (Technician, General or Amateur Extra) as a PDF "
                             "or Word document and import it. The official US pools are published by the "
                             "Question Pool Committee of the NCVEC, on ncvec.org."),
              QStringLiteral("&Import Official Pool..."), QStringLiteral("&Later")))
        mnuStudyImport_Click();
}

QString ImportStartFolder()
{
    const QString downloads = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    return !downloads.isEmpty() && QFileInfo(downloads).isDir() ? downloads : QDir::homePath();
}

QStringList OfficialImportArguments(const QString &document, const QString &pool, bool dryRun)
{
    QStringList arguments{QStringLiteral("import-official"), document, QStringLiteral("--db"), pool};
    arguments << (dryRun ? QStringLiteral("--dry-run") : QStringLiteral("--replace"));
    return arguments;
}

QString ImportSummary(const ImportLine &imported)
{
    const QString element = ExamRules::ofAdministration(imported.administration).rule(QString(imported.element)).name;
    // What an import over questions the pool held changed of them.
    const QString replaced =
        imported.held > 0
            ? QStringLiteral(" It replaces the %1 %2 questions the pool held: %3 new, %4 changed, %5 gone.")
                  .arg(imported.held)
                  .arg(element)
                  .arg(imported.added)
                  .arg(imported.changed)
                  .arg(imported.gone)
            : QString();
    if (!imported.administration.isEmpty()) {
        // A bank as published: its topics are the exam's, one question each.
        QString text = QStringLiteral("The %1 bank is imported: %2 in %3.")
                           .arg(element, Plural(imported.questions, "question"), Plural(imported.groups, "topic"));
        text += replaced;
        if (imported.sampleReplaced)
            text += QStringLiteral(" Corvane's sample questions were replaced by the %1 bank.").arg(element);
        return text;
    }
    const QString years = imported.years.isEmpty() ? QString() : QLatin1Char(' ') + imported.years;
    QString text = QStringLiteral("The %1 pool%2 is imported: %3").arg(element, years, Plural(imported.questions, "question"));
    // As the pool has them: the questions that show a figure, and the bitmaps they share.
    if (imported.figures > 0)
        text += QStringLiteral(", %1 of them with a figure (%2)")
                    .arg(imported.figures)
                    .arg(Plural(imported.figureFiles, "figure file"));
    text += QLatin1Char('.');
    text += replaced;
    if (imported.sampleReplaced)
        text += QStringLiteral(" Corvane's sample questions were replaced by the official %1 pool.").arg(element);
    return text;
}

} // namespace corvane
