/*
 * Reads, appends and deletes the rows of the optional Figures, Syllabus and ExamDates tables, and
 * counts rows of the Progress log, each through one prepared Statement on the given SqliteDb.
 * Readers, deleters and the counter ask HasTable first and give an empty list, do nothing or
 * return 0 when the table is missing. AppendFigures and AppendSyllabus expect their table to
 * exist; CreateSyllabusTable makes the syllabus table and SetExamDate makes its own. Readers
 * return rows in rowid order.
 */
#include "data/optionaltables.h"

#include "data/sqlite.h"

namespace corvane {

bool HasTable(SqliteDb &db, const QString &name)
{
    // The name is matched without regard to letter case, so "figures" finds a table Figures; true
    // as soon as one row comes back.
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
    Statement query(db, QStringLiteral("SELECT GNumber, File FROM Figures ORDER BY rowid"));
    while (query.step())
        rows << FigureListing{query.text(0), query.text(1)};
    return rows;
}

void AppendFigures(SqliteDb &db, const QList<FigureListing> &rows)
{
    // One statement serves every row: reset after each step lets it be bound and run again.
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
    // Both sides are upper-cased, so for element 't' the rows "T1A" and "t1a" both go.
    Statement remove(db, QStringLiteral("DELETE FROM Figures WHERE upper(substr(GNumber, 1, 1)) = ?1"));
    remove.bind(1, QString(element.toUpper()));
    remove.step();
}

void CreateSyllabusTable(SqliteDb &db)
{
    db.exec("CREATE TABLE IF NOT EXISTS Syllabus (Code TEXT PRIMARY KEY, Title TEXT NOT NULL, "
            "ExamQuestions INTEGER)");
}

QList<SyllabusRow> ReadSyllabus(SqliteDb &db)
{
    QList<SyllabusRow> rows;
    if (!HasTable(db, QStringLiteral("Syllabus")))
        return rows;
    // The fourth column tells a NULL apart from a stored 0, which the integer read alone could
    // not.
    Statement query(db, QStringLiteral("SELECT Code, Title, ExamQuestions, ExamQuestions IS NULL "
                                       "FROM Syllabus ORDER BY rowid"));
    while (query.step()) {
        SyllabusRow row{query.text(0), query.text(1), std::nullopt};
        // NULL leaves examQuestions empty: a group row such as "T1A" reads back as no value, "T1"
        // with 5 as 5.
        if (query.integer(3) == 0)
            row.examQuestions = static_cast<int>(query.integer(2));
        rows << row;
    }
    return rows;
}

void AppendSyllabus(SqliteDb &db, const QList<SyllabusRow> &rows)
{
    // -1 stands for "not given", which the table keeps as NULL.
    Statement insert(db, QStringLiteral("INSERT INTO Syllabus (Code, Title, ExamQuestions) "
                                        "VALUES (?1, ?2, NULLIF(?3, -1))"));
    // Rows are bound in list order, so a later ReadSyllabus returns them in the same order.
    for (const SyllabusRow &row : rows) {
        insert.bind(1, row.code).bind(2, row.title).bind(3, static_cast<std::int64_t>(row.examQuestions.value_or(-1)));
        insert.step();
        insert.reset();
    }
}

void DeleteSyllabusOfElement(SqliteDb &db, QChar element)
{
    if (!HasTable(db, QStringLiteral("Syllabus")))
        return;
    Statement remove(db, QStringLiteral("DELETE FROM Syllabus WHERE upper(substr(Code, 1, 1)) = ?1"));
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
    Transaction transaction(db);
    // Creating the table and storing the date run inside one transaction and commit together.
    db.exec("CREATE TABLE IF NOT EXISTS ExamDates (Element TEXT PRIMARY KEY, ExamDate TEXT NOT NULL)");
    // Element is the primary key, so a second date for "T" replaces the first; each element keeps
    // one row.
    Statement insert(db, QStringLiteral("INSERT OR REPLACE INTO ExamDates (Element, ExamDate) VALUES (?1, ?2)"));
    insert.bind(1, element).bind(2, date);
    insert.step();
    transaction.commit();
}

void ClearExamDate(SqliteDb &db, const QString &element)
{
    if (!HasTable(db, QStringLiteral("ExamDates")))
        return;
    // Exact match: the element must be given as it was stored.
    Statement remove(db, QStringLiteral("DELETE FROM ExamDates WHERE Element = ?1"));
    remove.bind(1, element);
    remove.step();
}

int CountProgressRows(SqliteDb &db, const QString &from, const QString &until)
{
    if (!HasTable(db, QStringLiteral("Progress")))
        return 0;
    // Log timestamps of one length sort as the moments they name.
    Statement query(db, QStringLiteral("SELECT count(*) FROM Progress WHERE AnsweredAt >= ?1 AND "
                                       "AnsweredAt < ?2 AND length(AnsweredAt) = 20"));
    // Text comparison, half-open: from "2026-12-13T00:00:00Z" until "2026-12-14T00:00:00Z" counts
    // one whole day.
    query.bind(1, from).bind(2, until);
    return query.step() ? static_cast<int>(query.integer(0)) : 0;
}

} // namespace corvane
