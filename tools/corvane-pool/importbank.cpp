// import-official for a bank published as delimited text (ISED's Basic and Advanced banks), as
// downloaded (the zip) or the text inside it.
#include "importbank.h"

#include "cli.h"
#include "toolprotocol/toollines.h"

#include "authoring/questionbank.h"
#include "core/runtimeerror.h"
#include "core/text.h"
#include "documents/officialdocument.h"
#include "pool/elementimport.h"
#include "pool/elementsources.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "pool/samplepool.h"
#include "pool/sqlite.h"
#include "pool/tablereader.h"
#include "study/studyrules.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace corvane::tool {

namespace {

const QString kBankMember = QStringLiteral("_delim.txt");

// The administration whose banks a pool holds: that of its exam rules, else the US one when it
// holds questions other than the sample's; empty for a pool of none.
QString administrationOf(SqliteDb &db)
{
    const QList<ExamRuleRow> rules = ReadExamRules(db);
    if (!rules.isEmpty())
        return ExamRules::of(rules).administration();
    const QList<QChar> sample = SampleElements(db);
    std::int64_t held = CountPoolRecords(db);
    for (const QChar element : sample)
        held -= QuestionsOfElement(db, element).size();
    return held > 0 ? ExamRules::us().administration() : QString();
}

struct Counts
{
    qsizetype held = 0;
    qsizetype added = 0;
    qsizetype changed = 0;
    qsizetype gone = 0;
};

// Stored holds 001, 002 and 003, the bank 001, 002 and 004: added is 1, gone is 3 - 2 = 1, and
// changed counts 001 and 002 only where their fields differ.
Counts compare(const QHash<QString, QStringList> &stored, const QuestionBank &bank)
{
    Counts counts;
    counts.held = stored.size();
    QSet<QString> kept;
    for (const BankQuestion &question : bank.questions) {
        // Numbers are looked up in upper case, so the stored keys must be upper case to match.
        const auto it = stored.constFind(question.number.toUpper());
        if (it == stored.constEnd()) {
            ++counts.added;
            continue;
        }
        kept.insert(it.key());
        // The fields in table pool's order after the number, as contentOf writes them, so an
        // unchanged question compares equal.
        const QStringList fields{question.english[0], question.english[1], question.english[2],
                                 question.english[3], question.english[4], QStringLiteral("1")};
        if (fields != *it)
            ++counts.changed;
    }
    counts.gone = stored.size() - kept.size();
    return counts;
}

ImportLine importLine(ImportLine::Kind kind, const QuestionBank &bank, const Counts &counts, bool sample)
{
    ImportLine line;
    line.kind = kind;
    line.element = bank.element;
    line.questions = static_cast<int>(bank.questions.size());
    line.groups = static_cast<int>(bank.topics.size());
    line.held = static_cast<int>(counts.held);
    line.added = static_cast<int>(counts.added);
    line.changed = static_cast<int>(counts.changed);
    line.gone = static_cast<int>(counts.gone);
    line.sampleReplaced = sample;
    // Always ISED's, as ImportBank imports only into a pool of ISED's banks or of none.
    line.administration = ExamRules::ised().administration();
    return line;
}

ElementContent contentOf(const QuestionBank &bank, const QString &path)
{
    ElementContent content;
    content.element = bank.element;
    // The bank gives the right answer first; table pool holds the English.
    for (const BankQuestion &question : bank.questions) {
        content.questions << QStringList{question.number,      question.english[0], question.english[1],
                                         question.english[2],  question.english[3], question.english[4],
                                         QStringLiteral("1")};
        // Both languages keep all five strings, the right answer first, as QuestionTexts rows.
        content.texts << QuestionText{question.number, QStringLiteral("en"),
                                      {question.english.begin(), question.english.end()}};
        content.texts << QuestionText{question.number, QStringLiteral("fr"),
                                      {question.french.begin(), question.french.end()}};
    }
    // Sections, each followed by its topics; the bank names neither.
    for (const QString &section : bank.sections) {
        content.syllabus << SyllabusRow{section, QString(), std::nullopt};
        for (const QString &topic : bank.topics) {
            // Each section is followed by the topics whose code starts with it: "B-001", then
            // "B-001-001", "B-001-002".
            if (topic.startsWith(section))
                content.syllabus << SyllabusRow{topic, QString(), std::nullopt};
        }
    }
    content.rules = ExamRules::ised().rows();
    // The source records the bare file name and the current UTC time.
    content.source = ElementSource{bank.element, SourceKind::Official, QFileInfo(path).fileName(),
                                   SourceTimestamp(QDateTime::currentDateTimeUtc())};
    return content;
}

} // namespace

std::optional<QString> ReadBankText(const QString &path)
{
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return std::nullopt; // the document readers say why
    // peek leaves the read position at the start, so the later readAll returns the whole file.
    const QByteArray head = file.peek(4);
    // These four bytes begin a zip file, the form in which the bank is downloaded.
    if (head.startsWith("PK\x03\x04")) {
        // A bank as downloaded; a zip without the bank's text that is no Word document either
        // is named as such.
        const QByteArray bytes = file.readAll();
        try {
            const ZipMember member = ReadZipMember(bytes, kBankMember);
            if (!member.name.isEmpty())
                return DecodeBankText(member.bytes);
            // A zip holding word/document.xml falls through to the nullopt below, so the Word
            // reader takes it.
            if (ReadZipMember(bytes, QStringLiteral("word/document.xml")).name.isEmpty())
                throw FileError{QStringLiteral("cannot read %1: it is not a Word document (.docx), nor a "
                                               "question bank (no file named *_delim.txt in the zip)")
                                    .arg(path)};
        } catch (const RuntimeError &error) {
            // Errors from reading the zip leave with the file's path in front of their message.
            throw FileError{QStringLiteral("cannot read %1: %2").arg(path, error.message())};
        }
        return std::nullopt;
    }
    // Only the first 4096 bytes are tested; the full text is decoded only when they look like a
    // bank.
    if (!IsQuestionBankText(DecodeBankText(file.peek(4096))))
        return std::nullopt;
    return DecodeBankText(file.readAll());
}

int ImportBank(const CommandLine &line, const QString &text)
{
    const bool dryRun = line.has(QStringLiteral("--dry-run"));
    const bool replace = line.has(QStringLiteral("--replace"));
    const QString path = line.arguments.at(0);
    const QString dbPath = line.database();
    const QuestionBank bank = ParseQuestionBank(text);
    // A bank that fails to parse stores nothing and gives exit status kExitProblems, before any
    // pool is opened.
    if (!bank.problem.isEmpty()) {
        Complain(QStringLiteral("%1: %2; nothing was stored").arg(path, bank.problem), bank.problem);
        return kExitProblems;
    }
    const ExamRuleRow rule = ExamRules::ised().rule(QString(bank.element));
    const QString administration = ExamRules::ised().administration();
    // The lambda builds the refusal for both the dry run and the import; callers throw what it
    // returns.
    const auto refuseOther = [&](const QString &held) {
        return FileError{QStringLiteral("%1 holds the question pools of %2; the %3 bank of %4 goes into a study "
                                        "folder of its own; nothing was stored")
                             .arg(dbPath, held, rule.name, administration)};
    };

    if (dryRun) {
        QHash<QString, QStringList> stored;
        QList<QChar> sample;
        // The dry run opens the pool read-only and only when it exists, so it never creates or
        // changes one.
        if (QFileInfo::exists(dbPath)) {
            try {
                SqliteDb db(dbPath, SqliteDb::Mode::ReadOnly);
                const QString held = administrationOf(db);
                if (!held.isEmpty() && held != administration)
                    throw refuseOther(held);
                sample = SampleElements(db);
                // When the element is the sample's, stored stays empty and every bank question
                // counts as added.
                if (!sample.contains(bank.element))
                    stored = QuestionsOfElement(db, bank.element);
            } catch (const RuntimeError &error) {
                throw FileError{error.message()};
            }
        }
        Print(stdout, QStringLiteral("element %1; %2; %3 (%4)")
                          .arg(QString(bank.element), Plural(bank.questions.size(), "question"),
                               Plural(bank.topics.size(), "topic"), rule.name));
        PrintToolLine(FormatToolLine(importLine(ImportLine::Kind::Preview, bank, compare(stored, bank), !sample.isEmpty())));
        return 0;
    }

    PoolTarget target(dbPath);
    Counts counts;
    SampleRemoval removal;
    try {
        SqliteDb &db = target.store().db();
        const QString held = administrationOf(db);
        if (!held.isEmpty() && held != administration)
            throw refuseOther(held);
        const QList<QChar> sample = SampleElements(db);
        const QHash<QString, QStringList> stored =
            sample.contains(bank.element) ? QHash<QString, QStringList>() : QuestionsOfElement(db, bank.element);
        // Holding questions of the element without --replace refuses the import before the
        // transaction starts.
        if (!stored.isEmpty() && !replace)
            throw FileError{QStringLiteral("%1 already holds %2 of element %3; nothing was stored. Add "
                                           "--replace to replace them with the %4 of %5 (hints stay)")
                                .arg(dbPath, Plural(stored.size(), "question"), QString(bank.element))
                                .arg(bank.questions.size())
                                .arg(path)};
        // Counts are taken before the transaction, from the pool as it was.
        counts = compare(stored, bank);
        // One transaction: a failing write, or a cancel, leaves the pool as it was.
        Transaction transaction(db);
        // Removing the sample and replacing the element share one transaction, so a failure leaves
        // both as they were.
        removal = RemoveSampleElements(db, sample, bank.element);
        ReplaceElement(target.store(), contentOf(bank, path));
        transaction.commit();
    } catch (const FileError &) {
        // A FileError, such as either refusal, keeps its own message; other RuntimeErrors are
        // wrapped.
        throw;
    } catch (const RuntimeError &error) {
        throw FileError{error.message()};
    }
    // Reached only after the commit succeeded.
    target.complete();
    Print(stdout, QStringLiteral("%1 in %2 (%3)")
                      .arg(Plural(bank.questions.size(), "question"), Plural(bank.topics.size(), "topic"), rule.name));
    // The change counts are printed only when the pool held questions of the element.
    if (counts.held > 0)
        Print(stdout, QStringLiteral("replaced %1: %2 new, %3 changed, %4 gone")
                          .arg(Plural(counts.held, "question"))
                          .arg(counts.added)
                          .arg(counts.changed)
                          .arg(counts.gone));
    if (!removal.elements.isEmpty())
        Print(stdout, QStringLiteral("Corvane's sample questions were replaced by the %1 bank.").arg(rule.name));
    PrintToolLine(FormatToolLine(importLine(ImportLine::Kind::Imported, bank, counts, !removal.elements.isEmpty())));
    return 0;
}

} // namespace corvane::tool
