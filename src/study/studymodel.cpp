#include "study/studymodel.h"

#include "data/questionnumber.h"
#include "data/sqlite.h"
#include "study/readiness.h"
#include "study/studyrules.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>

#include <sqlite3.h>

namespace corvane {

namespace {

constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();

struct Syllabus
{
    std::map<QString, QString> titles; // code -> title, subelements and groups
    std::set<QString> groups;          // three-character codes
};

Syllabus readSyllabus(SqliteDb &db)
{
    Syllabus syllabus;
    Statement columns(db, QStringLiteral("SELECT count(*) FROM pragma_table_info('Syllabus') "
                                         "WHERE lower(name) IN ('code', 'title')"));
    if (!columns.step() || columns.integer(0) != 2)
        return syllabus;
    Statement rows(db, QStringLiteral("SELECT Code, Title FROM Syllabus"));
    while (rows.step()) {
        const QString code = StudyNumber(rows.text(0));
        if (code.isEmpty())
            continue;
        syllabus.titles[code] = rows.text(1);
        if (code.size() == 3)
            syllabus.groups.insert(code);
    }
    return syllabus;
}

// The local calendar day of a moment, remembering the bounds of the last day asked for: the
// answers of a log come day after day.
class LocalDays
{
public:
    QDate dayOf(qint64 seconds)
    {
        if (seconds == kNoTime)
            return QDate();
        if (m_day.isValid() && seconds >= m_start && seconds < m_end)
            return m_day;
        m_day = QDateTime::fromSecsSinceEpoch(seconds).date();
        m_start = QDateTime(m_day, QTime(0, 0)).toSecsSinceEpoch();
        m_end = QDateTime(m_day.addDays(1), QTime(0, 0)).toSecsSinceEpoch();
        return m_day;
    }

private:
    QDate m_day;
    qint64 m_start = 0;
    qint64 m_end = 0;
};

qint64 secondsOf(const QString &timestamp)
{
    const QByteArray bytes = timestamp.toLatin1();
    return LogSeconds(bytes.constData(), static_cast<int>(bytes.size())).value_or(kNoTime);
}

} // namespace

StudyModel StudyModel::load(SqliteDb &db, const std::vector<ProgressRow> &unsaved)
{
    StudyModel model;
    model.readPool(db);
    model.readLog(db, unsaved);
    model.replay(true);
    return model;
}

StudyModel StudyModel::loadToday(SqliteDb &db)
{
    StudyModel model;
    model.readPool(db);
    model.readLog(db, {});
    model.replay(false);
    return model;
}

void StudyModel::readPool(SqliteDb &db)
{
    const Syllabus syllabus = readSyllabus(db);
    std::map<QString, std::vector<int>> byGroup; // group code -> questions, codes sorted
    Statement count(db, QStringLiteral("SELECT count(*) FROM pool"));
    if (count.step()) {
        m_questions.reserve(static_cast<size_t>(count.integer(0)));
        m_byNumber.reserve(static_cast<size_t>(count.integer(0)));
    }
    // Read through the C interface, as the log is: the digest of a question whose texts are plain
    // ASCII is taken from SQLite's bytes, which are then exactly the UTF-8 of the texts.
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db.handle(), "SELECT rowid, GNumber, Question, A, B, C, D, answer FROM pool "
                           "ORDER BY rowid", -1, &statement, nullptr) != SQLITE_OK)
        db.fail(QStringLiteral("read the tables"));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QString lastGroup;
    std::vector<int> *lastQuestions = nullptr;
    int rc;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        auto bytes = [&](int column) {
            const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
            return QByteArrayView(data ? data : "", sqlite3_column_bytes(statement, column));
        };
        const QString number = StudyNumber(QString::fromUtf8(bytes(1)));
        if (number.isEmpty())
            continue;
        StudyQuestion question;
        question.rowid = sqlite3_column_int64(statement, 0);
        question.number = number;
        bool ascii = true;
        for (int column = 2; column <= 7 && ascii; ++column) {
            for (const char c : bytes(column))
                ascii = ascii && static_cast<unsigned char>(c) < 0x80;
        }
        QByteArray digest;
        if (ascii) {
            hash.reset();
            for (int column = 2; column <= 7; ++column) {
                if (column > 2)
                    hash.addData(QByteArrayView("\x1f", 1));
                hash.addData(bytes(column));
            }
            digest = hash.result().toHex();
        } else {
            QStringList fields;
            for (int column = 1; column <= 7; ++column)
                fields << QString::fromUtf8(bytes(column));
            digest = QuestionDigest(fields).toLatin1();
        }
        std::memcpy(question.digest.data(), digest.constData(), question.digest.size());
        const int index = static_cast<int>(m_questions.size());
        const int first = m_byNumber.insert(number.toUtf8(), index);
        if (first != index) {
            int last = first;
            while (m_questions[size_t(last)].nextSame >= 0)
                last = m_questions[size_t(last)].nextSame;
            m_questions[size_t(last)].nextSame = index;
        }
        m_questions.push_back(question);
        const QString group = GroupOf(number);
        if (group.isEmpty())
            continue;
        // A pool lists a group's questions together, mostly.
        if (!lastQuestions || group != lastGroup) {
            lastGroup = group;
            lastQuestions = &byGroup[group];
        }
        lastQuestions->push_back(index);
    }
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        db.fail(QStringLiteral("read the tables"));

    // An element's groups are its Syllabus groups when the Syllabus names any for it.
    std::set<QChar> syllabusElements;
    for (const QString &group : syllabus.groups)
        syllabusElements.insert(group.at(0));
    std::map<QString, std::vector<int>> groupsOfElement;
    for (auto &[code, questions] : byGroup) {
        if (syllabusElements.count(code.at(0)) && !syllabus.groups.count(code))
            continue;
        const int index = static_cast<int>(m_groups.size());
        StudyGroup group;
        group.code = code;
        group.questions = std::move(questions);
        for (const int question : group.questions)
            m_questions[size_t(question)].group = index;
        m_groups.push_back(std::move(group));
        groupsOfElement[code.left(1)].push_back(index);
    }
    std::vector<QString> letters;
    for (const auto &entry : groupsOfElement)
        letters.push_back(entry.first);
    std::sort(letters.begin(), letters.end(), ElementBefore);
    for (const QString &letter : letters) {
        StudyElement element;
        element.letter = letter;
        element.groups = groupsOfElement[letter];
        element.passMark = PassMark(letter, static_cast<int>(element.groups.size()));
        for (const int g : element.groups) {
            m_groups[size_t(g)].element = static_cast<int>(m_elements.size());
            const QString code = m_groups[size_t(g)].code.left(2);
            if (element.subelements.empty() || element.subelements.back().code != code) {
                StudySubelement part;
                part.code = code;
                const auto title = syllabus.titles.find(code);
                if (title != syllabus.titles.end())
                    part.title = title->second;
                else if (code.at(1).isDigit() && code.at(1).unicode() < 128)
                    part.title = TopicName(code.at(1).unicode() - '0');
                element.subelements.push_back(part);
            }
            element.subelements.back().groups.push_back(g);
        }
        m_elements.push_back(std::move(element));
    }
}

void StudyModel::addEvents(const char *number, qsizetype numberSize, qint64 at, AnswerMode mode,
                           bool correct, const char *digest, qsizetype digestSize)
{
    const int first = CountsAsKnowledge(mode) ? m_byNumber.value(number, numberSize) : -1;
    if (first < 0) {
        // Still an answer on its day.
        m_events.push_back({at, -1, false});
        return;
    }
    const bool whole = correct && digestSize == 40;
    for (int q = first; q >= 0; q = m_questions[size_t(q)].nextSame) {
        const StudyQuestion &question = m_questions[size_t(q)];
        m_events.push_back({at, q, whole && std::memcmp(digest, question.digest.data(), 40) == 0});
    }
}

int StudyModel::firstOf(const QString &number) const
{
    return m_byNumber.value(number.toUtf8());
}

void StudyModel::readLog(SqliteDb &db, const std::vector<ProgressRow> &unsaved)
{
    if (ProgressLog::exists(db)) {
        // Read through the C interface: a log of a million answers is read at every open of the
        // progress window, and most rows need no text of their own.
        Statement count(db, QStringLiteral("SELECT max(rowid) FROM Progress"));
        if (count.step())
            m_events.reserve(static_cast<size_t>(std::max<std::int64_t>(0, count.integer(0))));
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db.handle(), "SELECT GNumber, AnsweredAt, Mode, Correct, Digest "
                               "FROM Progress ORDER BY rowid", -1, &statement, nullptr) != SQLITE_OK)
            db.fail(QStringLiteral("read the progress log"));
        int rc;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
            auto bytes = [&](int column) {
                const auto *data = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
                return std::pair<const char *, qsizetype>(data ? data : "", sqlite3_column_bytes(statement, column));
            };
            const auto [modeName, modeSize] = bytes(2);
            const QByteArrayView modeText(modeName, modeSize);
            AnswerMode mode;
            if (modeText == "quiz")
                mode = AnswerMode::Quiz;
            else if (modeText == "exam")
                mode = AnswerMode::Exam;
            else if (modeText == "drill")
                mode = AnswerMode::Drill;
            else if (modeText == "retry")
                mode = AnswerMode::Retry;
            else if (modeText == "learn")
                mode = AnswerMode::Learn;
            else
                continue;
            const auto [time, timeSize] = bytes(1);
            const qint64 at = LogSeconds(time, static_cast<int>(timeSize)).value_or(kNoTime);
            const auto [number, numberSize] = bytes(0);
            const auto [digest, digestSize] = bytes(4);
            addEvents(number, numberSize, at, mode, sqlite3_column_int64(statement, 3) == 1, digest, digestSize);
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            db.fail(QStringLiteral("read the progress log"));
    }
    for (const ProgressRow &row : unsaved) {
        const QByteArray number = row.number.toUtf8();
        const QByteArray digest = row.digest.toLatin1();
        addEvents(number.constData(), number.size(), secondsOf(row.answeredAt), row.mode, row.correct,
                  digest.constData(), digest.size());
    }
}

void StudyModel::setKnown(StudyQuestion &question, bool known)
{
    if (question.known == known)
        return;
    question.known = known;
    if (question.group >= 0)
        m_groups[size_t(question.group)].known += known ? 1 : -1;
}

void StudyModel::replay(bool withHistory)
{
    // Latest by time, then by the order written: a stable sort keeps the order within a second.
    auto byTime = [](const Event &a, const Event &b) { return a.at < b.at; };
    if (!std::is_sorted(m_events.begin(), m_events.end(), byTime))
        std::stable_sort(m_events.begin(), m_events.end(), byTime);
    LocalDays days;
    QDate current;
    for (const Event &event : m_events) {
        const QDate day = withHistory ? days.dayOf(event.at) : QDate();
        if (day.isValid() && current.isValid() && day != current)
            m_history.push_back({current, percents()});
        if (day.isValid())
            current = day;
        if (event.question < 0)
            continue;
        StudyQuestion &question = m_questions[size_t(event.question)];
        question.latestAt = event.at;
        question.answered = true;
        setKnown(question, event.known);
    }
    if (current.isValid())
        m_history.push_back({current, percents()});
}

void StudyModel::apply(const ProgressRow &row)
{
    const qint64 at = secondsOf(row.answeredAt);
    const int first = CountsAsKnowledge(row.mode) ? firstOf(row.number) : -1;
    const QByteArray digest = row.digest.toLatin1();
    std::vector<int> touched; // elements whose readiness may have changed
    for (int q = first; q >= 0; q = m_questions[size_t(q)].nextSame) {
        StudyQuestion &question = m_questions[size_t(q)];
        if (question.answered && at < question.latestAt)
            continue;
        const bool known = row.correct && digest.size() == 40
                           && std::memcmp(digest.constData(), question.digest.data(), 40) == 0;
        m_events.push_back({at, q, known});
        question.latestAt = at;
        question.answered = true;
        setKnown(question, known);
        if (question.group >= 0)
            touched.push_back(m_groups[size_t(question.group)].element);
    }
    if (first < 0)
        m_events.push_back({at, -1, false});
    // The last point of the history always holds the readiness of now: today's point follows
    // the answers, and only the elements answered in change.
    const QDate day = LocalDays().dayOf(at);
    if (!day.isValid())
        return;
    if (m_history.empty() || m_history.back().day < day) {
        m_history.push_back({day, m_history.empty() ? percents() : m_history.back().percents});
    }
    for (const int element : touched)
        m_history.back().percents[size_t(element)] = ReadinessPercent(probability(element));
}

int StudyModel::elementIndex(const QString &letter) const
{
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].letter == letter)
            return static_cast<int>(i);
    }
    return -1;
}

double StudyModel::probability(int element) const
{
    const StudyElement &e = m_elements.at(size_t(element));
    std::vector<double> chances;
    chances.reserve(e.groups.size());
    for (const int g : e.groups) {
        const StudyGroup &group = m_groups[size_t(g)];
        chances.push_back(static_cast<double>(group.known) / static_cast<double>(group.questions.size()));
    }
    return PassProbability(chances, e.passMark);
}

std::vector<int> StudyModel::percents() const
{
    std::vector<int> result;
    for (size_t e = 0; e < m_elements.size(); ++e)
        result.push_back(ReadinessPercent(probability(static_cast<int>(e))));
    return result;
}

ElementSummary StudyModel::summary(int element) const
{
    const StudyElement &e = m_elements.at(size_t(element));
    ElementSummary summary;
    summary.letter = e.letter;
    summary.probability = probability(element);
    summary.percent = ReadinessPercent(summary.probability);
    summary.passMark = e.passMark;
    summary.groups = static_cast<int>(e.groups.size());
    for (const StudySubelement &sub : e.subelements) {
        ElementSummary::Part part{sub.code, sub.title, 0, 0};
        for (const int g : sub.groups) {
            part.known += m_groups[size_t(g)].known;
            part.total += static_cast<int>(m_groups[size_t(g)].questions.size());
        }
        summary.known += part.known;
        summary.questions += part.total;
        summary.parts.push_back(part);
    }
    return summary;
}

std::optional<int> StudyModel::questionOf(const QString &number) const
{
    const int found = firstOf(StudyNumber(number));
    if (found < 0)
        return std::nullopt;
    return found;
}

std::optional<int> StudyModel::nextToLearn(const QString &number) const
{
    const QString current = StudyNumber(number);
    const int count = static_cast<int>(m_questions.size());
    if (count == 0 || current.isEmpty())
        return std::nullopt;
    const int from = questionOf(current).value_or(count - 1);
    const QChar letter = current.at(0);
    // The current question itself comes last, after the wrap.
    for (int step = 1; step <= count; ++step) {
        const StudyQuestion &question = m_questions[size_t((from + step) % count)];
        if (!question.known && question.number.at(0) == letter)
            return (from + step) % count;
    }
    return std::nullopt;
}

QString SummaryLine(const ElementSummary &summary)
{
    return QStringLiteral("%1: %2% ready; %3 of %4 questions known; %5 of %6 needed")
        .arg(ElementHeading(summary.letter))
        .arg(summary.percent)
        .arg(summary.known)
        .arg(summary.questions)
        .arg(summary.passMark)
        .arg(summary.groups);
}

QString PartLine(const ElementSummary::Part &part)
{
    const QString name = part.title.isEmpty() ? part.code : part.code + QLatin1Char(' ') + part.title;
    return QStringLiteral("%1: %2 of %3 known").arg(name).arg(part.known).arg(part.total);
}

QStringList ProgressReport(const StudyModel &model)
{
    QStringList lines;
    for (size_t e = 0; e < model.elements().size(); ++e) {
        const ElementSummary summary = model.summary(static_cast<int>(e));
        lines << SummaryLine(summary);
        for (const ElementSummary::Part &part : summary.parts)
            lines << QStringLiteral("  ") + PartLine(part);
    }
    return lines;
}

} // namespace corvane
