/*
 * Writes and reads the one-line records a tool prints on standard output. Each Format writes a
 * keyword and its values, mostly as key=value pairs. Each Parse accepts only a line of its own
 * keyword whose values are well formed. TakeToolLine runs one line through the parsers in turn. It
 * returns progress lines to the caller and stores each other typed line in the ToolReport, where a
 * later line of a kind replaces an earlier one. Remaining non-blank lines are kept as text for
 * people.
 */
#include "toolprotocol/toollines.h"

#include <QHash>
#include <QStringList>

#include <climits>
#include <iterator>

namespace corvane {

namespace {

const QString kProgress = QStringLiteral("progress");
const QString kPreview = QStringLiteral("preview");
const QString kImported = QStringLiteral("imported");
const QString kConverted = QStringLiteral("converted");
const QString kFailed = QStringLiteral("failed");

// Keeps a failure reason on one line, since a line break would end the record and the rest would
// be read as text for people.
QString oneLine(QString text)
{
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text.trimmed();
}

// "keyword k=v k=v ...": the pairs, or nothing when the keyword differs or a word is no pair.
std::optional<QHash<QString, QString>> pairsOf(QStringView line, const QString &keyword)
{
    // The keyword must be followed by a space or end the line, so "importedx" is not read as
    // imported. A bare keyword gives an empty set of pairs.
    if (!line.startsWith(keyword) || (line.size() > keyword.size() && line.at(keyword.size()) != u' '))
        return std::nullopt;
    const QStringView rest = line.mid(keyword.size()).trimmed();
    QHash<QString, QString> pairs;
    for (QStringView word : rest.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype equals = word.indexOf(u'=');
        // A word without '=' (index -1) or starting with it (an empty key) spoils the whole line.
        // Only the first '=' splits, so a value may be empty or hold further '=' signs, and a
        // repeated key keeps its last value.
        if (equals <= 0)
            return std::nullopt;
        pairs.insert(word.left(equals).toString(), word.mid(equals + 1).toString());
    }
    return pairs;
}

std::optional<qint64> number(const QHash<QString, QString> &pairs, const char *key)
{
    bool ok = false;
    const qint64 value = pairs.value(QString::fromLatin1(key)).toLongLong(&ok);
    // A missing key reads as an empty string, which toLongLong rejects. An absent number and a
    // negative one both yield nothing.
    if (!ok || value < 0)
        return std::nullopt;
    return value;
}

} // namespace

QString FormatToolLine(const ProgressLine &line)
{
    return QStringLiteral("%1 %2 %3").arg(kProgress).arg(line.done).arg(line.total);
}

QString FormatToolLine(const ImportLine &line)
{
    // Each arg call fills the lowest remaining placeholder, so the chain's order must match %1 to
    // %9 in the template.
    QString text = QStringLiteral("%1 element=%2 questions=%3 figures=%4 figurefiles=%5 groups=%6 held=%7 "
                                  "new=%8 changed=%9")
                       .arg(line.kind == ImportLine::Kind::Preview ? kPreview : kImported, QString(line.element))
                       .arg(line.questions)
                       .arg(line.figures)
                       .arg(line.figureFiles)
                       .arg(line.groups)
                       .arg(line.held)
                       .arg(line.added)
                       .arg(line.changed);
    text += QStringLiteral(" gone=%1 sample=%2").arg(line.gone).arg(line.sampleReplaced ? 1 : 0);
    // Spaces are removed because a space separates pairs on the line: "2024 - 2028" becomes
    // "2024-2028". An empty value leaves the key out entirely.
    const QString years = line.years.simplified().remove(QLatin1Char(' '));
    if (!years.isEmpty())
        text += QStringLiteral(" years=") + years;
    const QString administration = line.administration.simplified().remove(QLatin1Char(' '));
    if (!administration.isEmpty())
        text += QStringLiteral(" administration=") + administration;
    return text;
}

QString FormatToolLine(const ConvertedLine &line)
{
    return QStringLiteral("%1 questions=%2 hints=%3").arg(kConverted).arg(line.questions).arg(line.hints);
}

QString FormatToolLine(const FailedLine &line)
{
    return kFailed + QLatin1Char(' ') + oneLine(line.reason);
}

std::optional<ProgressLine> ParseProgressLine(QStringView line)
{
    const QList<QStringView> words = line.trimmed().split(u' ', Qt::SkipEmptyParts);
    // Exactly three words are needed: "progress 3 10" parses, while "progress 3" or a fourth word
    // is refused.
    if (words.size() != 3 || words.at(0) != kProgress)
        return std::nullopt;
    bool doneOk = false;
    bool totalOk = false;
    const ProgressLine progress{words.at(1).toLongLong(&doneOk), words.at(2).toLongLong(&totalOk)};
    if (!doneOk || !totalOk || progress.done < 0 || progress.total < 0)
        return std::nullopt;
    return progress;
}

std::optional<ImportLine> ParseImportLine(QStringView line)
{
    line = line.trimmed();
    ImportLine parsed;
    // The imported keyword is tried first. kind becomes Preview only when that fails, and if
    // preview fails too the line is refused anyway.
    std::optional<QHash<QString, QString>> pairs = pairsOf(line, kImported);
    if (!pairs) {
        pairs = pairsOf(line, kPreview);
        parsed.kind = ImportLine::Kind::Preview;
    }
    if (!pairs)
        return std::nullopt;
    const QString element = pairs->value(QStringLiteral("element"));
    // The element must be exactly one character, as in element=T.
    if (element.size() != 1)
        return std::nullopt;
    parsed.element = element.at(0);
    int *fields[] = {&parsed.questions, &parsed.figures, &parsed.figureFiles, &parsed.groups,
                     &parsed.held, &parsed.added, &parsed.changed, &parsed.gone};
    const char *keys[] = {"questions", "figures", "figurefiles", "groups", "held", "new", "changed", "gone"};
    for (size_t i = 0; i < std::size(keys); ++i) {
        const std::optional<qint64> value = number(*pairs, keys[i]);
        // Every count is required and must fit an int; for example, questions=3000000000 refuses
        // the whole line. sample, years and administration are optional.
        if (!value || *value > INT_MAX)
            return std::nullopt;
        *fields[i] = static_cast<int>(*value);
    }
    // Only the exact value 1 marks the sample replaced. Any other value, or none, reads as false.
    parsed.sampleReplaced = pairs->value(QStringLiteral("sample")) == QLatin1String("1");
    parsed.years = pairs->value(QStringLiteral("years"));
    parsed.administration = pairs->value(QStringLiteral("administration"));
    return parsed;
}

std::optional<ConvertedLine> ParseConvertedLine(QStringView line)
{
    const std::optional<QHash<QString, QString>> pairs = pairsOf(line.trimmed(), kConverted);
    if (!pairs)
        return std::nullopt;
    const std::optional<qint64> questions = number(*pairs, "questions");
    const std::optional<qint64> hints = number(*pairs, "hints");
    if (!questions || !hints)
        return std::nullopt;
    return ConvertedLine{*questions, *hints};
}

std::optional<FailedLine> ParseFailedLine(QStringView line)
{
    line = line.trimmed();
    // A space must follow the keyword. After trimming, a bare "failed" has none, and an empty
    // reason is refused below.
    if (!line.startsWith(QString(kFailed + QLatin1Char(' '))))
        return std::nullopt;
    const QString reason = line.mid(kFailed.size() + 1).trimmed().toString();
    if (reason.isEmpty())
        return std::nullopt;
    return FailedLine{reason};
}

std::optional<ProgressLine> TakeToolLine(ToolReport &report, QStringView line)
{
    // Drops a carriage return left by CRLF output, so it stays out of the text kept in details.
    if (line.endsWith(u'\r'))
        line.chop(1);
    // Progress is checked first and handed back without touching the report.
    if (std::optional<ProgressLine> progress = ParseProgressLine(line))
        return progress;
    if (std::optional<ImportLine> import = ParseImportLine(line)) {
        (import->kind == ImportLine::Kind::Preview ? report.preview : report.imported) = *import;
    } else if (std::optional<ConvertedLine> converted = ParseConvertedLine(line)) {
        report.converted = *converted;
    } else if (std::optional<FailedLine> failed = ParseFailedLine(line)) {
        report.failed = *failed;
    } else if (!line.trimmed().isEmpty()) {
        report.details << line.toString();
    }
    return std::nullopt;
}

} // namespace corvane
