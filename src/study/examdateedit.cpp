/*
 * A date field whose minimum date means no exam date, and which reports each real change of the
 * exam date once. Stepping keeps the field away from past dates: stepping below today clears it,
 * and stepping up from no date starts at today. handOn compares the shown date with m_handedOn, so
 * a date set by setExamDate is not reported back.
 */
#include "study/examdateedit.h"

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
    // Typed digits change the date only when editing finishes, which then hands it on.
    setKeyboardTracking(false);
    connect(this, &QAbstractSpinBox::editingFinished, this, &ExamDateEdit::handOn);
}

QDate ExamDateEdit::today() const
{
    return m_today.isValid() ? m_today : QDate::currentDate();
}

std::optional<QDate> ExamDateEdit::examDate() const
{
    if (date() == kNoDate)
        return std::nullopt;
    return date();
}

void ExamDateEdit::setExamDate(std::optional<QDate> date)
{
    // Recorded first so the next handOn sees no change, and the blocker keeps dateChanged from
    // firing.
    m_handedOn = date;
    const QSignalBlocker blocker(this);
    setDate(date && *date > kNoDate ? *date : kNoDate);
}

QAbstractSpinBox::StepEnabled ExamDateEdit::stepEnabled() const
{
    // With no date only stepping up is possible; there is nothing below the minimum.
    if (!examDate())
        return StepUpEnabled;
    return StepUpEnabled | StepDownEnabled;
}

void ExamDateEdit::stepBy(int steps)
{
    const std::optional<QDate> shown = examDate();
    if (!shown) {
        if (steps > 0)
            setDate(today());
    } else if (currentSection() == DaySection || currentSection() == NoSection) {
        const QDate stepped = shown->addDays(steps);
        // Below today is no exam date at all, not a past one.
        setDate(stepped < today() ? kNoDate : stepped);
    } else {
        // Month and year sections step as QDateEdit does; a result before today clears the date
        // the same way.
        QDateEdit::stepBy(steps);
        if (examDate() && *examDate() < today())
            setDate(kNoDate);
    }
    handOn();
}

void ExamDateEdit::handOn()
{
    const std::optional<QDate> shown = examDate();
    // A click or step that leaves the same exam date, or the same absence of one, emits nothing.
    if (shown == m_handedOn)
        return;
    m_handedOn = shown;
    Q_EMIT examDateChanged(shown);
}

} // namespace corvane
