#pragma once

#include "core/clock.h"

#include <QDateEdit>

namespace corvane {

// The exam date of an element: a day, or "No exam date". Up from "No exam date" goes to today,
// down from today back to it. A change is handed on when it is made: at once by the arrow keys
// and the wheel, when the typing is finished (Enter, or the focus leaves) for a typed date.
class ExamDateEdit : public QDateEdit
{
    Q_OBJECT
public:
    explicit ExamDateEdit(QWidget *parent = nullptr);

    // Invalid for "No exam date".
    QDate examDate() const;
    // Shows a date (invalid: none) without handing it on.
    void setExamDate(const QDate &date);
    // The day the arrows start from and no date may be before: today by the study engine's clock.
    void setClock(const Clock &clock) { m_clock = clock; }
    QDate today() const;

    void stepBy(int steps) override;
    // Hands on what is typed so far, as Enter does.
    void commit();

Q_SIGNALS:
    // A date other than the one last shown or handed on; invalid for "No exam date".
    void examDateChanged(const QDate &date);

protected:
    StepEnabled stepEnabled() const override;

private:
    void handOn();

    QDate m_handedOn;
    Clock m_clock;
};

} // namespace corvane
