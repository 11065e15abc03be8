/*
 * Recognises, decodes and reads question banks stored as semicolon-separated text. DecodeBankText
 * turns the bytes into text, IsQuestionBankText checks the header line, and ParseQuestionBank
 * reads one question per line into a QuestionBank. The parser stops at the first bad line; it
 * records "line N: why" in problem and empties questions, sections and topics, so nothing partial
 * is kept. Sections and topics are collected in the order they first appear, and sets keep each of
 * them once.
 */
#include "authoring/questionbank.h"

#include "core/text.h"

#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

namespace corvane {

namespace {

// Each line holds the id plus ten texts: five in English, then five in French.
constexpr int kFields = 11;

QString firstLine(const QString &text)
{
    const qsizetype end = text.indexOf(QLatin1Char('\n'));
    return end < 0 ? text : text.left(end);
}

} // namespace

bool IsQuestionBankText(const QString &text)
{
    QString head = firstLine(text);
    // A leading byte-order mark is dropped before the comparison, so a header read without
    // removing it still counts.
    if (head.startsWith(QChar(0xFEFF)))
        head.remove(0, 1);
    return head.trimmed().startsWith(QLatin1String("question_id"), Qt::CaseInsensitive);
}

QString DecodeBankText(const QByteArray &bytes)
{
    QByteArray body = bytes;
    if (body.startsWith("\xEF\xBB\xBF"))
        body.remove(0, 3);
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(body);
    // A single invalid sequence makes the whole body be read as Windows-1252; the two encodings
    // are never mixed.
    if (!utf8.hasError())
        return text;
    return DecodeWindows1252(body);
}

QuestionBank ParseQuestionBank(const QString &text)
{
    // One capital letter and three groups of three digits, as in "B-001-001-001".
    static const QRegularExpression idPattern(QStringLiteral("^([A-Z])-\\d{3}-\\d{3}-\\d{3}$"));
    QuestionBank bank;
    const auto refuse = [&](int line, const QString &why) {
        bank.problem = QStringLiteral("line %1: %2").arg(line).arg(why);
        bank.questions.clear();
        bank.sections.clear();
        bank.topics.clear();
        return bank;
    };
    QStringList lines = text.split(QLatin1Char('\n'));
    QHash<QString, int> seen; // id -> its line
    QSet<QString> sections;
    QSet<QString> topics;
    bool header = true;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNumber = static_cast<int>(i) + 1;
        QString line = lines.at(i);
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The first line, even a blank one, must be the header; any other first line refuses the
        // whole text.
        if (header) {
            header = false;
            if (!IsQuestionBankText(line))
                return refuse(lineNumber, QStringLiteral("no header line (question_id;question_english;...)"));
            continue;
        }
        // Blank lines are skipped but still counted, so line numbers in messages match the file.
        if (line.trimmed().isEmpty())
            continue;
        const QStringList fields = line.split(QLatin1Char(';'));
        // A semicolon inside a text also raises the field count, so such a line is refused.
        if (fields.size() != kFields)
            return refuse(lineNumber, QStringLiteral("%1 fields, %2 expected").arg(fields.size()).arg(kFields));
        const QString id = fields.at(0).trimmed();
        const QRegularExpressionMatch match = idPattern.match(id);
        if (!match.hasMatch())
            return refuse(lineNumber, QStringLiteral("\"%1\" is no question id (L-NNN-NNN-NNN)").arg(id.simplified().left(40)));
        const QChar letter = id.at(0);
        // The first id sets the bank's letter, and every later id must share it.
        if (bank.element.isNull())
            bank.element = letter;
        else if (letter != bank.element)
            return refuse(lineNumber, QStringLiteral("%1 is of bank %2, the lines before of bank %3; one bank a file")
                                          .arg(id, QString(letter), QString(bank.element)));
        if (const auto it = seen.constFind(id); it != seen.constEnd())
            return refuse(lineNumber, QStringLiteral("%1 comes twice (lines %2 and %3)").arg(id).arg(*it).arg(lineNumber));
        seen.insert(id, lineNumber);
        static const char *const kNames[] = {"the English question", "the right English answer",
                                             "the first wrong English answer", "the second wrong English answer",
                                             "the third wrong English answer", "the French question",
                                             "the right French answer", "the first wrong French answer",
                                             "the second wrong French answer", "the third wrong French answer"};
        BankQuestion question;
        question.line = lineNumber;
        question.number = id;
        // Fields 1 to 5 fill english and fields 6 to 10 fill french, indexed by f % 5: f = 6 lands
        // in french[1], the right French answer. Stored texts are not trimmed.
        for (int f = 0; f < 10; ++f) {
            const QString &field = fields.at(f + 1);
            if (field.trimmed().isEmpty())
                return refuse(lineNumber, QStringLiteral("%1: %2 is empty").arg(id, QLatin1String(kNames[f])));
            (f < 5 ? question.english : question.french)[size_t(f % 5)] = field;
        }
        // "B-001-001-001" gives section "B-001" and topic "B-001-001".
        const QString section = id.left(5);
        const QString topic = id.left(9);
        if (!sections.contains(section)) {
            sections.insert(section);
            bank.sections << section;
        }
        if (!topics.contains(topic)) {
            topics.insert(topic);
            bank.topics << topic;
        }
        bank.questions << question;
    }
    // A header with no questions after it still gets a problem, so a caller only has to check
    // problem.
    if (bank.questions.isEmpty() && bank.problem.isEmpty())
        bank.problem = QStringLiteral("no question in it");
    return bank;
}

} // namespace corvane
