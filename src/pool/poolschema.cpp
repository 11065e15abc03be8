/*
 * Describes the tables the program owns, and creates and checks pool files against that
 * description. Each TableSpec accessor returns a function-local static built on its first call,
 * read by both the CREATE statements and the field checks, so table and field names are written
 * once. CheckPoolSchema first refuses views and triggers on the program's table names, then
 * requires every field of pool and Hints; other tables are only looked for, through HasTable.
 * KindOfFile reads at most 32 bytes to tell a SQLite file and the two Access headers from anything
 * else, and FileKindProblem turns that kind into a reason text for what the caller wanted.
 */
#include "pool/poolschema.h"

#include "core/runtimeerror.h"
#include "pool/sqlite.h"

#include <QFile>
#include <QFileInfo>

#include <set>

#include <sys/stat.h>

namespace corvane {

const TableSpec &PoolTable()
{
    static const TableSpec table{QStringLiteral("pool"),
                                 {QStringLiteral("GNumber"), QStringLiteral("Question"),
                                  QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"),
                                  QStringLiteral("D"), QStringLiteral("answer")}};
    return table;
}

const TableSpec &HintsTable()
{
    static const TableSpec table{QStringLiteral("Hints"),
                                 {QStringLiteral("GN"), QStringLiteral("hints")}};
    return table;
}

const TableSpec &FiguresTable()
{
    static const TableSpec table{QStringLiteral("Figures"),
                                 {QStringLiteral("GNumber"), QStringLiteral("File")},
                                 false};
    return table;
}

const TableSpec &SourcesTable()
{
    static const TableSpec table{QStringLiteral("Sources"),
                                 {QStringLiteral("Element"), QStringLiteral("Kind"),
                                  QStringLiteral("Title"), QStringLiteral("ImportedAt")},
                                 false};
    return table;
}

namespace {

// Every field becomes a quoted TEXT column, and options goes between TABLE and the name: with "IF
// NOT EXISTS " the Figures spec gives CREATE TABLE IF NOT EXISTS Figures (GNumber TEXT, File
// TEXT), each name quoted.
QString createStatement(const TableSpec &table, const char *options = "")
{
    QStringList columns;
    for (const QString &field : table.fields)
        columns << QuoteIdentifier(field) + QStringLiteral(" TEXT");
    return QStringLiteral("CREATE TABLE %1%2 (%3)")
        .arg(QLatin1String(options), QuoteIdentifier(table.name), columns.join(QStringLiteral(", ")));
}

// The fields of the table the database lacks; all of them when the table is missing.
QStringList missingFields(SqliteDb &db, const TableSpec &table, bool *tableMissing)
{
    Statement columns(db, QStringLiteral("SELECT name FROM pragma_table_info(?1)"));
    columns.bind(1, table.name);
    std::set<QString> present;
    while (columns.step())
        present.insert(columns.text(0).toLower());
    *tableMissing = present.empty();
    QStringList missing;
    for (const QString &field : table.fields) {
        if (!present.count(field.toLower()))
            missing << field;
    }
    return missing;
}

} // namespace

void CreatePoolSchema(SqliteDb &db)
{
    // These CREATE statements carry no IF NOT EXISTS, so SQLite rejects them on a file that
    // already has pool or Hints.
    db.exec(createStatement(PoolTable()).toUtf8().constData());
    db.exec(createStatement(HintsTable()).toUtf8().constData());
}

void CreateFiguresTable(SqliteDb &db)
{
    db.exec(createStatement(FiguresTable(), "IF NOT EXISTS ").toUtf8().constData());
}

void CreateSourcesTable(SqliteDb &db)
{
    // Written out by hand rather than from SourcesTable(): it adds a primary key on Element and
    // NOT NULL on Kind, which createStatement, making every field plain TEXT, cannot give.
    db.exec("CREATE TABLE IF NOT EXISTS Sources (Element TEXT PRIMARY KEY, Kind TEXT NOT NULL, "
            "Title TEXT, ImportedAt TEXT)");
}

// True only when every field is present, so a table of that name lacking one counts as missing;
// the tableMissing flag goes unused here.
bool HasTable(SqliteDb &db, const TableSpec &table)
{
    bool tableMissing = false;
    return missingFields(db, table, &tableMissing).isEmpty();
}

const QStringList &ProgramTableNames()
{
    static const QStringList names{QStringLiteral("pool"),     QStringLiteral("Hints"),    QStringLiteral("Progress"),
                                   QStringLiteral("ExamDates"), QStringLiteral("Sources"),  QStringLiteral("Syllabus"),
                                   QStringLiteral("Figures"),  QStringLiteral("Withdrawn"),
                                   QStringLiteral("ExamRules"), QStringLiteral("QuestionTexts")};
    return names;
}

void CheckSchemaRunsNoCode(SqliteDb &db)
{
    // Names are matched as SQLite matches them, ignoring ASCII case.
    QStringList marks;
    // Builds "?1, ?2, ..." with one mark per name; the same list appears twice in the query, and
    // numbered parameters name one slot each, so both IN lists share the values bound once below.
    for (qsizetype i = 1; i <= ProgramTableNames().size(); ++i)
        marks << QStringLiteral("?%1").arg(i);
    const QString list = marks.join(QStringLiteral(", "));
    Statement code(db, QStringLiteral("SELECT type, name, tbl_name FROM sqlite_master WHERE (type = 'view' AND "
                                      "lower(name) IN (%1)) OR (type = 'trigger' AND lower(tbl_name) IN (%1)) "
                                      "ORDER BY rowid LIMIT 1")
                           .arg(list));
    for (qsizetype i = 0; i < ProgramTableNames().size(); ++i)
        code.bind(int(i) + 1, ProgramTableNames().at(i).toLower());
    // No view or trigger on any of the names: nothing to refuse.
    if (!code.step())
        return;
    // The first match by rowid decides the error: a view is reported by its name, a trigger by its
    // table (tbl_name) and then its own name.
    if (code.text(0) == QLatin1String("view"))
        throw RuntimeError::reasonOnly(QStringLiteral("its table %1 is a view, which could show or take rows that are "
                                                      "not there")
                                           .arg(code.text(1)));
    throw RuntimeError::reasonOnly(QStringLiteral("its table %1 carries a trigger (%2), which could change or undo "
                                                  "what Corvane writes")
                                       .arg(code.text(2), code.text(1)));
}

void CheckPoolSchema(SqliteDb &db)
{
    // Runs first so that a view named pool is refused as a view, before the field check, which
    // would read its columns as a table's.
    CheckSchemaRunsNoCode(db);
    for (const TableSpec *table : {&PoolTable(), &HintsTable()}) {
        bool tableMissing = false;
        const QStringList missing = missingFields(db, *table, &tableMissing);
        // A missing table is reported before its fields, since missingFields then lists every
        // field.
        if (tableMissing)
            throw RuntimeError::reasonOnly(QStringLiteral("it has no table %1").arg(table->name));
        if (!missing.isEmpty())
            throw RuntimeError::reasonOnly(QStringLiteral("table %1 has no field %2")
                                               .arg(table->name, missing.join(QStringLiteral(", "))));
    }
}

QString QuotedFieldList(const TableSpec &table)
{
    QStringList quoted;
    for (const QString &field : table.fields)
        quoted << QuoteIdentifier(field);
    return quoted.join(QStringLiteral(", "));
}

QString ElementOfField(const QString &field)
{
    // For a GNumber of "t1a01" this expression yields "T", which the per-element deletes compare
    // with the upper-cased letter bound to ?1.
    return QStringLiteral("upper(substr(%1, 1, 1))").arg(QuoteIdentifier(field));
}

QString ElementCondition(const QString &field)
{
    return ElementOfField(field) + QStringLiteral(" = ?1");
}

FileKind KindOfFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return FileKind::Missing;
    if (info.isDir())
        return FileKind::Folder;
    // Opened, a pipe would wait for a writer for ever.
    struct stat status;
    // A stat that fails falls through to the open attempt, which reports the file as unreadable
    // when it cannot be opened.
    if (::stat(QFile::encodeName(path).constData(), &status) == 0 && !S_ISREG(status.st_mode))
        return FileKind::Special;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return FileKind::Unreadable;
    // Thirty-two bytes cover both tests: the SQLite header is 16 bytes, its closing NUL included,
    // and the engine name fills bytes 4 to 18; a file shorter than that yields a shorter slice
    // that matches neither name.
    const QByteArray head = file.read(32);
    if (head.isEmpty())
        return FileKind::Empty;
    // The literal keeps its closing NUL in the comparison, so a text file beginning with the same
    // words followed by anything else is not taken for a database.
    if (head.startsWith(QByteArrayLiteral("SQLite format 3\0")))
        return FileKind::SQLite;
    // Jet 3/4 and ACE files carry their engine's name at byte 4.
    const QByteArray engine = head.mid(4, 15);
    if (engine == "Standard Jet DB" || engine == "Standard ACE DB")
        return FileKind::Access;
    return FileKind::Other;
}

QString FileKindProblem(const QString &path, WantedFile wanted)
{
    // A SQLite file is a problem only when an Access file was wanted, and an Access file only for
    // Pool or PoolToCheck; an empty string means the file suits what was wanted.
    const bool wantsAccess = wanted == WantedFile::AccessDatabase;
    switch (KindOfFile(path)) {
    case FileKind::Missing:
        return QStringLiteral("the file does not exist");
    case FileKind::Folder:
        return QStringLiteral("it is a folder");
    case FileKind::Empty:
        return QStringLiteral("the file is empty");
    case FileKind::Unreadable:
        return QStringLiteral("the file cannot be read");
    case FileKind::Special:
        return QStringLiteral("it is not a regular file");
    case FileKind::SQLite:
        if (wantsAccess)
            return QStringLiteral("it is a SQLite database, not a Microsoft Access database");
        return QString();
    case FileKind::Access:
        if (wanted == WantedFile::Pool)
            return QStringLiteral("it is a Microsoft Access database, which must be converted "
                                  "first (corvane-pool import-access)");
        if (wanted == WantedFile::PoolToCheck)
            return QStringLiteral("it is a Microsoft Access database, not a Corvane pool");
        return QString();
    case FileKind::Other:
        return wantsAccess ? QStringLiteral("it is not a Microsoft Access database")
                           : QStringLiteral("it is not a question pool database");
    }
    return QString();
}

} // namespace corvane
