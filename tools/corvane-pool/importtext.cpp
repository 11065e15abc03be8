/*
 * Cuts the question records out of a pool text one at a time and appends each one, whole, to the
 * pool table. PoolTextCutter holds the text and its position. nextRecord finds the next marker and
 * hands over a preview, and acceptRecord delivers the cut fields, which are gathered into a row in
 * pool table order and passed to a PoolStore::Appender running under PoolStore::FastCommits. Every
 * path that ends after a record was stored calls finishStored, which drops the appender, finishes
 * the fast commits and completes the target. A pool this command creates is completed right after
 * its first record, and the store objects are then made again. The first letter of each number
 * records, once per run, that element's source as text.
 */
#include "cli.h"
#include "command.h"
#include "commands.h"

#include "authoring/pooltextcutter.h"
#include "core/text.h"
#include "pool/elementsources.h"
#include "pool/poolstore.h"

#include <QDateTime>
#include <QFileInfo>

#include <memory>
#include <optional>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("import-text");

// The pool table's field of each cut field: GNumber, Question, A, B, C, D, answer.
PoolField poolFieldOf(CutField field)
{
    switch (field) {
    case CutField::Number:
        return PoolField::GNumber;
    case CutField::Question:
        return PoolField::Question;
    case CutField::A:
        return PoolField::A;
    case CutField::B:
        return PoolField::B;
    case CutField::C:
        return PoolField::C;
    case CutField::D:
        return PoolField::D;
    case CutField::Answer:
        return PoolField::Answer;
    }
    // Reached only for a value outside the listed enumerators. It falls back to GNumber so the
    // function always returns a field.
    return PoolField::GNumber;
}

} // namespace


namespace {

// The line of a character position, from 1.
qsizetype lineAt(const QString &text, std::int64_t position)
{
    // Counts the line breaks before the position. Position 0, or any position on the first line,
    // gives 1. In "ab\ncd", position 4 keeps "ab\nc", which holds one break, so the result is 2.
    return text.left(static_cast<qsizetype>(position)).count(QLatin1Char('\n')) + 1;
}

} // namespace

// Returns 0 when every record found was stored, and kExitProblems when no record is found or one
// cannot be cut. Returns kExitCannotRun when one cannot be stored. The records stored before a
// failure stay.
int RunImportText(const CommandLine &line)
{
    const QString textPath = line.arguments.at(0);
    const QString dbPath = line.database();

    PoolTextCutter cutter;
    // The whole text is loaded into the cutter, which keeps its own place across the nextRecord
    // and acceptRecord calls of the loop.
    cutter.PoolText = ReadPoolText(textPath);
    // A pool this command makes takes its name once a record is stored in it.
    PoolTarget target(dbPath);
    // Held in optionals so that finishStored and the first-record switch below can end them early
    // and build them again. The appender is always dropped before fastCommits is finished or
    // reset.
    std::optional<PoolStore::FastCommits> fastCommits(std::in_place, target.store());
    std::optional<PoolStore::Appender> appender(std::in_place, target.store(), PoolTable());
    // Ends the import with the records stored so far: durable, in the file's usual journal, and
    // a new pool under its name. False when the file keeps its log.
    const auto finishStored = [&](qsizetype stored) {
        appender.reset();
        const bool restored = fastCommits->finish();
        fastCommits.reset();
        // With nothing stored, target.complete is not called, so a pool made by this command does
        // not take its name.
        if (stored > 0)
            target.complete();
        return restored;
    };

    // Counts the stored records. imported + 1 is the 1-based number of the record being worked on,
    // as the messages report it.
    qsizetype imported = 0;
    QList<QChar> marked; // elements whose row in table Sources says "text"
    for (;;) {
        QString preview;
        try {
            // The preview callback receives the record's text. A CutError here means no marker is
            // left, which is the loop's only exit apart from the failure returns.
            cutter.nextRecord({}, [&](const QString &text) { preview = text; });
        } catch (const CutError &) {
            break; // no record marker left
        }
        // Taken right after nextRecord, so the position reported is the one where the record's
        // marker was found.
        const std::int64_t recordStart = cutter.MarkPos;
        // The first five characters of the preview, trimmed. For "G9A01: Which ..." the number is
        // "G9A01" and numbered is " (G9A01)". An all-blank start gives an empty number, and the
        // message then leaves the number out.
        const QString number = preview.left(5).trimmed();
        const QString numbered = number.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(OneLine(number));
        // Collected first and stored whole, so a record that fails leaves nothing behind.
        QStringList fields(PoolTable().fields.size());
        try {
            // Each cut field lands at the index of its pool field. A field that is never delivered
            // stays an empty string in the row.
            cutter.acceptRecord(
                preview, [&](CutField field, const QString &text) { fields[FieldIndex(poolFieldOf(field))] = text; },
                {}, true);
        } catch (const CutError &error) {
            Print(stderr, QStringLiteral("corvane-pool: %1: record %2%3 starting at line %4 "
                                         "(character %5) cannot be cut: %6; nothing of it was stored")
                              .arg(textPath)
                              .arg(imported + 1)
                              .arg(numbered)
                              .arg(lineAt(cutter.PoolText, recordStart))
                              .arg(recordStart)
                              .arg(error.message()));
            // Makes the records before this one durable before the count is reported. Whether the
            // log was kept is not reported on this path.
            finishStored(imported);
            Print(stderr, QStringLiteral("corvane-pool: %1 imported into %2 before it")
                              .arg(Plural(imported, "record"), dbPath));
            return kExitProblems;
        }
        try {
            appender->append(fields);
        } catch (const RuntimeError &error) {
            // A full disk, say: what was committed before stays, and is said.
            const bool restored = finishStored(imported);
            // When finishStored returns false, the message adds that the records wait in the log
            // beside the pool. For tolvin2.mdb that log is "tolvin2.mdb-wal".
            Print(stderr, QStringLiteral("corvane-pool: cannot store record %1%2 in %3: %4; %5 stored before "
                                         "it%6")
                              .arg(imported + 1)
                              .arg(numbered, dbPath, error.reason(), Plural(imported, "record"),
                                   restored ? QString()
                                            : QStringLiteral(" (kept in \"%1-wal\" until the pool is opened with "
                                                             "room on the disk)")
                                                  .arg(QFileInfo(dbPath).fileName())));
            // A store failure exits with 2, while a record that cannot be cut exits with 1.
            return kExitCannotRun;
        }
        ++imported;
        // Happens only once: after the first stored record, and only when the target created the
        // pool.
        if (imported == 1 && target.created()) {
            // The new pool takes its name with its first record, each record after it is stored
            // in place: a stopped import leaves the records it reported, never an empty pool.
            appender.reset();
            fastCommits.reset();
            target.complete(true);
            // Made again after complete(true) rather than kept, so the later records are appended
            // through target.store() as it stands once the pool has its name.
            fastCommits.emplace(target.store());
            appender.emplace(target.store(), PoolTable());
        }
        const QString recordNumber = Field(fields, PoolField::GNumber);
        // The element is the number's first character, upper-cased, so "G9A01" and "g9a02" both
        // give 'G'. The marked list lets the source be set at most once for each element in a run.
        if (!recordNumber.isEmpty() && !marked.contains(recordNumber.at(0).toUpper())) {
            marked << recordNumber.at(0).toUpper();
            try {
                SetSourceUnlessImported(target.store().db(),
                                        ElementSource{marked.last(), SourceKind::Text, QFileInfo(textPath).fileName(),
                                                      SourceTimestamp(QDateTime::currentDateTimeUtc())});
            } catch (const RuntimeError &error) {
                // Raised as a FileError, which main reports with exit status 2.
                throw FileError{error.message()};
            }
        }
        // One line per stored record. OneLine keeps a number or answer that holds line breaks on a
        // single output line.
        Print(stdout, QStringLiteral("%1  answer %2")
                          .arg(OneLine(Field(fields, PoolField::GNumber)),
                               OneLine(Field(fields, PoolField::Answer))));
    }
    // No marker in the whole text means nothing was appended.
    if (imported == 0) {
        Print(stderr, QStringLiteral("corvane-pool: %1: no question record found (a record starts "
                                     "with its number, such as \"G9A01: \"); nothing was imported")
                          .arg(textPath));
        return kExitProblems;
    }
    finishStored(imported);
    Print(stdout, QStringLiteral("imported %1 into %2").arg(Plural(imported, "record"), dbPath));
    return 0;
}

// Registers the command under kCommand with one POOLTEXT argument and the database option, and
// runs it with RunImportText.
Command ImportTextCommand()
{
    Command command;
    command.name = kCommand;
    command.arguments = {QStringLiteral("POOLTEXT")};
    command.options = {DatabaseOption(QStringLiteral("the question pool to append to"))};
    command.summary = QStringLiteral("cut the question records of a pool text into a pool");
    command.description = QString::fromUtf8(R"(Cuts the question records out of the pool text POOLTEXT and appends them to
table pool of FILE (default: tolvin2.mdb in the working directory). A FILE that
does not exist is created with both tables. The text is read as UTF-8, or as
Windows-1252 when it is not valid UTF-8; a byte order mark is dropped. UTF-16
text and binary files (NUL bytes) are refused.

Each record is cut exactly as the trainer's Accept button cuts it:
  G9A01: Which element of a three-element Yagi is the longest? 2
  A. The driven element
  B. The reflector
  C. The director
  D. All three have the same length
- A record starts at the marker "G9"; text before the first marker is skipped.
- The 5 characters from the marker are the question number; the 2 after them
  (": " above) are skipped.
- The question runs up to and including the first "?".
- The 3 characters after the "?" hold the answer: their leading number after
  blanks and tabs (" 2" followed by the line break above).
- Choice A runs from just after "A." up to "B.", B up to "C.", C up to "D.",
  and D up to the next "G9" or the end of the text.
- Markers are found in any letter case, also inside a text: "10 dB." in a
  choice ends it after "10 d". Nothing is trimmed: blanks and line breaks
  stay part of the question and the choices.

Each record is stored in a transaction of its own. A record that cannot be cut,
or cannot be stored (a full disk), stops the import: the records before it stay
stored, nothing of it is, and the message says how many were stored. A FILE
that does not exist is made under a temporary name and takes its name with
its first record.)");
    command.exitStatus = QString::fromUtf8(R"(Exit status: 0 every record imported; 1 a record could not be cut;
2 a usage error or a file that cannot be read or written (the records stored
before it stay).)");
    command.run = RunImportText;
    return command;
}

} // namespace corvane::tool
