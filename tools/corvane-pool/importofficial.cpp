#include "commands.h"

#include "cli.h"
#include "toolprotocol/toollines.h"
#include "command.h"
#include "importbank.h"

#include "authoring/officialpool.h"
#include "pool/poolschema.h"
#include "pool/elementsources.h"
#include "pool/elementimport.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "pool/samplepool.h"
#include "pool/sqlite.h"
#include "pool/poolwriter.h"
#include "documents/officialdocument.h"
#include "pool/figurecatalogue.h"
#include "core/runtimeerror.h"
#include "core/text.h"
#include "study/studyrules.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QtEndian>

#include <map>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("import-official");

// The trainer's picture window is made for bitmaps of about this size.
constexpr int kMaxFigureWidth = 800;
constexpr int kMaxFigureHeight = 600;

// A document that was read but cannot be imported as it is: one line, exit 1, nothing stored.
struct DocumentProblem
{
    QString message;
};


// "progress DONE TOTAL" lines for a progress dialog: reading the document is the first 80
// steps of 100, storing the rest; each value is printed once.
class Progress
{
public:
    explicit Progress(bool enabled) : m_enabled(enabled) {}
    void at(int done)
    {
        done = qBound(0, done, kTotal);
        if (!m_enabled || done <= m_last)
            return;
        m_last = done;
        Print(stdout, FormatToolLine(ProgressLine{done, kTotal}));
    }
    static constexpr int kTotal = 100;
    static constexpr int kRead = 80;

private:
    bool m_enabled;
    int m_last = -1;
};

// The input: the pool text layout, or a release document with its images.
struct Input
{
    DocumentKind kind = DocumentKind::Text;
    QString text;
    QList<DocumentImage> images;
    OfficialDocument document; // for the pages of PDF lines
};

Input readInput(const QString &path, Progress &progress)
{
    const QFileInfo info(path);
    const auto fail = [&](const QString &reason) {
        return FileError{QStringLiteral("cannot read %1: %2").arg(path, reason)};
    };
    QFile file(path);
    if (info.exists() && !info.isDir() && !file.open(QIODevice::ReadOnly))
        throw fail(file.errorString());
    Input input;
    input.kind = file.isOpen() ? KindOfDocument(file.peek(1024)) : DocumentKind::Text;
    try {
        switch (input.kind) {
        case DocumentKind::Text:
            input.text = ReadPoolText(path);
            break;
        case DocumentKind::OldWord:
            throw fail(QStringLiteral("it is an old Word document (.doc); save it as .docx or PDF"));
        case DocumentKind::Pdf:
            input.document = ReadPdfDocument(path, [&](int done, int total) {
                progress.at(done * Progress::kRead / qMax(1, total));
            });
            break;
        case DocumentKind::Word: {
            const QByteArray bytes = file.readAll();
            if (file.error() != QFileDevice::NoError)
                throw fail(file.errorString());
            input.document = ReadWordDocument(bytes);
            break;
        }
        }
    } catch (const RuntimeError &error) {
        throw fail(error.message());
    }
    if (input.kind != DocumentKind::Text) {
        input.text = input.document.text();
        input.images = input.document.images;
    }
    progress.at(Progress::kRead);
    return input;
}

// readInput, with memory running out named as such.
Input readDocument(const QString &path, Progress &progress)
{
    try {
        return readInput(path, progress);
    } catch (const std::bad_alloc &) {
        throw FileError{QStringLiteral("cannot read %1: %2").arg(path, NeedsMoreMemory())};
    }
}

// Where a line of the input is: "FILE:12", or for a PDF "FILE (page 7)".
QString placeOf(const Input &input, const QString &path, int line)
{
    if (input.kind == DocumentKind::Pdf)
        return QStringLiteral("%1 (page %2)").arg(path).arg(input.document.pageOfLine(line - 1));
    return QStringLiteral("%1:%2").arg(path).arg(line);
}

// The images of a folder that may show a figure: "T-1" matches t-1.* and T1.* in any letter case;
// the hyphenated name is tried first, then by file name.
QFileInfoList candidateImages(const QFileInfoList &files, const QString &figure)
{
    const QString hyphenated = figure.toLower();
    const QString bare = QString(hyphenated).remove(QLatin1Char('-'));
    QFileInfoList found;
    for (const QString &wanted : {hyphenated, bare}) {
        for (const QFileInfo &file : files) {
            if (file.completeBaseName().toLower() == wanted && !found.contains(file))
                found << file;
        }
    }
    return found;
}

// A 24-bit bitmap no larger than the picture window; transparency is shown on white.
QImage figureBitmap(const QImage &source)
{
    QImage image = source;
    if (image.width() > kMaxFigureWidth || image.height() > kMaxFigureHeight)
        image = image.scaled(kMaxFigureWidth, kMaxFigureHeight, Qt::KeepAspectRatio,
                             Qt::SmoothTransformation);
    // Qt writes RGB32 images as 24-bit BMP files.
    if (image.format() == QImage::Format_RGB32)
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque;
}

QByteArray bmpBytes(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

struct FigureFile
{
    QString figure;  // "T-1"
    QString source;  // where the picture came from, for the report
    QString bitmap;  // bare file name in the pool's folder; empty when there is no picture
    QSize size;
    QByteArray bytes;
    bool reused = false; // a file of that name already holds these very bytes
};

// The bitmap name for a figure: its own name, or the next free "T-1~2.bmp"; never a file that
// holds something else. A file with the same bytes is used as it is.
void chooseBitmapName(FigureFile &figure, const QDir &folder, const QSet<QString> &taken)
{
    for (int n = 1;; ++n) {
        const QString name = figure.figure + (n == 1 ? QString() : QStringLiteral("~%1").arg(n))
                             + QStringLiteral(".bmp");
        if (taken.contains(name.toLower()))
            continue;
        const QString path = folder.filePath(name);
        if (!QFileInfo::exists(path)) {
            figure.bitmap = name;
            return;
        }
        QFile existing(path);
        if (existing.open(QIODevice::ReadOnly) && existing.size() == figure.bytes.size()
            && existing.readAll() == figure.bytes) {
            figure.bitmap = name;
            figure.reused = true;
            return;
        }
    }
}

// Each figure the questions name, once: from the folder when it has a picture of it, else the
// document's picture in the same place of the order.
std::map<QString, FigureFile> prepareFigures(const QList<OfficialQuestion> &questions,
                                             const Input &input, const QList<DocumentImage> &images,
                                             const QString &figuresDir,
                                             const QString &dbPath, const QString &path)
{
    const QStringList names = FigureNamesInOrder(questions);
    if (input.kind != DocumentKind::Text && images.size() != names.size())
        throw DocumentProblem{QStringLiteral("%1: the document holds %2 but its questions name %3 (%4); "
                                       "which picture shows which figure cannot be told")
                            .arg(path, Plural(images.size(), "picture"),
                                 Plural(names.size(), "figure"),
                                 names.isEmpty() ? QStringLiteral("none") : names.join(QStringLiteral(", ")))};
    const QFileInfoList files = figuresDir.isEmpty()
                                    ? QFileInfoList()
                                    : QDir(figuresDir).entryInfoList(QDir::Files, QDir::Name);
    const QDir target = QFileInfo(dbPath).absoluteDir();
    std::map<QString, FigureFile> prepared;
    QSet<QString> taken;
    for (qsizetype n = 0; n < names.size(); ++n) {
        FigureFile figure;
        figure.figure = names.at(n);
        QImage image;
        for (const QFileInfo &candidate : candidateImages(files, figure.figure)) {
            image = QImage(candidate.filePath());
            if (!image.isNull()) {
                figure.source = candidate.fileName();
                break;
            }
            Print(stderr, QStringLiteral("corvane-pool: warning: %1 is no image that can be read")
                              .arg(QDir::toNativeSeparators(candidate.filePath())));
        }
        if (image.isNull() && n < images.size()) {
            // One decoded picture at a time: it is gone again once its bitmap is made.
            const DocumentImage &picture = images.at(n);
            try {
                image = picture.decode ? picture.decode() : QImage();
            } catch (const RuntimeError &error) {
                throw FileError{QStringLiteral("cannot read %1: %2").arg(path, error.message())};
            }
            if (image.isNull())
                throw DocumentProblem{QStringLiteral("%1: the picture of figure %2 (%3) cannot be decoded")
                                    .arg(path, figure.figure, picture.name)};
            figure.source = picture.name;
        }
        if (!image.isNull()) {
            const QImage bitmap = figureBitmap(image);
            image = QImage();
            if (bitmap.isNull())
                throw std::bad_alloc();
            figure.size = bitmap.size();
            figure.bytes = bmpBytes(bitmap);
            chooseBitmapName(figure, target, taken);
            taken.insert(figure.bitmap.toLower());
        }
        prepared.emplace(figure.figure, figure);
    }
    if (input.kind == DocumentKind::Text && !figuresDir.isEmpty()) {
        std::map<QString, QStringList> missing;
        for (const OfficialQuestion &question : questions) {
            if (!question.figure.isEmpty() && prepared[question.figure].bitmap.isEmpty())
                missing[question.figure] << question.number;
        }
        for (const auto &[figure, numbers] : missing) {
            Print(stderr, QStringLiteral("corvane-pool: warning: no image for figure %1 in %2 (%3)")
                              .arg(figure, QDir::toNativeSeparators(figuresDir),
                                   numbers.join(QStringLiteral(", "))));
        }
    }
    return prepared;
}

struct Replacement
{
    qsizetype replaced = 0;
    qsizetype added = 0;
    qsizetype changed = 0;
    qsizetype gone = 0;
};

Replacement compareWith(const QHash<QString, QStringList> &stored,
                        const QList<OfficialQuestion> &questions)
{
    Replacement result;
    result.replaced = stored.size();
    QSet<QString> kept;
    for (const OfficialQuestion &question : questions) {
        const auto it = stored.constFind(question.number.toUpper());
        if (it == stored.constEnd()) {
            ++result.added;
            continue;
        }
        kept.insert(it.key());
        const QStringList fields = QStringList{question.question} + question.choices
                                   + QStringList{QString::number(question.answer)};
        if (fields != *it)
            ++result.changed;
    }
    result.gone = stored.size() - kept.size();
    return result;
}

QString replacementText(const Replacement &r)
{
    return QStringLiteral("%1: %2 new, %3 changed, %4 gone")
        .arg(Plural(r.replaced, "question"))
        .arg(r.added)
        .arg(r.changed)
        .arg(r.gone);
}

ImportLine importLine(ImportLine::Kind kind, QChar element, qsizetype questions, qsizetype figures,
                      qsizetype groups, const Replacement &replacement)
{
    ImportLine line;
    line.kind = kind;
    line.element = element;
    line.questions = static_cast<int>(questions);
    line.figures = static_cast<int>(figures);
    line.groups = static_cast<int>(groups);
    line.held = static_cast<int>(replacement.replaced);
    line.added = static_cast<int>(replacement.added);
    line.changed = static_cast<int>(replacement.changed);
    line.gone = static_cast<int>(replacement.gone);
    return line;
}

// What becomes of Corvane's sample: "Corvane's sample questions (elements A, E, G, N, T) would
// be replaced ..." before, "Corvane's sample questions were replaced ..." after.
QString sampleText(const QList<QChar> &elements, QChar element, bool done)
{
    QStringList letters;
    for (QChar letter : elements)
        letters << QString(letter);
    const QString which = done ? QString()
                               : QStringLiteral(" (%1 %2)").arg(letters.size() == 1 ? QStringLiteral("element")
                                                                                  : QStringLiteral("elements"),
                                                                letters.join(QStringLiteral(", ")));
    return QStringLiteral("Corvane's sample questions%1 %2 replaced by the official %3 pool.")
        .arg(which, done ? QStringLiteral("were") : QStringLiteral("would be"), ElementName(QString(element)));
}

QList<SyllabusRow> syllabusRows(const QList<SyllabusEntry> &entries, QChar element)
{
    QList<SyllabusRow> rows;
    for (const SyllabusEntry &entry : entries) {
        // Only the document's own element: a syllabus line of another would outlive --replace.
        if (!entry.code.startsWith(element))
            continue;
        SyllabusRow row{entry.code, entry.title, std::nullopt};
        if (entry.examQuestions >= 0)
            row.examQuestions = entry.examQuestions;
        rows << row;
    }
    return rows;
}

// "groups T7A and T7B of its syllabus have no question; T8A01-T8A04 are missing from the
// numbering and not marked withdrawn"
QString describeMissing(const QList<MissingQuestions> &missing)
{
    QStringList empty;
    QStringList gaps;
    qsizetype count = 0;
    for (const MissingQuestions &lack : missing) {
        if (lack.numbers.isEmpty()) {
            empty << lack.group;
        } else {
            gaps << NumberRuns(lack.numbers);
            count += lack.numbers.size();
        }
    }
    QStringList parts;
    if (!empty.isEmpty())
        parts << QStringLiteral("%1 %2 of its syllabus %3 no question")
                     .arg(empty.size() == 1 ? QStringLiteral("group") : QStringLiteral("groups"),
                          empty.join(QStringLiteral(", ")),
                          empty.size() == 1 ? QStringLiteral("has") : QStringLiteral("have"));
    if (!gaps.isEmpty())
        parts << QStringLiteral("%1 %2 missing from the numbering and not marked withdrawn")
                     .arg(gaps.join(QStringLiteral(", ")), count == 1 ? QStringLiteral("is") : QStringLiteral("are"));
    return parts.join(QStringLiteral("; "));
}

// Removes on failure the pictures this import wrote under their partial names.
class Undo
{
public:
    ~Undo()
    {
        if (m_done)
            return;
        for (const QString &file : m_files)
            QFile::remove(file);
    }
    void addFile(const QString &path) { m_files << path; }
    void done() { m_done = true; }

private:
    QStringList m_files;
    bool m_done = false;
};

// Writes all of bytes to a new file and makes it durable; a FileError that names the reason,
// also when the disk fills after part of it was written.
void writeNewFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    const auto fail = [&] {
        return FileError{QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), file.errorString())};
    };
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered))
        throw fail();
    // A write cut short by a full disk returns what it wrote and leaves no reason; the next one
    // fails with it.
    for (qint64 written = 0; written < bytes.size();) {
        const qint64 n = file.write(bytes.constData() + written, bytes.size() - written);
        if (n <= 0)
            throw fail();
        written += n;
    }
    if (::fsync(file.handle()) != 0)
        throw FileError{QStringLiteral("cannot write %1: %2").arg(QDir::toNativeSeparators(path), QString::fromLocal8Bit(std::strerror(errno)))};
    file.close();
}

// Whether a bitmap holds as many bytes as its header says.
bool isWholeBitmap(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray head = file.read(6);
    return head.size() == 6 && head.startsWith("BM") && qFromLittleEndian<quint32>(head.constData() + 2) == file.size();
}

// The pictures of an import that was stopped, written under partial names ("T-1.bmp.partial-
// 1a2b3c4d") before its commit, to be renamed after it. One whose name the pool lists while no
// file has that name belongs to an import that committed: it is whole, and takes its name. The
// others are removed.
void tidyLeftovers(SqliteDb &db, const QDir &folder)
{
    const QStringList leftovers = folder.entryList({QStringLiteral("*.bmp.partial-*")}, QDir::Files | QDir::Hidden);
    if (leftovers.isEmpty())
        return;
    QSet<QString> listed;
    for (const FigureListing &row : ReadFigures(db))
        listed.insert(row.file);
    for (const QString &name : leftovers) {
        if (!IsPartialName(name))
            continue;
        const QString path = folder.filePath(name);
        const QString intended = name.left(name.lastIndexOf(QLatin1String(".partial-")));
        if (listed.contains(intended) && !QFileInfo::exists(folder.filePath(intended)) && isWholeBitmap(path)
            && QFile::rename(path, folder.filePath(intended)))
            continue;
        QFile::remove(path);
    }
}

// A pool holds the pools of one administration: the US pools go into none that holds another's.
void refuseOtherAdministration(SqliteDb &db, const QString &dbPath)
{
    const QList<ExamRuleRow> rules = ReadExamRules(db);
    const QString held = ExamRules::of(rules).administration();
    if (!rules.isEmpty() && held != ExamRules::us().administration())
        throw FileError{QStringLiteral("%1 holds the question banks of %2; the US pools go into a study folder "
                                       "of their own; nothing was stored")
                            .arg(dbPath, held)};
}

int importOfficial(const CommandLine &line)
{
    const QString figuresDir = line.value(QStringLiteral("--figures"));
    const bool dryRun = line.has(QStringLiteral("--dry-run"));
    const bool replace = line.has(QStringLiteral("--replace"));
    const QString path = line.arguments.at(0);
    const QString dbPath = line.database();
    if (!figuresDir.isEmpty() && !QFileInfo(figuresDir).isDir())
        throw FileError{QStringLiteral("cannot read the figures folder %1: %2")
                            .arg(figuresDir,
                                 QFileInfo::exists(figuresDir)
                                     ? QStringLiteral("it is not a folder")
                                     : QStringLiteral("it does not exist"))};

    if (const std::optional<QString> bank = ReadBankText(path))
        return ImportBank(line, *bank);

    Progress progress(line.has(QStringLiteral("--progress")));
    progress.at(0);
    // Reading the document and making its bitmaps may take this much beyond what the tool
    // holds: a small hostile file asks for gigabytes.
    std::optional<MemoryBudget> budget(std::in_place);
    const Input input = readDocument(path, progress);
    const OfficialPool pool = ParseOfficialPool(input.text);
    const bool isDocument = input.kind != DocumentKind::Text;

    if (!pool.duplicates.isEmpty()) {
        for (const OfficialProblem &duplicate : pool.duplicates) {
            const QString number = duplicate.message.section(QLatin1Char(':'), 0, 0);
            const QString places =
                input.kind == DocumentKind::Pdf
                    ? QStringLiteral("pages %1 and %2")
                          .arg(input.document.pageOfLine(duplicate.firstLine - 1))
                          .arg(input.document.pageOfLine(duplicate.line - 1))
                    : QStringLiteral("lines %1 and %2").arg(duplicate.firstLine).arg(duplicate.line);
            Complain(QStringLiteral("%1: %2 comes twice, on %3; nothing was stored").arg(path, number, places),
                     QStringLiteral("%1 comes twice, on %2").arg(number, places));
        }
        return kExitProblems;
    }
    if (!dryRun) {
        for (const QString &number : pool.removed)
            Print(stdout, QStringLiteral("skipped %1: marked removed or deleted").arg(number));
    }
    for (const OfficialProblem &problem : pool.problems) {
        Print(stderr, QStringLiteral("corvane-pool: %1: %2; nothing of it was stored")
                          .arg(placeOf(input, path, problem.line), OneLine(problem.message)));
    }
    if (pool.questions.isEmpty()) {
        // Most likely the wrong file: no database is created or changed for it.
        Complain(QStringLiteral("%1: no question could be read; nothing was stored").arg(path),
                 QStringLiteral("no question could be read"));
        return kExitProblems;
    }
    const QChar element = pool.questions.first().number.at(0).toUpper();
    for (const OfficialQuestion &question : pool.questions) {
        if (question.number.at(0).toUpper() != element)
            throw DocumentProblem{QStringLiteral("%1: it mixes the elements %2 and %3 (%4 and %5); import one "
                                           "element at a time")
                                .arg(path, QString(element), QString(question.number.at(0).toUpper()),
                                     pool.questions.first().number, question.number)};
    }
    // The text layout keeps its old result: questions and figures, no syllabus table.
    const QList<SyllabusRow> syllabus =
        isDocument ? syllabusRows(pool.syllabus, element) : QList<SyllabusRow>();
    QStringList groupCodes;
    for (const SyllabusRow &row : syllabus) {
        if (row.code.size() == 3)
            groupCodes << row.code;
    }
    const qsizetype groups = groupCodes.size();
    QStringList withdrawn;
    for (const QString &number : pool.removed) {
        if (number.startsWith(element))
            withdrawn << number;
    }
    if (isDocument) {
        // A release document marks what it withdraws: a group without questions, or a run of
        // numbers with a hole, means pages or text got lost (a damaged file or a bad conversion),
        // and storing the rest would pass for the whole pool.
        QStringList held;
        for (const OfficialQuestion &question : pool.questions)
            held << question.number;
        for (const OfficialProblem &problem : pool.problems)
            held << problem.number;
        const QList<MissingQuestions> missing = FindMissingQuestions(groupCodes, held, withdrawn);
        if (!missing.isEmpty())
            throw DocumentProblem{QStringLiteral("%1: questions are missing: %2; pages may have lost "
                                                 "their text")
                                      .arg(path, describeMissing(missing))};
    }
    // Pictures in the errata or on the title pages (a logo) are no figures: only those from the
    // syllabus on count (for a PDF, from the syllabus's page on).
    QList<DocumentImage> images;
    int firstFigureLine = 0;
    if (pool.syllabusLine > 0) {
        firstFigureLine = pool.syllabusLine - 1;
        if (input.kind == DocumentKind::Pdf) {
            const int page = input.document.pageOfLine(firstFigureLine);
            firstFigureLine = page >= 1 ? input.document.pageStarts.at(page - 1) : 0;
        }
    }
    for (const DocumentImage &image : input.images) {
        if (image.line >= firstFigureLine)
            images << image;
    }
    // The pool to write, opened before the figures' file names are chosen: what a stopped import
    // left beside it is put right first.
    std::optional<PoolTarget> target;
    if (!dryRun) {
        target.emplace(dbPath);
        tidyLeftovers(target->store().db(), QFileInfo(dbPath).absoluteDir());
    }
    std::map<QString, FigureFile> figures;
    try {
        figures = prepareFigures(pool.questions, input, images, figuresDir, dbPath, path);
    } catch (const std::bad_alloc &) {
        throw FileError{QStringLiteral("cannot read %1: %2").arg(path, NeedsMoreMemory())};
    }
    budget.reset();

    qsizetype storedFigures = 0;
    for (const auto &[name, figure] : figures)
        storedFigures += figure.bitmap.isEmpty() ? 0 : 1;
    // The figures as the pool will have them: the questions that show one, and the bitmaps
    // those show, each once.
    qsizetype figureQuestions = 0;
    QSet<QString> figureFiles;
    for (const OfficialQuestion &question : pool.questions) {
        const auto it = figures.find(question.figure);
        if (it != figures.end() && !it->second.bitmap.isEmpty()) {
            ++figureQuestions;
            figureFiles.insert(it->second.bitmap);
        }
    }

    if (dryRun) {
        QHash<QString, QStringList> stored;
        QList<QChar> sample;
        if (QFileInfo::exists(dbPath)) {
            try {
                SqliteDb db(dbPath, SqliteDb::Mode::ReadOnly);
                refuseOtherAdministration(db, dbPath);
                sample = SampleElements(db);
                // The sample's questions of the element are not the student's: they give way.
                if (!sample.contains(element))
                    stored = QuestionsOfElement(db, element);
            } catch (const RuntimeError &error) {
                throw FileError{error.message()};
            }
        }
        Print(stdout, QStringLiteral("element %1; %2; %3; %4")
                          .arg(QString(element), Plural(pool.questions.size(), "question"),
                               Plural(storedFigures, "figure"),
                               Plural(groups, "group")));
        const Replacement replacement = compareWith(stored, pool.questions);
        if (!stored.isEmpty())
            Print(stdout, QStringLiteral("replaces ") + replacementText(replacement));
        if (!sample.isEmpty())
            Print(stdout, sampleText(sample, element, false));
        ImportLine previewLine = importLine(ImportLine::Kind::Preview, element, pool.questions.size(),
                                            figureQuestions, groups, replacement);
        previewLine.figureFiles = static_cast<int>(figureFiles.size());
        previewLine.sampleReplaced = !sample.isEmpty();
        previewLine.years = PoolYears(input.text, pool.syllabusLine);
        PrintToolLine(FormatToolLine(previewLine));
        return pool.problems.isEmpty() ? 0 : kExitProblems;
    }

    Undo undo;
    PoolStore &store = target->store();
    Replacement replacement;
    qsizetype figureRows = 0;
    // Partial name -> the figure's bitmap name, for after the commit.
    std::vector<std::pair<QString, QString>> written;
    const QDir folder = QFileInfo(dbPath).absoluteDir();
    SampleRemoval sampleRemoval;
    try {
        SqliteDb &db = store.db();
        refuseOtherAdministration(db, dbPath);
        const QList<QChar> sample = SampleElements(db);
        const QHash<QString, QStringList> stored =
            sample.contains(element) ? QHash<QString, QStringList>() : QuestionsOfElement(db, element);
        if (!stored.isEmpty() && !replace)
            throw FileError{QStringLiteral("%1 already holds %2 of element %3; nothing was stored. Add "
                                           "--replace to replace them with the %4 of %5 (hints stay)")
                                .arg(dbPath, Plural(stored.size(), "question"), QString(element))
                                .arg(pool.questions.size())
                                .arg(path)};
        replacement = compareWith(stored, pool.questions);

        // One transaction: a failing write, or a cancel, leaves the pool as it was.
        Transaction transaction(db);
        // The sample goes first, so that none of it is taken into table Figures below.
        sampleRemoval = RemoveSampleElements(db, sample, element);
        ElementContent content;
        content.element = element;
        for (const OfficialQuestion &question : pool.questions) {
            content.questions << QStringList{question.number, question.question, question.choices.at(0),
                                             question.choices.at(1), question.choices.at(2),
                                             question.choices.at(3), QString::number(question.answer)};
            const auto it = figures.find(question.figure);
            if (it != figures.end() && !it->second.bitmap.isEmpty())
                content.figures << FigureListing{question.number, it->second.bitmap};
        }
        content.syllabus = syllabus;
        content.withdrawn = withdrawn;
        content.source = ElementSource{element, isDocument ? SourceKind::Official : SourceKind::Text,
                                       QFileInfo(path).fileName(), SourceTimestamp(QDateTime::currentDateTimeUtc())};
        ReplaceElement(store, content, [&](qsizetype stored) {
            progress.at(Progress::kRead + static_cast<int>(stored * 15 / pool.questions.size()));
        });
        figureRows = content.figures.size();

        // The bitmaps are written whole before the commit, under partial names, and take their
        // names (which no file has) after it: a stopped import leaves no picture cut short
        // under a figure's name, and the next import puts right what it left.
        for (const auto &[name, figure] : figures) {
            if (figure.bitmap.isEmpty() || figure.reused)
                continue;
            const QString partial = PartialName(folder.filePath(figure.bitmap));
            undo.addFile(partial);
            writeNewFile(partial, figure.bytes);
            written.emplace_back(partial, folder.filePath(figure.bitmap));
        }
        transaction.commit();
    } catch (const RuntimeError &error) {
        throw FileError{error.message()};
    }
    target->complete();
    undo.done();
    for (const auto &[partial, bitmap] : written) {
        QFile file(partial);
        // QFile::rename never replaces a file: one that appeared meanwhile stays, and so does
        // the picture, for the next import to put in place.
        if (!file.rename(bitmap))
            Print(stderr, QStringLiteral("corvane-pool: warning: cannot name %1 %2: %3")
                              .arg(QDir::toNativeSeparators(partial), QFileInfo(bitmap).fileName(), file.errorString()));
    }
    progress.at(Progress::kTotal);

    for (const auto &[name, figure] : figures) {
        if (figure.bitmap.isEmpty())
            continue;
        Print(stdout, QStringLiteral("figure %1: %2 -> %3 (%4x%5)%6")
                          .arg(figure.figure, figure.source, figure.bitmap)
                          .arg(figure.size.width())
                          .arg(figure.size.height())
                          .arg(figure.reused ? QStringLiteral(", the same file was there") : QString()));
    }
    qsizetype namingFigures = 0;
    for (const OfficialQuestion &question : pool.questions)
        namingFigures += question.figure.isEmpty() ? 0 : 1;
    QString summary = QStringLiteral("imported %1 into %2")
                          .arg(Plural(pool.questions.size(), "question"), dbPath);
    if (!pool.removed.isEmpty())
        summary += QStringLiteral("; skipped %1")
                       .arg(Plural(pool.removed.size(), "removed question"));
    if (isDocument || !figuresDir.isEmpty())
        summary += QStringLiteral("; %1 listed in table Figures")
                       .arg(Plural(figureRows, "figure question"));
    else if (namingFigures > 0)
        summary += namingFigures == 1 ? QStringLiteral("; 1 question names a figure (see --figures)")
                                      : QStringLiteral("; %1 questions name a figure (see --figures)")
                                            .arg(namingFigures);
    if (!syllabus.isEmpty())
        summary += QStringLiteral("; %1 in table Syllabus").arg(Plural(syllabus.size(), "row"));
    Print(stdout, summary);
    if (replacement.replaced > 0)
        Print(stdout, QStringLiteral("replaced ") + replacementText(replacement));
    if (!sampleRemoval.elements.isEmpty()) {
        Print(stdout, sampleText(sampleRemoval.elements, element, true));
        QStringList letters;
        for (QChar letter : sampleRemoval.elements)
            letters << QString(letter);
        Print(stdout, QStringLiteral("removed the sample's elements %1: %2 and %3 as it wrote them")
                          .arg(letters.join(QStringLiteral(", ")), Plural(sampleRemoval.questions, "question"),
                               Plural(sampleRemoval.hints, "hint")));
    }
    ImportLine importedLine = importLine(ImportLine::Kind::Imported, element, pool.questions.size(),
                                         figureRows, groups, replacement);
    importedLine.figureFiles = static_cast<int>(figureFiles.size());
    importedLine.sampleReplaced = !sampleRemoval.elements.isEmpty();
    importedLine.years = PoolYears(input.text, pool.syllabusLine);
    PrintToolLine(FormatToolLine(importedLine));
    if (!pool.problems.isEmpty()) {
        Complain(QStringLiteral("%1 could not be read").arg(Plural(pool.problems.size(), "record")));
        return kExitProblems;
    }
    return 0;
}

} // namespace

int RunImportOfficial(const CommandLine &line)
{
    try {
        return importOfficial(line);
    } catch (const DocumentProblem &problem) {
        Complain(problem.message + QStringLiteral("; nothing was stored"), problem.message);
        return kExitProblems;
    }
}

Command ImportOfficialCommand()
{
    Command command;
    command.name = kCommand;
    command.arguments = {QStringLiteral("DOCUMENT")};
    command.options = {
        DatabaseOption(QStringLiteral("the question pool to append to")),
        Option{QStringLiteral("--figures"), QStringLiteral("DIR"), QStringLiteral("a folder with pictures of the figures")},
        Option{QStringLiteral("--replace"), QString(),
               QStringLiteral("in one transaction, delete the questions, Syllabus rows and\n"
                              "Figures rows of the document's element, then append the\n"
                              "document's; other elements and every hint stay")},
        Option{QStringLiteral("--dry-run"), QString(),
               QStringLiteral("read the document and print what it holds and, when the pool\n"
                              "holds the element, what --replace would change:\n"
                              "  element T; 411 questions; 3 figures; 35 groups\n"
                              "  replaces 409 questions: 12 new, 30 changed, 10 gone\n"
                              "writes nothing")},
        Option{QStringLiteral("--progress"), QString(), QStringLiteral("print \"progress DONE 100\" lines on the way")},
    };
    command.summary = QStringLiteral("import a pool's release document (PDF, Word) or its text layout");
    command.description = QString::fromUtf8(R"(Reads a question pool as its maker publishes it: the release DOCUMENT (PDF or
Word .docx) or the pool in its text layout, told apart by their content, not
by their names. Its questions are appended, in the document's order, to table
pool of the --db FILE (default: tolvin2.mdb in the working directory). A FILE
that does not exist is created with both tables.

A text is read as UTF-8, or as Windows-1252 when it is not valid UTF-8. UTF-16
text and binary files (NUL bytes) are refused.

Each question looks like this; headings and other text between them are skipped:
  T1A01 (C) [97.1]
  Which of the following is a purpose of the Amateur Radio Service?
  A. Providing personal radio communications for as many citizens as possible
  B. Providing communications for international non-profit organizations
  C. Advancing skills in the technical and communication phases of the radio art
  D. All of these choices are correct
  ~~
- The letter in parentheses is the answer; it is stored as 1 to 4.
- Text wrapped over several lines is joined with one space (none after a
  hyphen at the end of a line); the choices are stored without their letters
  and trimmed.
- A "~" or "~~" line, a heading, the next ID line, or a blank line after
  choice D ends a question.
- Questions marked removed or deleted are skipped and listed.
- A question that cannot be read is reported with its line (a PDF: its page)
  and nothing of it is stored; the other questions are stored.
- A question number that comes twice is an error: nothing is stored.
- In a release document, everything before the line ending in "Question Pool
  Syllabus" is errata and is skipped.
- A release document whose syllabus lists a group without questions, or whose
  numbering has a hole that is not a question marked withdrawn (T8A05 but no
  T8A01 to T8A04), has lost pages or text: nothing is stored, and the missing
  groups and numbers are named.

Syllabus: the "SUBELEMENT T1 - ... [6 Exam Questions - 6 Groups]" lines and
the group paragraphs ("T1A ...") become rows of table Syllabus (Code, Title,
ExamQuestions), which is created when missing; the numbers marked withdrawn
become rows of table Withdrawn (GNumber).

Figures: the questions name figures ("figure T-1"). A release document holds
their pictures in the order of their names (T-1, T-2, ...; E5-1, E6-1, ...);
pictures before the syllabus (errata, title pages) do not count. When the
number of pictures and of names differ, nothing is stored. With
--figures DIR, a picture in DIR (t-1.png, T1.jpg, ... in any letter case) takes
precedence. Each figure becomes a 24-bit bitmap such as T-1.bmp in FILE's
folder (scaled down to fit 800x600 if larger) and each question that names it a
row in table Figures (GNumber, File). A file that holds something else is never
overwritten: the next free name (T-1~2.bmp, ...) is used; a file with the same
content is used as it is. The bitmaps are written under temporary names
(T-1.bmp.partial-1a2b3c4d) and renamed once the pool is stored; what an import
that was stopped left of them is put in place or removed by the next import.
A FILE that does not exist is written under a temporary name too, and takes
its name when complete. Table Figures is always created; when the pool
already holds questions, it first receives the built-in catalogue's pictures of
those questions, since from then on the table alone decides the figures.

Element: the first letter of the question numbers (T, G, E). A pool that holds
questions of the element is refused unless --replace is given.

A question bank published as delimited text (ISED's Basic and Advanced banks)
is taken as downloaded, the zip, or as the *_delim.txt text inside it (UTF-8,
else Windows-1252): a header line, then per line an id "B-001-001-001", the
question, the right answer and three wrong ones in English, then the same five
in French. The English goes into table pool (the right answer first, answer
1), both languages into table QuestionTexts, sections (B-001) and topics
(B-001-001) into table Syllabus, and ISED's exam rules into table ExamRules,
in one transaction. A line of other than 11 fields, an id of another form, an
id that comes twice, lines of both banks, or an empty text refuses the whole
file with its line. A pool holds the banks of one administration: ISED's go
into no pool of US questions, nor the US pools into one of ISED's.

Corvane's sample: the made-up elements of the first-start study folder give way
without --replace. In the same transaction, every sample element is removed
(its questions, its Figures and Syllabus rows, and its hints as the sample
wrote them; hints the student typed and the progress log stay), and so are
the sample's hints on the imported element's numbers. An element is the
sample when table Sources says so or, in a pool without a row for it, when it
holds exactly the sample's questions. Table Sources records the imported
element: kind "official" for a document, "text" for the text layout.)");
    command.exitStatus = QString::fromUtf8(R"(Exit status: 0 every question imported; 1 some questions could not be read
(the others are stored), none was found, a number came twice, questions are
missing from a document, or the pictures do not match the figures; 2 a usage
error, a refused import, or a file that cannot be read or written (damaged or
encrypted PDF, no Word document, a member that would unpack beyond 64 MB, a
picture beyond 40 million pixels, a document that needs more than 400 MB of
memory to read).)");
    command.run = RunImportOfficial;
    return command;
}

} // namespace corvane::tool
