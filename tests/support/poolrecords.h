#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Records whose every field tells which record it belongs to, so that a reader can see at once
// whether a record it meets is whole: for the tests that write one pool from several processes
// and kill writers in the middle of their work.
namespace corvane::test {

// A field that carries its token over and over, long enough that a record spans several
// database pages, of a length that varies with the token.
inline QString TokenField(const QString &token)
{
    unsigned spread = 0;
    for (const QChar c : token)
        spread = spread * 31 + c.unicode();
    const qsizetype length = 300 + static_cast<qsizetype>(spread % 1200);
    QString text;
    while (text.size() < length)
        text += token + QLatin1Char('|');
    return text.left(length);
}

// The token of a field written by TokenField, or nothing when the field is not one.
inline std::optional<QString> TokenOf(const QString &field)
{
    const QString token = field.section(QLatin1Char('|'), 0, 0);
    if (token.isEmpty() || field != TokenField(token))
        return std::nullopt;
    return token;
}

// A pool record whose seven fields all carry one token.
inline QStringList TokenRecord(const QString &token)
{
    return QStringList(7, TokenField(token));
}

// The three characters after "G9" of an imported question's number: no "G" and no "9", so that
// no marker of the pool text hides in them.
inline QString ImportKey(int serial)
{
    static const char digits[] = "012345678ABCDEFHJKLMNPQRSTUVWXYZ";
    QString key;
    for (int i = 0; i < 3; ++i) {
        key.prepend(QLatin1Char(digits[serial % 32]));
        serial /= 32;
    }
    return key;
}

// One record in the layout that "corvane-pool import-text" cuts.
inline QString ImportText(const QString &key)
{
    QString pad;
    for (int i = 0; i < 40; ++i)
        pad += QStringLiteral(" w%1 %2").arg(key).arg(i);
    return QStringLiteral("G9%1: Which record is %1%2? 1\nA. %1 alpha\nB. %1 bravo\nC. %1 charlie\n"
                          "D. %1 delta\n")
        .arg(key, pad);
}

// The fields that import-text stores for ImportText(key): nothing is trimmed.
inline QStringList ImportedRecord(const QString &key)
{
    QString pad;
    for (int i = 0; i < 40; ++i)
        pad += QStringLiteral(" w%1 %2").arg(key).arg(i);
    return {QStringLiteral("G9") + key,
            QStringLiteral("Which record is %1%2?").arg(key, pad),
            QStringLiteral(" %1 alpha\n").arg(key),
            QStringLiteral(" %1 bravo\n").arg(key),
            QStringLiteral(" %1 charlie\n").arg(key),
            QStringLiteral(" %1 delta\n").arg(key),
            QStringLiteral("1")};
}

// The key of a whole imported record, or nothing.
inline std::optional<QString> ImportedKeyOf(const QStringList &fields)
{
    if (fields.isEmpty() || !fields.at(0).startsWith(QLatin1String("G9")) || fields.at(0).size() != 5)
        return std::nullopt;
    const QString key = fields.at(0).mid(2);
    if (fields != ImportedRecord(key))
        return std::nullopt;
    return key;
}

// Whether a pool record is one of the two kinds above, whole.
inline bool IsWholeRecord(const QStringList &fields)
{
    if (ImportedKeyOf(fields))
        return true;
    if (fields.size() != 7)
        return false;
    const std::optional<QString> token = TokenOf(fields.at(0));
    return token && fields == TokenRecord(*token);
}

} // namespace corvane::test
