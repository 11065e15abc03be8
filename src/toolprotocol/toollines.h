#pragma once

#include <QChar>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace corvane {

// The lines the maker's tool prints for the trainer when it is asked to with --progress, one
// per line on standard output; everything else it prints is for people. Each kind has a Format
// (the tool) and a Parse (the trainer) here, so that both sides read one definition:
//   progress DONE TOTAL
//   preview element=T questions=411 figures=12 figurefiles=3 groups=35 held=409 new=12 changed=30 gone=10 sample=0 years=2026-2030
//   imported element=T questions=411 figures=12 figurefiles=3 groups=35 held=409 new=12 changed=30 gone=10 sample=0 years=2026-2030
//   converted questions=412 hints=38
//   failed REASON
// A reason runs to the end of the line; line breaks in it become spaces. years= is left out when
// the document's title gives none.

struct ProgressLine
{
    qint64 done = 0;
    qint64 total = 0;
};

// What an official import reads (preview, for --dry-run) or stored (imported).
struct ImportLine
{
    enum class Kind { Preview, Imported };
    Kind kind = Kind::Imported;
    QChar element;
    int questions = 0;
    int figures = 0;     // questions with a figure
    int figureFiles = 0; // the bitmaps they show, each once (questions may share one)
    int groups = 0;
    int held = 0; // questions of the element the pool held before; 0 when none
    int added = 0;
    int changed = 0;
    int gone = 0;
    bool sampleReplaced = false; // the bundled sample's elements give way to the import
    QString years;               // "2024-2028", as the document's title gives them; or empty
    QString administration;      // whose exam rules came with it ("ISED"); empty: the US pools
};

// What converting an Access pool stored.
struct ConvertedLine
{
    qint64 questions = 0;
    qint64 hints = 0;
};

// Why the tool stored nothing: the bare reason, as RuntimeError::reason() gives it.
struct FailedLine
{
    QString reason;
};

QString FormatToolLine(const ProgressLine &line);
QString FormatToolLine(const ImportLine &line);
QString FormatToolLine(const ConvertedLine &line);
QString FormatToolLine(const FailedLine &line);

std::optional<ProgressLine> ParseProgressLine(QStringView line);
std::optional<ImportLine> ParseImportLine(QStringView line);
std::optional<ConvertedLine> ParseConvertedLine(QStringView line);
std::optional<FailedLine> ParseFailedLine(QStringView line);

// Everything a run of the tool said, sorted: its typed lines, and the lines for people.
struct ToolReport
{
    std::optional<ImportLine> preview;
    std::optional<ImportLine> imported;
    std::optional<ConvertedLine> converted;
    std::optional<FailedLine> failed;
    QStringList details; // the lines for people, in order
};

// Takes one line of standard output into the report; a progress line is returned instead.
std::optional<ProgressLine> TakeToolLine(ToolReport &report, QStringView line);

} // namespace corvane
