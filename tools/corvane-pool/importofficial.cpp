#include "commands.h"

#include "cli.h"
#include "command.h"

#include "authoring/officialpool.h"
#include "data/poolstore.h"
#include "data/sqlite.h"
#include "core/runtimeerror.h"
#include "core/text.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>

#include <map>
#include <memory>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("import-official");

// The trainer's picture window is made for bitmaps of about this size.
constexpr int kMaxFigureWidth = 800;
constexpr int kMaxFigureHeight = 600;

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
    QImage opaque(image.size(), QImage::Format_RGB32);
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    painter.end();
    return opaque;
}

struct FigureFile
{
    QString bitmap; // bare file name in the database's folder; empty when no image was found
    QString source;
};

// Converts each named figure once; questions whose figure has no image are warned about.
std::map<QString, FigureFile> convertFigures(const QList<OfficialQuestion> &questions,
                                             const QString &figuresDir, const QString &dbPath)
{
    const QFileInfoList files = QDir(figuresDir).entryInfoList(QDir::Files, QDir::Name);
    const QDir target = QFileInfo(dbPath).absoluteDir();
    std::map<QString, FigureFile> converted;
    std::map<QString, QStringList> missing;
    for (const OfficialQuestion &question : questions) {
        if (question.figure.isEmpty())
            continue;
        auto it = converted.find(question.figure);
        if (it == converted.end()) {
            FigureFile figure;
            for (const QFileInfo &candidate : candidateImages(files, question.figure)) {
                const QImage image(candidate.filePath());
                if (image.isNull()) {
                    Print(stderr,
                          QStringLiteral("corvane-pool: warning: %1 is no image that can be read")
                              .arg(QDir::toNativeSeparators(candidate.filePath())));
                    continue;
                }
                figure.bitmap = question.figure + QStringLiteral(".bmp");
                figure.source = candidate.fileName();
                const QString output = target.filePath(figure.bitmap);
                const QImage bitmap = figureBitmap(image);
                if (!bitmap.save(output, "BMP"))
                    throw FileError{
                        QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(output))};
                Print(stdout, QStringLiteral("figure %1: %2 -> %3 (%4x%5)")
                                  .arg(question.figure, figure.source, figure.bitmap)
                                  .arg(bitmap.width())
                                  .arg(bitmap.height()));
                break;
            }
            it = converted.emplace(question.figure, figure).first;
        }
        if (it->second.bitmap.isEmpty())
            missing[question.figure] << question.number;
    }
    for (const auto &[figure, numbers] : missing) {
        Print(stderr, QStringLiteral("corvane-pool: warning: no image for figure %1 in %2 (%3)")
                          .arg(figure, QDir::toNativeSeparators(figuresDir),
                               numbers.join(QStringLiteral(", "))));
    }
    return converted;
}

int RunImportOfficial(const CommandLine &line)
{
    const QString figuresDir = line.value(QStringLiteral("--figures"));
    const QString textPath = line.arguments.at(0);
    const QString dbPath = line.database();
    if (!figuresDir.isEmpty() && !QFileInfo(figuresDir).isDir())
        throw FileError{QStringLiteral("cannot read the figures folder %1: %2")
                            .arg(figuresDir,
                                 QFileInfo::exists(figuresDir)
                                     ? QStringLiteral("it is not a folder")
                                     : QStringLiteral("it does not exist"))};

    const OfficialPool pool = ParseOfficialPool(ReadPoolText(textPath));
    for (const QString &number : pool.removed)
        Print(stdout, QStringLiteral("skipped %1: marked removed or deleted").arg(number));
    for (const OfficialProblem &problem : pool.problems) {
        Print(stderr, QStringLiteral("corvane-pool: %1:%2: %3; nothing of it was stored")
                          .arg(textPath)
                          .arg(problem.line)
                          .arg(OneLine(problem.message)));
    }
    if (pool.questions.isEmpty()) {
        // Most likely the wrong file: no database is created or changed for it.
        Print(stderr, QStringLiteral("corvane-pool: %1: no question could be read; nothing was stored")
                          .arg(textPath));
        return kExitProblems;
    }

    const std::shared_ptr<PoolStore> store = OpenPoolForAppending(dbPath);
    std::map<QString, FigureFile> figures;
    if (!figuresDir.isEmpty())
        figures = convertFigures(pool.questions, figuresDir, dbPath);

    qsizetype figureRows = 0;
    try {
        // One transaction: a failing write leaves the pool as it was, and it is much faster.
        Transaction transaction(store->db());
        PoolStore::Appender appender(*store, PoolTable());
        for (const OfficialQuestion &question : pool.questions) {
            appender.append({question.number, question.question, question.choices.at(0),
                             question.choices.at(1), question.choices.at(2), question.choices.at(3),
                             QString::number(question.answer)});
        }
        if (!figuresDir.isEmpty()) {
            CreateFiguresTable(store->db());
            PoolStore::Appender figureAppender(*store, FiguresTable());
            for (const OfficialQuestion &question : pool.questions) {
                const auto it = figures.find(question.figure);
                if (it != figures.end() && !it->second.bitmap.isEmpty()) {
                    figureAppender.append({question.number, it->second.bitmap});
                    ++figureRows;
                }
            }
        }
        transaction.commit();
    } catch (const RuntimeError &error) {
        throw FileError{error.message()};
    }

    qsizetype namingFigures = 0;
    for (const OfficialQuestion &question : pool.questions)
        namingFigures += question.figure.isEmpty() ? 0 : 1;
    QString summary = QStringLiteral("imported %1 into %2")
                          .arg(Plural(pool.questions.size(), "question"), dbPath);
    if (!pool.removed.isEmpty())
        summary += QStringLiteral("; skipped %1")
                       .arg(Plural(pool.removed.size(), "removed question"));
    if (!figuresDir.isEmpty())
        summary += QStringLiteral("; %1 listed in table Figures")
                       .arg(Plural(figureRows, "figure question"));
    else if (namingFigures > 0)
        summary += namingFigures == 1 ? QStringLiteral("; 1 question names a figure (see --figures)")
                                      : QStringLiteral("; %1 questions name a figure (see --figures)")
                                            .arg(namingFigures);
    Print(stdout, summary);
    if (!pool.problems.isEmpty()) {
        Print(stderr, QStringLiteral("corvane-pool: %1 could not be read")
                          .arg(Plural(pool.problems.size(), "record")));
        return kExitProblems;
    }
    return 0;
}

} // namespace


Command ImportOfficialCommand()
{
    Command command;
    command.name = kCommand;
    command.arguments = {QStringLiteral("TEXTFILE")};
    command.options = {DatabaseOption(QStringLiteral("the question pool to append to")),
                       Option{QStringLiteral("--figures"), QStringLiteral("DIR"), QStringLiteral("the folder with the figure images")}};
    command.summary = QStringLiteral("append a pool in its published text layout");
    command.description = QString::fromUtf8(R"(Reads a question pool in its published text layout and appends its questions,
in the file's order, to table pool of FILE (default: tolvin2.mdb in the working
directory). A FILE that does not exist is created with both tables. The text is
read as UTF-8, or as Windows-1252 when it is not valid UTF-8. UTF-16 text and
binary files (NUL bytes) are refused.

Each question looks like this; headings and other text between them are skipped:
  T1A01 (C) [97.1]
  Which of the following is a purpose of the Amateur Radio Service?
  A. Providing personal radio communications for as many citizens as possible
  B. Providing communications for international non-profit organizations
  C. Advancing skills in the technical and communication phases of the radio art
  D. All of these choices are correct
  ~~
- The letter in parentheses is the answer; it is stored as 1 to 4.
- Text wrapped over several lines is joined with one space; the choices are
  stored without their letters and trimmed.
- A "~" or "~~" line, a heading, the next ID line, or a blank line after
  choice D ends a question.
- Questions marked removed or deleted are skipped and listed.
- A question that cannot be read is reported with its line number and nothing
  of it is stored; the other questions are stored.

With --figures DIR, each question that names a figure ("figure T-1") gets the
image of that figure from DIR (t-1.png, T1.jpg, ... in any letter case),
converted once to a 24-bit bitmap such as T-1.bmp in FILE's folder (scaled
down to fit 800x600 if larger), and a row in table Figures (GNumber, File),
which is created when missing. Figures without an image are warned about.)");
    command.exitStatus = QString::fromUtf8(R"(Exit status: 0 every question imported; 1 some questions could not be read
(the others are stored) or none was found; 2 a usage error or a file that
cannot be read or written.)");
    command.run = RunImportOfficial;
    return command;
}

} // namespace corvane::tool
