#pragma once

#include "study/answerrules.h"

#include <QString>

#include <optional>

namespace corvane {

// "Technician", "General", "Amateur Extra", or "Pool X" for any other pool letter.
QString ElementName(const QString &letter);
// "Technician (T)": how an element is named in a heading.
QString ElementHeading(const QString &letter);

// The order elements are listed in: T, G, E, then the others alphabetically.
bool ElementBefore(const QString &a, const QString &b);

// Right answers needed to pass an exam of one question per group: 26 of 35 for T and G, 37 of
// 50 for E, otherwise ceil(0.74 x groups).
int PassMark(const QString &letter, int groups);

// A question number without the spaces around it, as the trainer shows it.
QString StudyNumber(const QString &number);
// The group of a number ("T1A" of "T1A01"), or empty for a number too short to have one.
QString GroupOf(const QString &number);


} // namespace corvane
