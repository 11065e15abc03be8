#include "study/studyrules.h"

#include "core/text.h"

namespace corvane {

namespace {

// T, G and E have rules of their own and come first; the rest follow alphabetically.
int rankOf(const QString &letter)
{
    if (letter == QLatin1String("T"))
        return 0;
    if (letter == QLatin1String("G"))
        return 1;
    if (letter == QLatin1String("E"))
        return 2;
    return 3;
}

} // namespace

QString ElementName(const QString &letter)
{
    if (letter == QLatin1String("T"))
        return QStringLiteral("Technician");
    if (letter == QLatin1String("G"))
        return QStringLiteral("General");
    if (letter == QLatin1String("E"))
        return QStringLiteral("Amateur Extra");
    return QStringLiteral("Pool ") + letter;
}

QString ElementHeading(const QString &letter)
{
    return QStringLiteral("%1 (%2)").arg(ElementName(letter), letter);
}

bool ElementBefore(const QString &a, const QString &b)
{
    const int rankA = rankOf(a);
    const int rankB = rankOf(b);
    if (rankA != rankB)
        return rankA < rankB;
    return a < b;
}

int PassMark(const QString &letter, int groups)
{
    if ((letter == QLatin1String("T") || letter == QLatin1String("G")) && groups == 35)
        return 26;
    if (letter == QLatin1String("E") && groups == 50)
        return 37;
    // ceil(0.74 x groups) in whole numbers: 0.74 has no exact binary form.
    return (74 * groups + 99) / 100;
}

QString StudyNumber(const QString &number)
{
    return Trim(number);
}

QString GroupOf(const QString &number)
{
    const QString trimmed = Trim(number);
    return trimmed.size() >= 3 ? trimmed.left(3) : QString();
}

} // namespace corvane
