#pragma once

#include "core/runtimeerror.h"

#include <QString>

#include <cstdint>
#include <functional>

namespace corvane {

// The field of a question record that a cut fills.
enum class CutField { Number, Question, Answer, A, B, C, D };

// A cut that cannot be made: no marker found, or a negative count. The text says what was
// missing and at which character position.
class CutError : public RuntimeError
{
public:
    using RuntimeError::RuntimeError;
};

// A record whose markers would be taken from the next record (one of them is missing before
// it): cutting it would store the next record inside this one's fields.
class RecordOverrunError : public CutError
{
public:
    using CutError::CutError;
};

// Cuts question records out of a pool text: "Next G9" finds and previews the next record,
// "Accept" cuts its fields. Positions count characters from 1; 0 means "not found".
// The state is public because the window shows it and the maker's tool drives it.
class PoolTextCutter
{
public:
    QString PoolText;
    std::int64_t MarkPos = 0;
    std::int64_t ReadPos = 0;

    // Next G9. Shows ReadPos (before the search) through showReadPos, finds the next record
    // marker from ReadPos + 1 and gives the preview (up to 1000 characters from the marker).
    // When no marker is left, MarkPos becomes 0 and a CutError is raised; the preview and
    // ReadPos stay as they were.
    void nextRecord(const std::function<void(std::int64_t readPos)> &showReadPos,
                    const std::function<void(const QString &preview)> &setPreview);

    // Accept, from its third step on: cuts the record whose preview is given, writing each field
    // through write and showing ReadPos through showReadPos, in the order of the steps.
    // endOfTextEndsRecord: the end of the text ends choice D as if a marker followed (the tool);
    // false keeps the window's rule that only a following "G9" ends it.
    // On a failure a CutError is raised; what was written and the positions stay as they are.
    // A record that would run into the next record's number ("G9A02") before its "?" or one of
    // its choice markers is refused before anything is written: RecordOverrunError.
    void acceptRecord(const QString &preview,
                      const std::function<void(CutField field, const QString &text)> &write,
                      const std::function<void(std::int64_t readPos)> &showReadPos,
                      bool endOfTextEndsRecord = false);

    // The position of the next record's number ("G9" with a group letter and two digits, letter
    // case ignored) at or after start; 0 when there is none.
    std::int64_t nextRecordNumber(std::int64_t start) const;
    // The position of the first occurrence of a marker at or after start, letter case ignored;
    // 0 when there is none or start lies beyond the end. A start below 1 is an error.
    std::int64_t search(std::int64_t start, const QString &marker) const;
    // Up to count characters from start; empty beyond the end. start < 1 or count < 0 is an error.
    QString cut(std::int64_t start, std::int64_t count) const;
    // The leading number of a text, as decimal text: blanks skipped, reading stops at the first
    // character that cannot belong to a number, "0" when there is none.
    static QString leadingNumber(const QString &text);
};

} // namespace corvane
