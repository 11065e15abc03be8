/*
 * Reads and writes the pool's optional tables, each function preparing its own Statement on the
 * connection it is given. Readers first make sure the table exists, by name through HasTable or,
 * for Syllabus titles and ExamRules, by counting the needed columns, and otherwise return empty or
 * nothing, so a pool made before a table existed reads as having no rows. Appenders prepare one
 * insert and bind, step and reset it per row, leaving the transaction to the caller; SetExamDate
 * and MarkFirstStart open their own. Per-element deletions match rows by the upper-cased first
 * character of their number or code.
 */
#include "pool/optionaltables.h"

#include "pool/poolschema.h"
#include "pool/sqlite.h"

#include "core/runtimeerror.h"

#include <sqlite3.h>

namespace corvane {

// Counts only type 'table', so a view of that name does not count; true as soon as one matching
// row comes back.
bool HasTable(SqliteDb &db, const QString &name)
{
    Statement query(db, QStringLiteral("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                                       "AND name = ?1 COLLATE NOCASE"));
    query.bind(1, name);
    return query.step();
}

QList<FigureListing> ReadFigures(SqliteDb &db)
{
    QList<FigureListing> rows;
    if (!HasTable(db, QStringLiteral("Figures")))
        return rows;
    // Rowid order is insertion order, the same order in which FigureFileQuery picks the first
    // match for a number.
    Statement query(db, QStringLiteral("SELECT GNumber, File FROM Figures ORDER BY rowid"));
    while (query.step())
        rows << FigureListing{query.text(0), query.text(1)};
    return rows;
}

QString FigureFileQuery()
{
    // The names come from FiguresTable() and are quoted, so the lookup names the columns
    // CreateFiguresTable makes; with ?1 = "T6A04" it gives the File of the earliest row holding
    // exactly that number, binary comparison making letter case count.
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3 = ?1 ORDER BY rowid LIMIT 1")
        .arg(QuoteIdentifier(FiguresTable().fields.at(FieldIndex(FigureField::File))),
             QuoteIdentifier(FiguresTable().name),
             QuoteIdentifier(FiguresTable().fields.at(FieldIndex(FigureField::GNumber))));
}

void AppendFigures(SqliteDb &db, const QList<FigureListing> &rows)
{
    // Does not create the table, so Figures must exist first; the one prepared insert serves every
    // row through bind, step and reset.
    Statement insert(db, QStringLiteral("INSERT INTO Figures (GNumber, File) VALUES (?1, ?2)"));
    for (const FigureListing &row : rows) {
        insert.bind(1, row.number).bind(2, row.file);
        insert.step();
        insert.reset();
    }
}

void DeleteFiguresOfElement(SqliteDb &db, QChar element)
{
    if (!HasTable(db, QStringLiteral("Figures")))
        return;
    // The element is upper-cased before the bind and ElementCondition upper-cases the stored first
    // character, so 't' and 'T' both remove every GNumber starting with "t" or "T".
    Statement remove(db, QStringLiteral("DELETE FROM Figures WHERE ")
                         + ElementCondition(QStringLiteral("GNumber")));
    remove.bind(1, QString(element.toUpper()));
    remove.step();
}

void CreateSyllabusTable(SqliteDb &db)
{
    // IF NOT EXISTS leaves a table already there untouched, whatever its columns.
    db.exec("CREATE TABLE IF NOT EXISTS Syllabus (Code TEXT PRIMARY KEY, Title TEXT NOT NULL, "
            "ExamQuestions INTEGER)");
}

QList<SyllabusRow> ReadSyllabus(SqliteDb &db)
{
    QList<SyllabusRow> rows;
    if (!HasTable(db, QStringLiteral("Syllabus")))
        return rows;
    // The NULL test is read as its own column because SQLite reads a NULL integer as 0; a group
    // row with NULL keeps examQuestions empty, while a subelement stored with 0 keeps 0.
    Statement query(db, QStringLiteral("SELECT Code, Title, ExamQuestions, ExamQuestions IS NULL "
                                       "FROM Syllabus ORDER BY rowid"));
    while (query.step()) {
        SyllabusRow row{query.text(0), query.text(1), std::nullopt};
        if (query.integer(3) == 0)
            row.examQuestions = static_cast<int>(query.integer(2));
        rows << row;
    }
    return rows;
}

QList<SyllabusRow> ReadSyllabusTitles(SqliteDb &db)
{
    QList<SyllabusRow> rows;
    // Both Code and Title must be present, their names compared ignoring case; a count other than
    // 2 gives the empty list before the second query is prepared.
    Statement columns(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('Syllabus') "
                                         "WHERE lower(name) IN ('code', 'title')"));
    if (!columns.step() || columns.integer(0) != 2)
        return rows;
    Statement query(db, QStringLiteral("SELECT Code, Title FROM Syllabus"));
    while (query.step())
        rows << SyllabusRow{query.text(0), query.text(1), std::nullopt};
    return rows;
}

void AppendSyllabus(SqliteDb &db, const QList<SyllabusRow> &rows)
{
    // -1 stands for "not given", which the table keeps as NULL.
    Statement insert(db, QStringLiteral("INSERT INTO Syllabus (Code, Title, ExamQuestions) "
                                        "VALUES (?1, ?2, NULLIF(?3, -1))"));
    for (const SyllabusRow &row : rows) {
        // value_or(-1) turns an empty optional into -1 and NULLIF maps it back to NULL, so a count
        // given as -1 would be stored as NULL too.
        insert.bind(1, row.code).bind(2, row.title).bind(3, static_cast<std::int64_t>(row.examQuestions.value_or(-1)));
        insert.step();
        insert.reset();
    }
}

void DeleteSyllabusOfElement(SqliteDb &db, QChar element)
{
    if (!HasTable(db, QStringLiteral("Syllabus")))
        return;
    Statement remove(db, QStringLiteral("DELETE FROM Syllabus WHERE ")
                         + ElementCondition(QStringLiteral("Code")));
    remove.bind(1, QString(element.toUpper()));
    remove.step();
}

void CreateWithdrawnTable(SqliteDb &db)
{
    // The primary key on GNumber is what lets AppendWithdrawn's INSERT OR IGNORE skip a repeated
    // number.
    db.exec("CREATE TABLE IF NOT EXISTS Withdrawn (GNumber TEXT PRIMARY KEY)");
}

std::optional<QStringList> ReadWithdrawn(SqliteDb &db)
{
    // Nothing rather than an empty list, so a caller can tell a pool without the table from one
    // whose table has no numbers.
    if (!HasTable(db, QStringLiteral("Withdrawn")))
        return std::nullopt;
    QStringList numbers;
    Statement query(db, QStringLiteral("SELECT GNumber FROM Withdrawn ORDER BY rowid"));
    while (query.step())
        numbers << query.text(0);
    return numbers;
}

void AppendWithdrawn(SqliteDb &db, const QStringList &numbers)
{
    // A number a document marks twice is one row.
    Statement insert(db, QStringLiteral("INSERT OR IGNORE INTO Withdrawn (GNumber) VALUES (?1)"));
    for (const QString &number : numbers) {
        insert.bind(1, number);
        insert.step();
        insert.reset();
    }
}

void DeleteWithdrawnOfElement(SqliteDb &db, QChar element)
{
    if (!HasTable(db, QStringLiteral("Withdrawn")))
        return;
    Statement remove(db, QStringLiteral("DELETE FROM Withdrawn WHERE ")
                         + ElementCondition(QStringLiteral("GNumber")));
    remove.bind(1, QString(element.toUpper()));
    remove.step();
}

QList<ExamDateRow> ReadExamDates(SqliteDb &db)
{
    QList<ExamDateRow> rows;
    if (!HasTable(db, QStringLiteral("ExamDates")))
        return rows;
    Statement query(db, QStringLiteral("SELECT Element, ExamDate FROM ExamDates ORDER BY rowid"));
    while (query.step())
        rows << ExamDateRow{query.text(0), query.text(1)};
    return rows;
}

void SetExamDate(SqliteDb &db, const QString &element, const QString &date)
{
    // Commit is called only after both the create and the insert have run; INSERT OR REPLACE on
    // the Element key overwrites an element's earlier date.
    Transaction transaction(db);
    db.exec("CREATE TABLE IF NOT EXISTS ExamDates (Element TEXT PRIMARY KEY, ExamDate TEXT NOT NULL)");
    Statement insert(db, QStringLiteral("INSERT OR REPLACE INTO ExamDates (Element, ExamDate) VALUES (?1, ?2)"));
    insert.bind(1, element).bind(2, date);
    insert.step();
    transaction.commit();
}

void ClearExamDate(SqliteDb &db, const QString &element)
{
    if (!HasTable(db, QStringLiteral("ExamDates")))
        return;
    // Element is matched exactly, with binary comparison, unlike the per-element deletes of other
    // tables, so "t" does not clear the row of "T".
    Statement remove(db, QStringLiteral("DELETE FROM ExamDates WHERE Element = ?1"));
    remove.bind(1, element);
    remove.step();
}

void MarkFirstStart(SqliteDb &db)
{
    Transaction transaction(db);
    // A pool marked already returns before commit, and the existing table and its note stay as
    // they are.
    if (HasTable(db, QStringLiteral("FirstStart")))
        return;
    // Plain CREATE TABLE is reached only after HasTable, within the same transaction, found no
    // such table.
    db.exec("CREATE TABLE FirstStart (Note TEXT)");
    // For whoever opens the file: what the table is for.
    db.exec("INSERT INTO FirstStart (Note) VALUES ('made by corvane-launch with the sample; the trainer "
            "drops this table when it has greeted the student')");
    transaction.commit();
}

bool HasFirstStartMark(SqliteDb &db)
{
    return HasTable(db, QStringLiteral("FirstStart"));
}

void RemoveFirstStartMark(SqliteDb &db)
{
    // IF EXISTS makes a second call, or a call on an unmarked pool, do nothing.
    db.exec("DROP TABLE IF EXISTS FirstStart");
}

void ForEachProgressTime(SqliteDb &db,
                         const std::function<void(std::int64_t rowid, QByteArrayView number, QByteArrayView time)> &visit)
{
    if (!HasTable(db, QStringLiteral("Progress")))
        return;
    // The raw SQLite API hands visit views into SQLite's own buffers, with no conversion to
    // QString; those views hold only until the next step, so visit must copy whatever it keeps.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT rowid, GNumber, AnsweredAt FROM Progress ORDER BY rowid", -1,
                           &statement, nullptr)
        != SQLITE_OK)
        db.fail(QStringLiteral("read the progress log"));
    // sqlite3_column_text is called before sqlite3_column_bytes so the length is that of the UTF-8
    // text; a NULL column yields a null pointer and 0 bytes, replaced by an empty literal so visit
    // never gets a null data pointer.
    auto bytes = [&](int column) {
        const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        return QByteArrayView(data ? data : "", sqlite3_column_bytes(statement, column));
    };
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        visit(sqlite3_column_int64(statement, 0), bytes(1), bytes(2));
    // The statement is finalized before the possible fail; rc still holds the last step's code,
    // SQLITE_DONE only when every row was read.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        db.fail(QStringLiteral("read the progress log"));
}

void UseDurableCommits(SqliteDb &db)
{
    Statement mode(db, QStringLiteral("PRAGMA journal_mode = DELETE"));
    if (!mode.step() || mode.text(0).compare(QLatin1String("delete"), Qt::CaseInsensitive) != 0) {
        const QString reason = QStringLiteral("another program holds it in write-ahead-log mode");
        throw RuntimeError(QStringLiteral("Cannot write \"%1\": %2.").arg(db.path(), reason), db.path(), reason);
    }
    mode.reset();
    // EXTRA: the journal's removal is synced too, so a power loss cannot bring it back.
    db.exec("PRAGMA synchronous = EXTRA");
}

namespace {

// The thirteen ExamRules columns in one order, which gives ReadExamRules its result columns 0 to
// 12 and WriteExamRules its parameters ?1 to ?13; reordering here moves both together.
const char *const kExamRulesFields = "Element, Name, Administration, Licences, Draw, Questions, PassMark, "
                                     "PassPercent, HonoursMark, Minutes, GroupLength, SectionLength, ShuffleChoices";

} // namespace

QList<ExamRuleRow> ReadExamRules(SqliteDb &db)
{
    QList<ExamRuleRow> rows;
    // Counts how many of the thirteen fields exist, ignoring case; a table lacking any, or a table
    // of the same name with other columns, reads as no rules.
    Statement columns(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('ExamRules') WHERE lower(name) IN "
                                         "('element', 'name', 'administration', 'licences', 'draw', 'questions', "
                                         "'passmark', 'passpercent', 'honoursmark', 'minutes', 'grouplength', "
                                         "'sectionlength', 'shufflechoices')"));
    if (!columns.step() || columns.integer(0) != 13)
        return rows;
    // Columns 13 and 14 are the NULL flags of HonoursMark and Minutes, so a stored NULL leaves
    // those optionals empty instead of 0.
    Statement query(db, QStringLiteral("SELECT %1, HonoursMark IS NULL, Minutes IS NULL FROM ExamRules ORDER BY rowid")
                            .arg(QLatin1String(kExamRulesFields)));
    while (query.step()) {
        ExamRuleRow row;
        row.element = query.text(0);
        row.name = query.text(1);
        row.administration = query.text(2);
        row.licences = query.text(3);
        row.draw = query.text(4);
        row.questions = static_cast<int>(query.integer(5));
        row.passMark = static_cast<int>(query.integer(6));
        row.passPercent = static_cast<int>(query.integer(7));
        // Any nonzero value counts as true.
        row.shuffleChoices = query.integer(12) != 0;
        if (query.integer(13) == 0)
            row.honoursMark = static_cast<int>(query.integer(8));
        if (query.integer(14) == 0)
            row.minutes = static_cast<int>(query.integer(9));
        row.groupLength = static_cast<int>(query.integer(10));
        row.sectionLength = static_cast<int>(query.integer(11));
        rows << row;
    }
    return rows;
}

void WriteExamRules(SqliteDb &db, const QList<ExamRuleRow> &rows)
{
    db.exec("CREATE TABLE IF NOT EXISTS ExamRules (Element TEXT PRIMARY KEY, Name TEXT NOT NULL, "
            "Administration TEXT NOT NULL, Licences TEXT NOT NULL, Draw TEXT NOT NULL, Questions INTEGER NOT NULL, "
            "PassMark INTEGER NOT NULL, PassPercent INTEGER NOT NULL, HonoursMark INTEGER, Minutes INTEGER, "
            "GroupLength INTEGER NOT NULL, SectionLength INTEGER NOT NULL, ShuffleChoices INTEGER NOT NULL)");
    // Deleting every row first makes the write a full replacement: an element absent from rows has
    // no rule afterwards.
    db.exec("DELETE FROM ExamRules");
    // -1 stands for "not given", which the table keeps as NULL.
    Statement insert(db, QStringLiteral("INSERT INTO ExamRules (%1) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, "
                                        "NULLIF(?9, -1), NULLIF(?10, -1), ?11, ?12, ?13)")
                             .arg(QLatin1String(kExamRulesFields)));
    for (const ExamRuleRow &row : rows) {
        insert.bind(1, row.element).bind(2, row.name).bind(3, row.administration).bind(4, row.licences);
        insert.bind(5, row.draw).bind(6, static_cast<std::int64_t>(row.questions));
        insert.bind(7, static_cast<std::int64_t>(row.passMark)).bind(8, static_cast<std::int64_t>(row.passPercent));
        // An empty honoursMark or minutes goes in as -1, which NULLIF in the insert turns into
        // NULL.
        insert.bind(9, static_cast<std::int64_t>(row.honoursMark.value_or(-1)));
        insert.bind(10, static_cast<std::int64_t>(row.minutes.value_or(-1)));
        insert.bind(11, static_cast<std::int64_t>(row.groupLength)).bind(12, static_cast<std::int64_t>(row.sectionLength));
        insert.bind(13, static_cast<std::int64_t>(row.shuffleChoices ? 1 : 0));
        insert.step();
        insert.reset();
    }
}

void AppendQuestionTexts(SqliteDb &db, const QList<QuestionText> &rows)
{
    // Created here when missing, so an import can append texts to a pool without the table; the
    // key on number and language, with INSERT OR REPLACE, makes a second text for the same pair
    // replace the first.
    db.exec("CREATE TABLE IF NOT EXISTS QuestionTexts (GNumber TEXT NOT NULL, Language TEXT NOT NULL, "
            "Question TEXT NOT NULL, A TEXT NOT NULL, B TEXT NOT NULL, C TEXT NOT NULL, D TEXT NOT NULL, "
            "PRIMARY KEY (GNumber, Language))");
    Statement insert(db, QStringLiteral("INSERT OR REPLACE INTO QuestionTexts (GNumber, Language, Question, A, B, C, D) "
                                        "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
    for (const QuestionText &row : rows) {
        insert.bind(1, row.number).bind(2, row.language);
        // value(i) gives a default-constructed QString for an index past the list's end, so a
        // short list reads nothing out of range; entries past the fifth are left out.
        for (int i = 0; i < 5; ++i)
            insert.bind(3 + i, row.texts.value(i));
        insert.step();
        insert.reset();
    }
}

void DeleteQuestionTextsOfElement(SqliteDb &db, QChar element)
{
    if (!HasTable(db, QStringLiteral("QuestionTexts")))
        return;
    Statement remove(db, QStringLiteral("DELETE FROM QuestionTexts WHERE ") + ElementCondition(QStringLiteral("GNumber")));
    remove.bind(1, QString(element.toUpper()));
    remove.step();
}

std::optional<QuestionText> ReadQuestionText(SqliteDb &db, const QString &number, const QString &language)
{
    if (!HasTable(db, QStringLiteral("QuestionTexts")))
        return std::nullopt;
    // GNumber is compared with NOCASE, so "t1a01" finds a row stored as "T1A01"; Language is
    // compared exactly.
    Statement query(db, QStringLiteral("SELECT Question, A, B, C, D FROM QuestionTexts "
                                       "WHERE GNumber = ?1 COLLATE NOCASE AND Language = ?2 LIMIT 1"));
    query.bind(1, number).bind(2, language);
    if (!query.step())
        return std::nullopt;
    // The returned row carries the number and language as the caller gave them, not as stored.
    QuestionText row{number, language, {}};
    for (int i = 0; i < 5; ++i)
        row.texts << query.text(i);
    return row;
}

} // namespace corvane
