/*
 * Cuts question records out of PoolText by character position. nextRecord finds the next "G9"
 * marker and hands back a preview; acceptRecord then walks from that marker through the "?", the
 * answer and the choice markers A. to D., writing each field as it goes. Positions count from 1,
 * with 0 meaning not found; search, cut and nextRecordNumber convert them to Qt's indexes, which
 * count from 0. Both calls share MarkPos and ReadPos, so acceptRecord relies on nextRecord having
 * left MarkPos on the record's marker. Failures throw CutError and leave the positions where the
 * last step put them.
 */
#include "authoring/pooltextcutter.h"

namespace corvane {

namespace {

const QString kRecordMarker = QStringLiteral("G9");
const QString kQuestionEnd = QStringLiteral("?");
// The record number, such as "G9A01", is five characters long; it sets both the number cut and the
// least text a match needs.
constexpr std::int64_t kNumberLength = 5;
// The question is cut from MarkPos + 7, past the number and what follows it; a marker at 10 starts
// the question at 17.
constexpr std::int64_t kQuestionOffset = 7;
// Up to three characters after the "?" are read for the answer, and leadingNumber takes the number
// out of them.
constexpr std::int64_t kAnswerLength = 3;
constexpr std::int64_t kPreviewLength = 1000;

QString choiceMarker(char letter)
{
    // Gives "A." for 'A'; searches ignore letter case, so "a." matches too.
    return QString(QLatin1Char(letter)) + QLatin1Char('.');
}

// Always throws, so a caller can use it in place of a return after a failed search.
[[noreturn]] void missing(const QString &what, std::int64_t searchedFrom)
{
    throw CutError(QStringLiteral("no %1, searched from position %2").arg(what).arg(searchedFrom));
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

std::int64_t PoolTextCutter::search(std::int64_t start, const QString &marker) const
{
    if (start < 1)
        throw CutError(QStringLiteral("cannot search from position %1").arg(start));
    // Compared before converting so that a huge start cannot wrap around.
    if (start > static_cast<std::int64_t>(PoolText.size()))
        return 0;
    // Start 1 searches from index 0; a match at index 4 is returned as position 5.
    const qsizetype found = PoolText.indexOf(marker, static_cast<qsizetype>(start - 1),
                                             Qt::CaseInsensitive);
    return found < 0 ? 0 : static_cast<std::int64_t>(found) + 1;
}

std::int64_t PoolTextCutter::nextRecordNumber(std::int64_t start) const
{
    // A scan by hand rather than a regular expression: matching from an offset costs a pass over
    // the whole text each time, which made an import quadratic in its length.
    if (start < 1 || start > static_cast<std::int64_t>(PoolText.size()))
        return 0;
    const qsizetype length = PoolText.size();
    for (qsizetype at = static_cast<qsizetype>(start - 1);
         (at = PoolText.indexOf(kRecordMarker, at, Qt::CaseInsensitive)) >= 0; ++at) {
        // Fewer than five characters from this "G9" to the end means no later match can fit
        // either, so the scan stops.
        if (at + kNumberLength > length)
            return 0;
        const QChar group = PoolText.at(at + 2).toUpper();
        // A "G9" without a letter and two digits after it, as in prose, is passed over, and the
        // search resumes one character later.
        if (group >= QLatin1Char('A') && group <= QLatin1Char('Z') && isDigit(PoolText.at(at + 3))
            && isDigit(PoolText.at(at + 4)))
            return static_cast<std::int64_t>(at) + 1;
    }
    return 0;
}

QString PoolTextCutter::cut(std::int64_t start, std::int64_t count) const
{
    if (start < 1)
        throw CutError(QStringLiteral("cannot cut from position %1").arg(start));
    if (count < 0)
        throw CutError(
            QStringLiteral("cannot cut %1 characters from position %2").arg(count).arg(start));
    const auto length = static_cast<std::int64_t>(PoolText.size());
    if (start > length)
        return QString();
    // With a length of 10 and a start of 8, available is 3, so cut(8, 1000) gives characters 8 to
    // 10.
    const std::int64_t available = length - start + 1;
    return PoolText.mid(static_cast<qsizetype>(start - 1),
                        static_cast<qsizetype>(count < available ? count : available));
}

QString PoolTextCutter::leadingNumber(const QString &text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Only spaces and tabs are skipped; any other leading character ends the number at once, which
    // then gives "0".
    while (i < n && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    bool negative = false;
    if (i < n && (text.at(i) == QLatin1Char('+') || text.at(i) == QLatin1Char('-'))) {
        negative = text.at(i) == QLatin1Char('-');
        ++i;
    }
    // Kept as digit text rather than a double: exact for any length, and no locale involved.
    QString whole;
    while (i < n && isDigit(text.at(i)))
        whole += text.at(i++);
    QString fraction;
    if (i < n && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < n && isDigit(text.at(i)))
            fraction += text.at(i++);
    }
    // Leading zeros of the whole part and trailing zeros of the fraction are dropped: "007.50"
    // gives "7.5".
    qsizetype firstNonZero = 0;
    while (firstNonZero < whole.size() && whole.at(firstNonZero) == QLatin1Char('0'))
        ++firstNonZero;
    whole = whole.mid(firstNonZero);
    while (!fraction.isEmpty() && fraction.back() == QLatin1Char('0'))
        fraction.chop(1);
    // Nothing but zeros, even signed, becomes a bare "0": "-0.0" gives "0".
    if (whole.isEmpty() && fraction.isEmpty())
        return QStringLiteral("0");
    QString result;
    if (negative)
        result += QLatin1Char('-');
    // A number with no whole digits gets a 0 in front: ".5" gives "0.5".
    result += whole.isEmpty() ? QStringLiteral("0") : whole;
    if (!fraction.isEmpty())
        result += QLatin1Char('.') + fraction;
    return result;
}

void PoolTextCutter::nextRecord(const std::function<void(std::int64_t)> &showReadPos,
                                const std::function<void(const QString &)> &setPreview)
{
    if (showReadPos)
        showReadPos(ReadPos);
    // The search starts one past ReadPos, so a marker that ReadPos already sits on is skipped; a
    // first call starts from ReadPos 0 and so searches from position 1.
    MarkPos = search(ReadPos + 1, kRecordMarker);
    if (MarkPos == 0)
        throw CutError(QStringLiteral("no record marker G9 after position %1").arg(ReadPos));
    const QString preview = cut(MarkPos, kPreviewLength);
    if (setPreview)
        setPreview(preview);
    // ReadPos moves only once a marker has been found; the throw above leaves it unchanged.
    ReadPos = MarkPos;
}

void PoolTextCutter::acceptRecord(const QString &preview,
                                  const std::function<void(CutField, const QString &)> &write,
                                  const std::function<void(std::int64_t)> &showReadPos,
                                  bool endOfTextEndsRecord)
{
    const auto put = [&](CutField field, const QString &text) {
        if (write)
            write(field, text);
    };
    const auto show = [&] {
        if (showReadPos)
            showReadPos(ReadPos);
    };

    // The markers are found as the cut below finds them; each must come before the next record.
    if (const std::int64_t next = nextRecordNumber(MarkPos + kNumberLength)) {
        std::int64_t at = MarkPos + kQuestionOffset;
        // Each length skips past its marker: one character for "?", two for "A." and the other
        // choice markers.
        const std::pair<QString, std::int64_t> markers[] = {
            {kQuestionEnd, 1},       {choiceMarker('A'), 2}, {choiceMarker('B'), 2},
            {choiceMarker('C'), 2}, {choiceMarker('D'), 2}};
        for (const auto &[marker, length] : markers) {
            const std::int64_t found = search(at, marker);
            // A marker found beyond the next record's number belongs to that record, so this
            // record is refused before anything is written.
            if (found == 0 || found > next) {
                const QString what = marker == kQuestionEnd ? QStringLiteral("\"?\" ending the question")
                                                            : QStringLiteral("choice marker ") + marker;
                throw RecordOverrunError(QStringLiteral("no %1 before the next record %2 at position %3")
                                             .arg(what, cut(next, kNumberLength))
                                             .arg(next));
            }
            at = found + length;
        }
    }

    // The number comes from the preview that nextRecord gave, not from PoolText.
    put(CutField::Number, preview.left(kNumberLength));
    ReadPos = MarkPos + kQuestionOffset;
    show();

    // The question runs up to and including the "?": with ReadPos at 17 and the "?" at 60, 44
    // characters are cut.
    MarkPos = search(ReadPos, kQuestionEnd);
    if (MarkPos == 0)
        missing(QStringLiteral("\"?\" ending the question"), ReadPos);
    put(CutField::Question, cut(ReadPos, MarkPos - ReadPos + 1));
    ReadPos = MarkPos + 1;
    // ReadPos is not moved past the answer, so the search for choice A starts right after the "?".
    put(CutField::Answer, leadingNumber(cut(ReadPos, kAnswerLength)));
    show();

    // A missing opening marker stops here: carrying on from position 2 would cut text of
    // earlier records and rescan the pool from its start.
    const struct
    {
        char opens;
        char closes;
        CutField field;
    } choices[] = {{'A', 'B', CutField::A}, {'B', 'C', CutField::B}, {'C', 'D', CutField::C}};
    // Each choice runs from after its own marker to the character just before the next one: "A."
    // at 100 and "B." at 130 give 28 characters cut from 102.
    for (const auto &choice : choices) {
        const QString opens = choiceMarker(choice.opens);
        MarkPos = search(ReadPos, opens);
        if (MarkPos == 0)
            missing(QStringLiteral("choice marker ") + opens, ReadPos);
        ReadPos = MarkPos + 2;
        // A missing closing marker makes search return 0, so MarkPos becomes -1, which the check
        // below catches.
        MarkPos = search(ReadPos, choiceMarker(choice.closes)) - 1;
        if (MarkPos < 0)
            missing(QStringLiteral("choice marker ") + choiceMarker(choice.closes), ReadPos);
        put(choice.field, cut(ReadPos, MarkPos - ReadPos + 1));
        ReadPos = MarkPos + 1;
        show();
    }

    MarkPos = search(ReadPos, choiceMarker('D'));
    if (MarkPos == 0)
        missing(QStringLiteral("choice marker D."), ReadPos);
    ReadPos = MarkPos + 2;
    // Choice D ends before the next "G9", whether or not a record number follows it.
    const std::int64_t following = search(ReadPos, kRecordMarker);
    if (following == 0 && endOfTextEndsRecord) {
        // With no "G9" left, the cut runs to the last character of the text.
        MarkPos = static_cast<std::int64_t>(PoolText.size());
    } else {
        MarkPos = following - 1;
        if (MarkPos < 0)
            missing(QStringLiteral("record marker G9 after choice D"), ReadPos);
    }
    put(CutField::D, cut(ReadPos, MarkPos - ReadPos + 1));

    // This lets the next nextRecord, which searches from ReadPos + 1, find the following marker: a
    // "G9" at 500 leaves MarkPos at 499 and ReadPos at 497, so the search starts at 498.
    ReadPos = MarkPos - 2;
    show();
}

} // namespace corvane
