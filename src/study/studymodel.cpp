#include "study/studymodel.h"

#include "data/questionnumber.h"
#include "data/sqlite.h"
#include "study/readiness.h"
#include "study/studyrules.h"

#include <QDateTime>
#include <QTime>

#include <algorithm>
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
    model.replay();
    return model;
}

void StudyModel::readPool(SqliteDb &db)
{
    const Syllabus syllabus = readSyllabus(db);
    std::map<QString, std::vector<int>> byGroup; // group code -> questions, codes sorted
    Statement pool(db, QStringLiteral("SELECT rowid, GNumber, Question, A, B, C, D, answer FROM "
                                      "pool ORDER BY rowid"));
    QStringList fields;
    while (pool.step()) {
        const QString number = StudyNumber(pool.text(1));
        if (number.isEmpty())
            continue;
        fields.clear();
        for (int i = 1; i <= 7; ++i)
            fields << pool.text(i);
        StudyQuestion question;
        question.rowid = pool.integer(0);
        question.number = number;
        question.digest = QuestionDigest(fields);
        const int index = static_cast<int>(m_questions.size());
        auto same = m_byNumber.find(number);
        if (same == m_byNumber.end()) {
            m_byNumber.insert(number, index);
        } else {
            int last = *same;
            while (m_questions[size_t(last)].nextSame >= 0)
                last = m_questions[size_t(last)].nextSame;
            m_questions[size_t(last)].nextSame = index;
        }
        m_questions.push_back(question);
        const QString group = GroupOf(number);
        if (!group.isEmpty())
            byGroup[group].push_back(index);
    }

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

void StudyModel::addEvents(const QString &number, qint64 at, AnswerMode mode, bool correct,
                           const QByteArray &digest)
{
    const auto first = CountsAsKnowledge(mode) ? m_byNumber.constFind(number) : m_byNumber.cend();
    if (first == m_byNumber.cend()) {
        // Still an answer on its day.
        m_events.push_back({at, -1, false});
        return;
    }
    for (int q = *first; q >= 0; q = m_questions[size_t(q)].nextSame) {
        const bool same = correct && digest.size() == 40
                          && QLatin1StringView(digest) == m_questions[size_t(q)].digest;
        m_events.push_back({at, q, same});
    }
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
                return QByteArray::fromRawData(
                    reinterpret_cast<const char *>(sqlite3_column_text(statement, column)),
                    sqlite3_column_bytes(statement, column));
            };
            const QByteArray modeName = bytes(2);
            AnswerMode mode;
            if (modeName == "quiz")
                mode = AnswerMode::Quiz;
            else if (modeName == "exam")
                mode = AnswerMode::Exam;
            else if (modeName == "drill")
                mode = AnswerMode::Drill;
            else if (modeName == "retry")
                mode = AnswerMode::Retry;
            else
                continue;
            const QByteArray time = bytes(1);
            const qint64 at = LogSeconds(time.constData(), static_cast<int>(time.size())).value_or(kNoTime);
            const QByteArray number = bytes(0);
            addEvents(CountsAsKnowledge(mode) ? QString::fromUtf8(number) : QString(), at, mode,
                      sqlite3_column_int64(statement, 3) == 1, bytes(4));
        }
        sqlite3_finalize(statement);
        if (rc != SQLITE_DONE)
            db.fail(QStringLiteral("read the progress log"));
    }
    for (const ProgressRow &row : unsaved)
        addEvents(row.number, secondsOf(row.answeredAt), row.mode, row.correct, row.digest.toLatin1());
}

void StudyModel::setKnown(StudyQuestion &question, bool known)
{
    if (question.known == known)
        return;
    question.known = known;
    if (question.group >= 0)
        m_groups[size_t(question.group)].known += known ? 1 : -1;
}

void StudyModel::replay()
{
    // Latest by time, then by the order written: a stable sort keeps the order within a second.
    auto byTime = [](const Event &a, const Event &b) { return a.at < b.at; };
    if (!std::is_sorted(m_events.begin(), m_events.end(), byTime))
        std::stable_sort(m_events.begin(), m_events.end(), byTime);
    LocalDays days;
    QDate current;
    for (const Event &event : m_events) {
        const QDate day = days.dayOf(event.at);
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
    const auto first = CountsAsKnowledge(row.mode) ? m_byNumber.constFind(row.number) : m_byNumber.cend();
    if (first != m_byNumber.cend()) {
        for (int q = *first; q >= 0; q = m_questions[size_t(q)].nextSame) {
            StudyQuestion &question = m_questions[size_t(q)];
            if (question.answered && at < question.latestAt)
                continue;
            const bool known = row.correct && row.digest == question.digest;
            m_events.push_back({at, q, known});
            question.latestAt = at;
            question.answered = true;
            setKnown(question, known);
        }
    } else {
        m_events.push_back({at, -1, false});
    }
    // Today's point of the history follows the answers.
    const QDate day = LocalDays().dayOf(at);
    if (!day.isValid())
        return;
    if (!m_history.empty() && m_history.back().day >= day)
        m_history.back().percents = percents();
    else
        m_history.push_back({day, percents()});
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
    const auto found = m_byNumber.constFind(StudyNumber(number));
    if (found == m_byNumber.cend())
        return std::nullopt;
    return *found;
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
