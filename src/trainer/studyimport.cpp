// Study > Import Official Pool...: the release document, read and stored by the maker's tool
// in a child process, so that the trainer links no document library.

#include "trainer/trainerstudy.h"

#include "core/text.h"
#include "data/datacontrol.h"
#include "data/poolschema.h"
#include "data/poolstore.h"
#include "platform/dialogs.h"
#include "platform/textbox.h"
#include "study/studyrules.h"
#include "study/studysession.h"
#include "trainer/frmmarro.h"
#include "trainer/officialimport.h"

#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QProgressDialog>
#include <QStandardPaths>

namespace corvane {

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
            &m_form, QStringLiteral("Import Official Pool"),
            QStandardPaths::writableLocation(QStandardPaths::DownloadLocation),
            QStringLiteral("Question pools (*.pdf *.docx *.txt);;PDF documents (*.pdf);;Word documents "
                           "(*.docx);;Pool texts (*.txt);;All files (*)"));
    }
    if (document.isEmpty())
        return;
    const QString shownDocument = QFileInfo(document).fileName();

    OfficialImport import;
    QString error;
    const std::optional<OfficialPreview> preview = import.preview(document, pool.absoluteFilePath(), &error);
    if (!preview) {
        MsgBox(QStringLiteral("Cannot import \"%1\": %2").arg(shownDocument, error));
        return;
    }
    const QString element = ElementName(QString(preview->element));
    if (preview->held > 0
        && !AskYesNo(QStringLiteral("The pool holds %1 %2 questions. Replace them with the %3 of this "
                                    "document? Your hints stay.")
                         .arg(preview->held)
                         .arg(element)
                         .arg(preview->questions)))
        return;

    QProgressDialog progress(QStringLiteral("Importing the %1 pool from \"%2\"...").arg(element, shownDocument),
                             QStringLiteral("Cancel"), 0, 100, &m_form);
    progress.setWindowTitle(QStringLiteral("Corvane"));
    progress.setWindowModality(Qt::WindowModal);
    progress.setMinimumDuration(300);
    progress.setAutoClose(false);
    progress.setAutoReset(false);
    QEventLoop loop;
    int exitCode = -1;
    QStringList report;
    QStringList errors;
    bool cancelled = false;
    connect(&import, &OfficialImport::progress, &progress, [&](int done, int total) {
        progress.setMaximum(total);
        progress.setValue(done);
    });
    connect(&progress, &QProgressDialog::canceled, &import, &OfficialImport::cancel);
    connect(&import, &OfficialImport::finished, &loop,
            [&](int code, const QStringList &lines, const QStringList &problems, bool wasCancelled) {
                exitCode = code;
                report = lines;
                errors = problems;
                cancelled = wasCancelled;
                loop.quit();
            });
    // What the pool holds before, to tell after a cancel whether the tool had stored its import.
    const QByteArray before = store.contentDigest();
    import.start(document, pool.absoluteFilePath());
    if (import.isRunning())
        loop.exec();
    progress.close();

    const bool changed = store.contentDigest() != before;
    if (cancelled && !changed) {
        MsgBox(QStringLiteral("The import of \"%1\" was cancelled. The pool is as it was.").arg(shownDocument));
        return;
    }
    // The tool may have stored part of a text layout's records; the window shows what is there.
    store.reloadOptionalTables();
    m_form.Data2->Refresh();
    m_form.Data1->Refresh();
    const QString first = firstQuestionOf(preview->element);
    if (!first.isEmpty())
        m_form.Data1->FindFirst(QStringLiteral("GNumber"), first);
    if (cancelled) {
        // Stopped just after its commit: the import is whole, only its report is missing.
        MsgBox(QStringLiteral("The import of \"%1\" had been stored when it was cancelled: the pool holds "
                              "the %2 pool of this document.")
                   .arg(shownDocument, element));
        return;
    }
    if (exitCode != 0) {
        MsgBox(QStringLiteral("Cannot import \"%1\": %2").arg(shownDocument, errors.join(QLatin1Char('\n'))));
        return;
    }
    MsgBox(QStringLiteral("Imported the %1 pool from \"%2\":\n%3").arg(element, shownDocument, report.join(QLatin1Char('\n'))));
}

QString TrainerStudy::firstQuestionOf(QChar element)
{
    Statement first(m_session->store().db(),
                    QStringLiteral("SELECT %1 FROM %2 WHERE upper(substr(%1, 1, 1)) = ?1 ORDER BY rowid LIMIT 1")
                        .arg(QuoteIdentifier(PoolTable().fields.at(FieldIndex(PoolField::GNumber))),
                             QuoteIdentifier(PoolTable().name)));
    first.bind(1, QString(element.toUpper()));
    return first.step() ? first.text(0) : QString();
}

} // namespace corvane
