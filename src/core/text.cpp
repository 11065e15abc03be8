/*
 * Free-standing text helpers with no shared state: NumberOf reads through Trim, and both
 * IsDefinedInWindows1252 and DecodeWindows1252 build on the lookup in FromWindows1252.
 */
#include "core/text.h"

#include <QLocale>

namespace corvane {

namespace {
// Windows-1252 bytes 0x80-0x9F, where it differs from Latin-1.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};
} // namespace

// Tabs and other whitespace stay, so "  a b  " gives "a b", and text of only spaces gives empty
// text once begin meets end.
QString Trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> NumberOf(const QString &text)
{
    bool ok = false;
    // The C locale keeps the decimal point a dot on every desktop, so "3.5" parses and "3,5" gives
    // nothing.
    const double value = QLocale::c().toDouble(Trim(text), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

QString Plural(qsizetype count, const char *word)
{
    // Only a count of exactly 1 drops the s, so 0 gives "0 questions".
    return QStringLiteral("%1 %2%3")
        .arg(count)
        .arg(QString::fromLatin1(word), count == 1 ? QString() : QStringLiteral("s"));
}

char16_t FromWindows1252(unsigned char byte)
{
    if (byte >= 0x80 && byte < 0xA0)
        return kWindows1252High[byte - 0x80];
    return byte;
}

bool IsDefinedInWindows1252(unsigned char byte)
{
    // Inside 0x80-0x9F a byte counts only when its table entry lies above the Latin-1 range.
    return byte < 0x80 || byte >= 0xA0 || FromWindows1252(byte) >= 0x100;
}

QString DecodeWindows1252(const QByteArray &bytes)
{
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes)
        text += QChar(FromWindows1252(static_cast<unsigned char>(byte)));
    return text;
}

int IndexIgnoringCase(const QStringList &names, const QString &name)
{
    // An exact match wins over an earlier case-only one: for names Pool, pool and name pool the
    // result is 1.
    const qsizetype exact = names.indexOf(name);
    if (exact >= 0)
        return int(exact);
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    }
    return -1;
}

} // namespace corvane
