#include "cli.h"
#include "command.h"
#include "commands.h"

#include "authoring/officialpool.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "pool/questionnumber.h"
#include "pool/sqlite.h"
#include "pool/tablereader.h"
#include "pool/figurecatalogue.h"
#include "core/clock.h"
#include "study/answerrules.h"
#include "study/engine.h"
#include "study/progresslog.h"
#include "study/studyrules.h"
#include "core/runtimeerror.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <optional>
#include <set>
#include <vector>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("check");

struct PoolRow
{
    std::int64_t rowid = 0;
    QStringList fields; // GNumber, Question, A, B, C, D, answer
};

struct HintRow
{
    std::int64_t rowid = 0;
    QString number;
};


// A row of the progress log whose time says nothing of when: the study engine leaves it out.
struct BadTime
{
    std::int64_t rowid = 0;
    QString number;
    QString time;
    bool later = false; // later than now; else not a time at all
};

struct Contents
{
    std::vector<PoolRow> pool;
    std::vector<BadTime> badTimes;
    std::vector<HintRow> hints;
    // The questions with a figure, as FigureFor tells the trainer's: number and bitmap, in the
    // order of the listing they come from (table Figures, else the catalogue).
    std::vector<std::pair<QString, QString>> figures;
    QStringList syllabusGroups; // the groups of table Syllabus ("T1A")
    std::optional<QStringList> withdrawn; // table Withdrawn, when the pool has one
    bool bank = false; // the pool holds ISED's banks: numbers "B-001-001-001"
};

FileError cannotRead(const QString &path, const QString &reason)
{
    return FileError{QStringLiteral("cannot read %1: %2").arg(path, reason)};
}

// The file judged before SQLite sees it, so that the reason is one a maker can act on.
void checkFileKind(const QString &path)
{
    const QString problem = FileKindProblem(path, WantedFile::PoolToCheck);
    if (!problem.isEmpty())
        throw cannotRead(path, problem);
}

// The figure of each question that has one, by the trainer's own rule. The numbers asked are
// those table Figures and the catalogue list, in their order, and only as stored in the pool.
std::vector<std::pair<QString, QString>> figuresOfQuestions(SqliteDb &db,
                                                            const std::vector<PoolRow> &pool)
{
    std::set<QString> numbers;
    for (const PoolRow &row : pool)
        numbers.insert(Field(row.fields, PoolField::GNumber));
    FiguresTableSource source(db);
    QStringList listed;
    if (source.hasFiguresTable()) { // a table of that name without the fields is another's
        for (const FigureListing &listing : ReadFigures(db))
            listed << listing.number;
    }
    for (const FigureRow &row : FigureCatalogue())
        listed << row.numbers;
    std::set<QString> asked;
    std::vector<std::pair<QString, QString>> figures;
    for (const QString &number : std::as_const(listed)) {
        if (!numbers.count(number) || !asked.insert(number).second)
            continue;
        if (const std::optional<QuestionFigure> figure = FigureFor(source, number))
            figures.emplace_back(number, figure->file);
    }
    return figures;
}

// Read-only, and without the indexes PoolStore::open would add: check changes nothing.
Contents readContents(const QString &path)
{
    checkFileKind(path);
    try {
        SqliteDb db(path, SqliteDb::Mode::ReadOnly);
        try {
            CheckPoolSchema(db);
        } catch (const RuntimeError &error) {
            throw cannotRead(path, error.reason());
        }
        Contents contents;
        ForEachRecord(db, PoolTable(), [&](std::int64_t rowid, const QStringList &fields) {
            contents.pool.push_back({rowid, fields});
        });
        ForEachRecord(db, HintsTable(), [&](std::int64_t rowid, const QStringList &fields) {
            contents.hints.push_back({rowid, fields.at(FieldIndex(HintField::GN))});
        });
        contents.figures = figuresOfQuestions(db, contents.pool);
        for (const SyllabusRow &row : ReadSyllabus(db)) {
            if (row.code.size() == 3)
                contents.syllabusGroups << row.code;
        }
        contents.withdrawn = ReadWithdrawn(db);
        contents.bank = ExamRules::of(ReadExamRules(db)).administration() == ExamRules::ised().administration();
        // As the study engine reads the log: a day ahead of the clock is still now.
        const qint64 latest = SystemNow() + 86400;
        ForEachProgressTime(db, [&](std::int64_t rowid, QByteArrayView number, QByteArrayView time) {
            const std::optional<qint64> at = LogSeconds(time.data(), static_cast<int>(time.size()));
            if (!at || *at > latest)
                contents.badTimes.push_back({rowid, QString::fromUtf8(number), QString::fromUtf8(time), at.has_value()});
        });
        return contents;
    } catch (const RuntimeError &error) {
        throw cannotRead(path, error.message());
    }
}

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// What is wrong with a question number, or nothing: pool letter, topic digit of that pool,
// capital group letter, two digits.
std::optional<QString> numberProblem(const QString &number, bool bank)
{
    if (bank) {
        static const QRegularExpression pattern(QStringLiteral("^[AB]-[0-9]{3}-[0-9]{3}-[0-9]{3}$"));
        if (!pattern.match(number).hasMatch())
            return QStringLiteral("is not a bank's id A-NNN-NNN-NNN or B-NNN-NNN-NNN");
        return std::nullopt;
    }
    if (number.size() != 5)
        return QStringLiteral("is not five characters long");
    if (!QStringLiteral("GAENT").contains(number.at(0)))
        return QStringLiteral("does not start with a pool letter G, A, E, N or T");
    if (!TopicOfPrefix(number.left(2)))
        return QStringLiteral("has no topic digit of pool %1 in place 2").arg(number.at(0));
    if (number.at(2) < QLatin1Char('A') || number.at(2) > QLatin1Char('Z'))
        return QStringLiteral("has no capital group letter in place 3");
    if (!isAsciiDigit(number.at(3)) || !isAsciiDigit(number.at(4)))
        return QStringLiteral("does not end in two digits");
    return std::nullopt;
}

// A question number, its question mark, and a choice marker on the next line: the start of a
// record. Bounded, so that a field of a megabyte costs no more than a pass over it.
const QRegularExpression &heldRecord()
{
    static const QRegularExpression pattern(QStringLiteral(
        "\\b([GAENT][0-9][A-Z][0-9]{2})\\b[^?]{0,2000}\\?[^\\n]{0,100}\\n\\s{0,20}[A-D]\\."));
    return pattern;
}

QString poolRowLabel(const PoolRow &row)
{
    return QStringLiteral("pool row %1 (%2)").arg(row.rowid).arg(OneLine(Field(row.fields, PoolField::GNumber)));
}

// A bitmap cut short (by a writer that was stopped) still decodes, the rest filled in; its
// header says how long it must be. Compressed bitmaps cannot be told this way.
std::optional<QString> bitmapCutShort(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray head = file.read(34);
    if (head.size() < 34 || !head.startsWith("BM") || qFromLittleEndian<quint32>(head.constData() + 14) < 40)
        return std::nullopt;
    const qint64 offset = qFromLittleEndian<quint32>(head.constData() + 10);
    const qint64 width = qFromLittleEndian<qint32>(head.constData() + 18);
    const qint64 height = qAbs(qint64(qFromLittleEndian<qint32>(head.constData() + 22)));
    const qint64 bits = qFromLittleEndian<quint16>(head.constData() + 28);
    const quint32 compression = qFromLittleEndian<quint32>(head.constData() + 30);
    if (compression != 0 && compression != 3) // BI_RGB, BI_BITFIELDS
        return std::nullopt;
    const qint64 wanted = offset + (width * bits + 31) / 32 * 4 * height;
    if (file.size() >= wanted)
        return std::nullopt;
    return QStringLiteral("it is cut short: %1 of %2 bytes").arg(file.size()).arg(wanted);
}

// Why a file beside the pool is no picture the trainer can show, or nothing. Figure bitmaps
// are small, so they are decoded whole; a larger picture is judged by its header alone.
std::optional<QString> imageProblem(const QString &path)
{
    constexpr qint64 kDecodedWhole = 4 * 1024 * 1024; // pixels
    QImageReader reader(path);
    const QSize size = reader.canRead() ? reader.size() : QSize();
    if (!size.isValid() || size.isEmpty())
        return reader.errorString();
    if (const std::optional<QString> cut = bitmapCutShort(path))
        return cut;
    if (qint64(size.width()) * size.height() <= kDecodedWhole && reader.read().isNull())
        return reader.errorString();
    return std::nullopt;
}

// Groups of the pool's syllabus without questions, and numbers missing from a group's run that
// table Withdrawn does not list (without that table, withdrawn numbers cannot be told apart).
QStringList missingQuestions(const Contents &contents)
{
    QStringList problems;
    if (contents.syllabusGroups.isEmpty())
        return problems;
    QStringList numbers;
    for (const PoolRow &row : contents.pool)
        numbers << Field(row.fields, PoolField::GNumber);
    const QList<MissingQuestions> missing =
        FindMissingQuestions(contents.syllabusGroups, numbers, contents.withdrawn.value_or(QStringList()));
    for (const MissingQuestions &lack : missing) {
        if (lack.numbers.isEmpty())
            problems << QStringLiteral("Syllabus group %1: no question of the pool is in it").arg(lack.group);
        else if (contents.withdrawn && contents.syllabusGroups.contains(lack.group, Qt::CaseInsensitive))
            problems << QStringLiteral("group %1: %2 %3 missing from its numbering and not listed in table "
                                       "Withdrawn")
                            .arg(lack.group, NumberRuns(lack.numbers),
                                 lack.numbers.size() == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    }
    return problems;
}

QStringList findProblems(const Contents &contents, const QString &folder)
{
    QStringList problems;
    // A pool left empty by a writer that was stopped would otherwise pass as clean.
    if (contents.pool.empty())
        problems << QStringLiteral("the pool holds no question");
    const std::pair<PoolField, QString> texts[] = {
        {PoolField::Question, QStringLiteral("question")}, {PoolField::A, QStringLiteral("choice A")},
        {PoolField::B, QStringLiteral("choice B")},        {PoolField::C, QStringLiteral("choice C")},
        {PoolField::D, QStringLiteral("choice D")}};

    // Letter case is ignored, as the trainer's find by number ignores it.
    std::map<QString, std::vector<std::int64_t>> rowsOfNumber;
    for (const PoolRow &row : contents.pool) {
        const QString &number = Field(row.fields, PoolField::GNumber);
        if (const auto problem = numberProblem(number, contents.bank))
            problems << QStringLiteral("%1: question number \"%2\" %3")
                            .arg(poolRowLabel(row), OneLine(number), *problem);
        for (const auto &[field, name] : texts) {
            if (Field(row.fields, field).trimmed().isEmpty())
                problems << QStringLiteral("%1: %2 is empty").arg(poolRowLabel(row), name);
        }
        // A record cut through into the next one holds that record's number, question mark and
        // choice markers in one of its fields.
        for (const auto &[field, name] : texts) {
            const QRegularExpressionMatch held = heldRecord().match(Field(row.fields, field));
            if (held.hasMatch() && held.captured(1).compare(number, Qt::CaseInsensitive) != 0) {
                problems << QStringLiteral("%1: %2 holds another record (%3 with its question and "
                                           "choices); the record was cut wrongly")
                                .arg(poolRowLabel(row), name, held.captured(1));
                break;
            }
        }
        // The trainer takes any number 1 to 4 ("2.0", " 3") for its choice; check asks for the
        // digit alone.
        const QString &answer = Field(row.fields, PoolField::Answer);
        const int right = RightChoice(answer);
        if (right == 0 || answer != QString::number(right))
            problems << QStringLiteral("%1: answer \"%2\" is not 1, 2, 3 or 4")
                            .arg(poolRowLabel(row), OneLine(answer));
        if (!number.isEmpty())
            rowsOfNumber[number.toUpper()].push_back(row.rowid);
    }
    for (const auto &[number, rows] : rowsOfNumber) {
        if (rows.size() < 2)
            continue;
        QStringList rowList;
        for (const std::int64_t rowid : rows)
            rowList << QString::number(rowid);
        problems << QStringLiteral("pool rows %1: question number %2 is used %3 times")
                        .arg(rowList.join(QStringLiteral(", ")), OneLine(number))
                        .arg(rows.size());
    }

    problems << missingQuestions(contents);

    for (const HintRow &hint : contents.hints) {
        if (!rowsOfNumber.count(hint.number.toUpper()))
            problems << QStringLiteral("Hints row %1 (%2): no question has this number")
                            .arg(hint.rowid)
                            .arg(OneLine(hint.number));
    }

    // The trainer loads a figure's bitmap beside the pool: one finding for each bitmap, naming
    // its questions.
    struct Bitmap
    {
        QString file;
        QStringList numbers;
    };
    std::vector<Bitmap> figures;
    for (const auto &[number, file] : contents.figures) {
        auto same = std::find_if(figures.begin(), figures.end(),
                                 [&](const Bitmap &bitmap) { return bitmap.file == file; });
        if (same == figures.end())
            figures.push_back(Bitmap{file, {number}});
        else
            same->numbers << number;
    }
    const QDir dir(folder);
    for (const Bitmap &figure : figures) {
        const QFileInfo bitmap(dir.filePath(figure.file));
        QString problem;
        if (figure.file.isEmpty() || figure.file.contains(QLatin1Char('/'))
            || figure.file.contains(QLatin1Char('\\')))
            problem = QStringLiteral("is not a plain file name in");
        else if (!bitmap.exists())
            problem = QStringLiteral("is missing from");
        else if (!bitmap.isFile())
            problem = QStringLiteral("is not a file in");
        else if (bitmap.size() == 0)
            problem = QStringLiteral("is empty in");
        else if (const std::optional<QString> unreadable = imageProblem(bitmap.filePath()))
            problem = QStringLiteral("is no image that can be read (%1) in").arg(*unreadable);
        if (!problem.isEmpty())
            problems << QStringLiteral("figure of %1: bitmap %2 %3 %4")
                            .arg(figure.numbers.join(QStringLiteral(", ")), OneLine(figure.file),
                                 problem, QDir::toNativeSeparators(dir.absolutePath()));
    }
    // Each row of the log with a time that is not one or lies ahead; many of them in one line.
    constexpr size_t kShownTimes = 20;
    for (size_t i = 0; i < contents.badTimes.size() && i < kShownTimes; ++i) {
        const BadTime &row = contents.badTimes[i];
        problems << QStringLiteral("Progress row %1 (%2): time \"%3\" %4; the answer is left out")
                        .arg(row.rowid)
                        .arg(OneLine(row.number), OneLine(row.time),
                             row.later ? QStringLiteral("is later than now")
                                       : QStringLiteral("is not a time YYYY-MM-DDTHH:MM:SSZ"));
    }
    if (contents.badTimes.size() > kShownTimes) {
        problems << QStringLiteral("Progress: %1 more rows with a time later than now or not a time")
                        .arg(contents.badTimes.size() - kShownTimes);
    }
    return problems;
}

} // namespace


int RunCheck(const CommandLine &line)
{
    const QString path = line.database();
    const Contents contents = readContents(path);
    const QStringList problems = findProblems(contents, QFileInfo(path).absolutePath());
    for (const QString &problem : problems)
        Print(stdout, problem);
    if (problems.isEmpty()) {
        Print(stdout, QStringLiteral("%1: no problems found in %2 questions and %3 hints")
                          .arg(path)
                          .arg(contents.pool.size())
                          .arg(contents.hints.size()));
        return 0;
    }
    Print(stdout, QStringLiteral("%1: %2 problem%3 found")
                      .arg(path)
                      .arg(problems.size())
                      .arg(problems.size() == 1 ? QString() : QStringLiteral("s")));
    return kExitProblems;
}

Command CheckCommand()
{
    Command command;
    command.name = kCommand;
    command.arguments = {};
    command.options = {DatabaseOption(QStringLiteral("the question pool to check"))};
    command.summary = QStringLiteral("report problems in a pool; changes nothing");
    command.description = QString::fromUtf8(R"(Reports problems in the question pool FILE (default: tolvin2.mdb in the working
directory) without changing it:
- question numbers that are not a pool letter (G, A, E, N or T), a topic digit
  of that pool (A, E and N have no topic 0), a capital group letter and two
  digits, such as G9A01
- question numbers used more than once (letter case ignored)
- answers other than 1, 2, 3 or 4
- empty questions or choices (blanks and line breaks only count as empty)
- hints whose number has no question
- a pool without questions
- groups of table Syllabus without questions, and numbers missing from a
  group's run (T8A05 there but not T8A01 to T8A04) that table Withdrawn does
  not list (judged only in a pool that has table Withdrawn)
- questions with a diagram whose bitmap is missing from FILE's folder or is no
  image that can be read: the diagrams listed in FILE's table Figures when it
  has one, else those of the built-in catalogue
- answers in the progress log whose time is not a time (YYYY-MM-DDTHH:MM:SSZ)
  or lies more than a day ahead of the clock: readiness leaves them out)");
    command.exitStatus = QString::fromUtf8(R"(Exit status: 0 no problems; 1 problems found; 2 the file could not be read.)");
    command.run = RunCheck;
    return command;
}

} // namespace corvane::tool
