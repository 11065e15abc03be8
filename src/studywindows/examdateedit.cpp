/*
 * Wraps a date spin box so that its minimum day stands for "No exam date", which callers see as an
 * invalid QDate. Arrow steps, the wheel, Enter, focus loss and commit() all end in handOn. handOn
 * emits examDateChanged only when the date differs from m_handedOn. setExamDate updates m_handedOn
 * under a signal blocker, so a date set from code is never emitted back.
 */
#include "studywindows/examdateedit.h"

#include <QDateTime>

namespace corvane {

namespace {
// The field's minimum stands for "No exam date"; no exam is that early.
const QDate kNoDate(2000, 1, 1);
} // namespace

ExamDateEdit::ExamDateEdit(QWidget *parent)
    : QDateEdit(parent)
{
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setMinimumDate(kNoDate);
    setMaximumDate(QDate(9999, 12, 31));
    setSpecialValueText(QStringLiteral("No exam date"));
    setDate(kNoDate);
    // Typed digits do not become the date until editing finishes, so editingFinished is the point
    // where a typed date is handed on.
    setKeyboardTracking(false);
    connect(this, &QAbstractSpinBox::editingFinished, this, &ExamDateEdit::handOn);
}

QDate ExamDateEdit::today() const
{
    return QDateTime::fromSecsSinceEpoch(m_clock.now()).date();
}

QDate ExamDateEdit::examDate() const
{
    return date() == kNoDate ? QDate() : date();
}

void ExamDateEdit::setExamDate(const QDate &date)
{
    const QDate shown = date.isValid() && date > kNoDate ? date : kNoDate;
    // Recorded first, so that a later handOn sees the shown date as already handed on and stays
    // silent.
    m_handedOn = shown == kNoDate ? QDate() : shown;
    const QSignalBlocker blocker(this);
    setDate(shown);
}

QAbstractSpinBox::StepEnabled ExamDateEdit::stepEnabled() const
{
    // At "No exam date" only up is offered, since the minimum has nothing below it.
    if (!examDate().isValid())
        return StepUpEnabled;
    return StepUpEnabled | StepDownEnabled;
}

void ExamDateEdit::stepBy(int steps)
{
    const QDate shown = examDate();
    if (!shown.isValid()) {
        if (steps > 0) {
            setDate(today());
            // The arrows go on by days from here.
            setCurrentSection(DaySection);
        }
    } else if (currentSection() == DaySection || currentSection() == NoSection) {
        // With the date at today and steps -1, stepped is yesterday, which is below today, so the
        // field falls back to kNoDate.
        const QDate stepped = shown.addDays(steps);
        // Below today is no exam date at all, not a past one.
        setDate(stepped < today() ? kNoDate : stepped);
    } else {
        // Month and year steps go through Qt's own stepping; a result that lands before today is
        // then replaced by "No exam date".
        QDateEdit::stepBy(steps);
        if (examDate().isValid() && examDate() < today())
            setDate(kNoDate);
    }
    handOn();
}

void ExamDateEdit::commit()
{
    // Parses pending text into the date first, so handOn compares the typed value rather than the
    // last committed one.
    interpretText();
    handOn();
}

void ExamDateEdit::handOn()
{
    const QDate shown = examDate();
    if (shown == m_handedOn)
        return;
    m_handedOn = shown;
    Q_EMIT examDateChanged(shown);
}

} // namespace corvane
