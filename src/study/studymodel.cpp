#include "study/studymodel.h"

#include "core/vectorunit.h"
#include "pool/optionaltables.h"
#include "pool/progresstable.h"
#include "pool/tablereader.h"
#include "pool/questionnumber.h"
#include "pool/sqlite.h"
#include "study/engine.h"
#include "study/readiness.h"
#include "study/studyrules.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QTime>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <tuple>


namespace corvane {

namespace {

constexpr qint64 kNoTime = std::numeric_limits<qint64>::min();
constexpr qint64 kDay = 86400;
// Rows this far ahead of the wall clock still count: clocks of two machines sharing a pool differ.
constexpr qint64 kGrace = kDay;
// The reviews a fit learns from, the latest ones, and how many new ones call for another fit.
constexpr size_t kFitReviews = 20000;
constexpr int kReviewsPerFit = 100;
// The points of the history at most.
constexpr size_t kHistoryPoints = 400;
// Without an exam date the next question is chosen for an exam a week ahead: for an exam now
// every answer would make its question certain, right or wrong.
constexpr qint64 kLookAhead = 7 * kDay;
// A forecast runs through at most this many question-days (a question for a day), a few tenths
// of a second: a real pool's element up to its exam months ahead.
constexpr double kForecastWork = 250000;
// The readiness a forecast looks for.
constexpr double kForecastGoal = 0.95;
// What a search for the pace that reaches it costs, in runs ahead (a bisection up to a few
// thousand answers a day, and the runs at many answers a day cost more), and the question-days
// of all its runs at most: a tenth of a second or so, for the element of a real pool and its
// exam five months ahead.
constexpr double kForecastSearches = 16;
constexpr double kForecastSearchWork = 1000000;

struct Syllabus
{
    std::map<QString, QString> titles; // code -> title, subelements and groups
    std::set<QString> groups;          // three-character codes
};

Syllabus readSyllabus(SqliteDb &db)
{
    Syllabus syllabus;
    for (const SyllabusRow &row : ReadSyllabusTitles(db)) {
        const QString code = StudyNumber(row.code);
        if (code.isEmpty())
            continue;
        syllabus.titles[code] = row.title;
        if (code.size() == 3)
            syllabus.groups.insert(code);
    }
    return syllabus;
}

qint64 floorDiv(qint64 a, qint64 b)
{
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Built in the middle of long runs of arithmetic, which it would slow down.
QTimeZone SystemTimeZone()
{
    QTimeZone zone = QTimeZone::systemTimeZone();
    ClearUpperVectorHalves();
    return zone;
}

// The local calendar day of a moment as a day number (0 is 1970-01-01), keeping the offset from
// UTC of the time zone for as long as it holds: a log of a million answers is one long walk.
class LocalDays
{
public:
    qint64 dayOf(qint64 seconds)
    {
        if (seconds < m_from || seconds >= m_to)
            refresh(seconds);
        return floorDiv(seconds + m_offset, kDay);
    }

    static QDate date(qint64 day) { return QDate::fromJulianDay(day + 2440588); }
    // The moment the local day after `day` begins.
    static qint64 endOf(qint64 day)
    {
        return QDateTime(date(day + 1), QTime(0, 0)).toSecsSinceEpoch();
    }

private:
    void refresh(qint64 seconds)
    {
        const QDateTime utc = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
        m_offset = m_zone.offsetFromUtc(utc);
        m_from = std::numeric_limits<qint64>::min();
        m_to = std::numeric_limits<qint64>::max();
        if (m_zone.hasTransitions()) {
            const QTimeZone::OffsetData before = m_zone.previousTransition(utc.addSecs(1));
            const QTimeZone::OffsetData after = m_zone.nextTransition(utc);
            if (before.atUtc.isValid())
                m_from = before.atUtc.toSecsSinceEpoch();
            if (after.atUtc.isValid())
                m_to = after.atUtc.toSecsSinceEpoch();
            if (m_from > seconds || m_to <= seconds) {
                // A zone that cannot say: this second only.
                m_from = seconds;
                m_to = seconds + 1;
            }
        }
    }

    QTimeZone m_zone = SystemTimeZone();
    qint64 m_offset = 0;
    qint64 m_from = 0;
    qint64 m_to = 0;
};

qint64 secondsOf(const QString &timestamp)
{
    const QByteArray bytes = timestamp.toLatin1();
    return LogSeconds(bytes.constData(), static_cast<int>(bytes.size())).value_or(kNoTime);
}

std::optional<AnswerMode> modeOf(QByteArrayView text)
{
    if (text == "quiz")
        return AnswerMode::Quiz;
    if (text == "exam")
        return AnswerMode::Exam;
    if (text == "learn")
        return AnswerMode::Learn;
    if (text == "drill")
        return AnswerMode::Drill;
    if (text == "retry")
        return AnswerMode::Retry;
    return std::nullopt;
}

// The chance of at least `passMark` among the groups, and for each group how much a rise of its
// chance raises it: the chance that the other groups give exactly passMark - 1, since the pass
// chance is linear in each group's chance.
std::vector<double> worthOfGroups(const std::vector<double> &chances, int passMark)
{
    const size_t n = chances.size();
    std::vector<double> worth(n, 0.0);
    if (passMark < 1 || static_cast<size_t>(passMark) > n)
        return worth;
    const size_t m = static_cast<size_t>(passMark);
    // prefix[i]: the distribution of right answers among groups before i, capped at m - 1 (only
    // the exact count m - 1 is wanted, so higher counts are dropped).
    std::vector<std::vector<double>> prefix(n + 1, std::vector<double>(m, 0.0));
    std::vector<std::vector<double>> suffix(n + 1, std::vector<double>(m, 0.0));
    prefix[0][0] = 1.0;
    for (size_t i = 0; i < n; ++i) {
        const double p = chances[i];
        for (size_t k = 0; k < m; ++k)
            prefix[i + 1][k] = prefix[i][k] * (1 - p) + (k > 0 ? prefix[i][k - 1] * p : 0.0);
    }
    suffix[n][0] = 1.0;
    for (size_t i = n; i-- > 0;) {
        const double p = chances[i];
        for (size_t k = 0; k < m; ++k)
            suffix[i][k] = suffix[i + 1][k] * (1 - p) + (k > 0 ? suffix[i + 1][k - 1] * p : 0.0);
    }
    for (size_t i = 0; i < n; ++i) {
        double exact = 0;
        for (size_t k = 0; k < m; ++k)
            exact += prefix[i][k] * suffix[i + 1][m - 1 - k];
        worth[i] = exact;
    }
    return worth;
}

} // namespace

StudyModel StudyModel::load(SqliteDb &db, const std::vector<ProgressRow> &unsaved, const StudyModelOptions &options)
{
    ClearUpperVectorHalves();
    StudyModel model;
    model.m_fixedNow = options.at;
    model.m_withHistory = options.history;
    model.setParameters(MemoryParameters::defaults());
    model.readPool(db);
    for (const ExamDateRow &row : ReadExamDates(db)) {
        const int element = model.elementIndex(StudyNumber(row.element).toUpper());
        const QDate date = QDate::fromString(StudyNumber(row.date), QStringLiteral("yyyy-MM-dd"));
        if (element >= 0 && date.isValid())
            model.m_elements[size_t(element)].examDate = date;
    }
    model.readLog(db, unsaved, options.at ? *options.at : WallClockNow() + kGrace);
    if (options.fit)
        model.fit();
    model.replay();
    return model;
}

StudyModel StudyModel::loadToday(SqliteDb &db)
{
    StudyModelOptions options;
    options.history = false;
    return load(db, {}, options);
}

void StudyModel::readPool(SqliteDb &db)
{
    const Syllabus syllabus = readSyllabus(db);
    std::map<QString, std::vector<int>> byGroup; // group code -> questions, codes sorted
    const std::int64_t records = CountPoolRecords(db);
    m_questions.reserve(static_cast<size_t>(records));
    m_byNumber.reserve(static_cast<size_t>(records));
    // The digest of a question whose texts are plain ASCII is taken from SQLite's bytes, which
    // are then exactly the UTF-8 of the texts.
    QCryptographicHash hash(QCryptographicHash::Sha1);
    QString lastGroup;
    std::vector<int> *lastQuestions = nullptr;
    ForEachPoolRecord(db, [&](std::int64_t rowid, const std::array<QByteArrayView, 7> &fields) {
        // Columns as they were: 1 GNumber, 2..7 Question, A, B, C, D, answer.
        auto bytes = [&](int column) { return fields[size_t(column - 1)]; };
        const QString number = StudyNumber(QString::fromUtf8(bytes(1)));
        if (number.isEmpty())
            return;
        StudyQuestion question;
        question.rowid = rowid;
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
        question.right = RightChoice(QString::fromUtf8(bytes(7)));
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
            return;
        // A pool lists a group's questions together, mostly.
        if (!lastQuestions || group != lastGroup) {
            lastGroup = group;
            lastQuestions = &byGroup[group];
        }
        lastQuestions->push_back(index);
    });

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


void StudyModel::addEvents(std::vector<Event> &events, const char *number, qsizetype numberSize, qint64 at,
                           AnswerMode mode, bool correct, const char *digest, qsizetype digestSize) const
{
    const int first = CountsAsKnowledge(mode) ? m_byNumber.value(number, numberSize) : -1;
    if (first < 0) {
        // Still an answer on its day.
        events.push_back({at, -1, false, false, true});
        return;
    }
    for (int q = first; q >= 0; q = m_questions[size_t(q)].nextSame) {
        const StudyQuestion &question = m_questions[size_t(q)];
        const bool current = digestSize == 40 && std::memcmp(digest, question.digest.data(), 40) == 0;
        events.push_back({at, q, correct, current, q == first});
    }
}

int StudyModel::firstOf(const QString &number) const
{
    return m_byNumber.value(number.toUtf8());
}

void StudyModel::readLog(SqliteDb &db, const std::vector<ProgressRow> &unsaved, qint64 cutoff)
{
    std::vector<Event> events;
    // Room for the whole log at once: a million answers would otherwise be copied and faulted in
    // again and again as the vector grows. A log whose rowids have gaps gets no more than the cap.
    constexpr std::int64_t kReserveAtMost = std::int64_t(1) << 22;
    events.reserve(static_cast<size_t>(std::min(ProgressRowsAtMost(db), kReserveAtMost)) + unsaved.size());
    // A log of a million answers is read at every open of the progress window, and most rows
    // need no text of their own: the store hands over SQLite's bytes.
    ForEachProgress(db, [&](const ProgressBytes &row) {
        const std::optional<AnswerMode> mode = modeOf(row.mode);
        if (!mode)
            return;
        // A malformed time says nothing of when: the row is left out.
        const std::optional<qint64> at = LogSeconds(row.answeredAt.data(), static_cast<int>(row.answeredAt.size()));
        if (!at)
            return;
        addEvents(events, row.number.data(), row.number.size(), *at, *mode, row.correct, row.digest.data(),
                  row.digest.size());
    });
    for (const ProgressRow &row : unsaved) {
        const qint64 at = secondsOf(row.answeredAt);
        if (at == kNoTime)
            continue;
        const QByteArray number = row.number.toUtf8();
        const QByteArray digest = row.digest.toLatin1();
        addEvents(events, number.constData(), number.size(), at, row.mode, row.correct, digest.constData(),
                  digest.size());
    }
    // By time, then by the order written. The log is written in time order but where a clock was
    // put back: what follows the first step back is sorted on its own and merged in, both stably.
    auto byTime = [](const Event &a, const Event &b) { return a.at < b.at; };
    const auto inOrder = std::is_sorted_until(events.begin(), events.end(), byTime);
    if (inOrder != events.end()) {
        if (!std::is_sorted(inOrder, events.end(), byTime))
            std::stable_sort(inOrder, events.end(), byTime);
        std::inplace_merge(events.begin(), inOrder, events.end(), byTime);
    }
    // Rows later than now wait: a row dated in the future would otherwise decide for ever.
    const auto later = std::upper_bound(events.begin(), events.end(), cutoff,
                                        [](qint64 at, const Event &e) { return at < e.at; });
    m_pending.assign(later, events.end());
    events.erase(later, events.end());
    m_events = std::move(events);
    m_nextPending = 0;
}

qint64 StudyModel::now() const
{
    return m_fixedNow ? *m_fixedNow : WallClockNow();
}

void StudyModel::advanceTo(qint64 at)
{
    ClearUpperVectorHalves();
    if (m_fixedNow && at < *m_fixedNow)
        return;
    m_fixedNow = at;
    std::vector<int> touched;
    while (m_nextPending < m_pending.size() && m_pending[m_nextPending].at <= at) {
        const Event &event = m_pending[m_nextPending++];
        m_events.push_back(event);
        take(event);
        if (event.question >= 0 && m_questions[size_t(event.question)].group >= 0)
            touched.push_back(m_groups[size_t(m_questions[size_t(event.question)].group)].element);
    }
    if (m_nextPending == m_pending.size()) {
        m_pending.clear();
        m_nextPending = 0;
    }
    if (m_fitted && m_reviewsSinceFit >= kReviewsPerFit) {
        refit();
        return;
    }
    if (!touched.empty() && m_withHistory)
        historyPointMoved(touched, at);
}

void StudyModel::fit()
{
    ClearUpperVectorHalves();
    // The latest reviews, each question starting from its memory before them, which follows the
    // default parameters: a long log is read again only from where it was read last.
    size_t reviews = 0;
    size_t start = m_events.size();
    while (start > 0 && reviews < kFitReviews) {
        --start;
        const Event &event = m_events[start];
        if (event.question >= 0 && event.current)
            ++reviews;
    }
    if (m_prefixEnd > start || m_prefixStates.size() != m_questions.size()) {
        m_prefixStates.assign(m_questions.size(), MemoryState());
        m_prefixEnd = 0;
    }
    for (size_t i = m_prefixEnd; i < start; ++i) {
        const Event &event = m_events[i];
        if (event.question >= 0 && event.current) {
            MemoryState &state = m_prefixStates[size_t(event.question)];
            state = m_defaultReviewer(state, event.at, event.right ? kRight : kWrong);
        }
    }
    m_prefixEnd = start;
    m_windowStart = start;
    FitData data;
    data.reviews.reserve(reviews);
    std::vector<int> items(m_questions.size(), -1);
    for (size_t i = start; i < m_events.size(); ++i) {
        const Event &event = m_events[i];
        if (event.question < 0 || !event.current)
            continue;
        int &item = items[size_t(event.question)];
        if (item < 0) {
            item = static_cast<int>(data.before.size());
            data.before.push_back(m_prefixStates[size_t(event.question)]);
        }
        data.reviews.push_back({item, event.at, event.right});
    }
    setParameters(FitMemory(data));
    m_reviewsSinceFit = 0;
    m_fitted = true;
}

void StudyModel::setParameters(const MemoryParameters &parameters)
{
    m_parameters = parameters;
    m_reviewers[0] = Reviewer(parameters);
    // Readiness weighs the growth of stability as the log leaves it uncertain: three points of
    // Gauss and Hermite's rule, at w8 and w8 -/+ sqrt(3) spreads.
    for (size_t v = 1; v < m_reviewers.size(); ++v) {
        MemoryParameters spread = parameters;
        spread.w[8] += (v == 1 ? -1 : 1) * std::sqrt(3.0) * parameters.growthSpread;
        m_reviewers[v] = Reviewer(spread);
    }
}

void StudyModel::review(StudyQuestion &question, qint64 at, bool right) const
{
    const int rating = right ? kRight : kWrong;
    question.memory = m_reviewers[0](question.memory, at, rating);
    for (size_t v = 0; v < question.spread.size(); ++v)
        question.spread[v] = m_reviewers[v + 1](question.spread[v], at, rating);
}

void StudyModel::refit()
{
    fit();
    replay();
}

void StudyModel::setKnown(StudyQuestion &question, bool known)
{
    if (question.known == known)
        return;
    question.known = known;
    if (question.group >= 0)
        m_groups[size_t(question.group)].known += known ? 1 : -1;
}

void StudyModel::noteLatest(StudyQuestion &question, const Event &event)
{
    // "Known" follows the latest answer, whatever its order in the log.
    if (!question.answered || event.at >= question.latestAt) {
        question.latestAt = event.at;
        question.answered = true;
        setKnown(question, event.right && event.current);
    }
}

void StudyModel::take(const Event &event, bool prefix)
{
    if (event.question < 0)
        return;
    StudyQuestion &question = m_questions[size_t(event.question)];
    noteLatest(question, event);
    if (event.current) {
        ++m_reviews;
        if (prefix) {
            question.memory = m_defaultReviewer(question.memory, event.at, event.right ? kRight : kWrong);
            question.spread = {question.memory, question.memory};
        } else {
            review(question, event.at, event.right);
        }
        ++m_reviewsSinceFit;
    }
}

void StudyModel::rebuildMemory(int index)
{
    StudyQuestion &question = m_questions[size_t(index)];
    question.memory = MemoryState();
    question.spread = {};
    for (size_t i = 0; i < m_events.size(); ++i) {
        const Event &e = m_events[i];
        if (e.question != index || !e.current)
            continue;
        if (i < m_windowStart) {
            question.memory = m_defaultReviewer(question.memory, e.at, e.right ? kRight : kWrong);
            question.spread = {question.memory, question.memory};
        } else {
            review(question, e.at, e.right);
        }
    }
}

double StudyModel::chance(const StudyQuestion &question, qint64 at) const
{
    return m_reviewers[0].chance(question.memory, at);
}

double StudyModel::chance(const StudyQuestion &question, qint64 at, int variant) const
{
    if (variant < 0)
        return chance(question, at);
    return m_reviewers[size_t(variant) + 1].chance(question.spread[size_t(variant)], at);
}

void StudyModel::replay()
{
    ClearUpperVectorHalves();
    for (StudyQuestion &question : m_questions) {
        question.latestAt = 0;
        question.answered = false;
        question.known = false;
        question.memory = MemoryState();
        question.spread = {};
    }
    for (StudyGroup &group : m_groups)
        group.known = 0;
    m_reviews = 0;
    const int reviewsSinceFit = m_reviewsSinceFit;
    m_history.clear();
    m_historyExams.clear();
    if (!m_withHistory) {
        // The memory before the fitted reviews is known already: only the times and counts.
        const bool known = m_prefixEnd == m_windowStart && m_prefixStates.size() == m_questions.size();
        auto memoryFromPrefix = [this] {
            for (size_t q = 0; q < m_questions.size(); ++q) {
                m_questions[q].memory = m_prefixStates[q];
                m_questions[q].spread = {m_prefixStates[q], m_prefixStates[q]};
            }
        };
        for (size_t i = 0; i < m_events.size(); ++i) {
            const Event &event = m_events[i];
            if (known && i == m_windowStart)
                memoryFromPrefix();
            if (known && i < m_windowStart) {
                // The memory is set at the window's start; before it only the times and counts.
                if (event.question >= 0) {
                    noteLatest(m_questions[size_t(event.question)], event);
                    m_reviews += event.current ? 1 : 0;
                }
                continue;
            }
            take(event, i < m_windowStart);
        }
        if (known && m_windowStart == m_events.size())
            memoryFromPrefix();
        m_reviewsSinceFit = reviewsSinceFit;
        return;
    }

    // Each point is for the exam date that applies now, or for the end of its day.
    const qint64 present = now();
    for (size_t e = 0; e < m_elements.size(); ++e)
        m_historyExams.push_back(examMoment(static_cast<int>(e), present));
    // The days with answers, thinned evenly to the points shown.
    LocalDays days;
    std::vector<qint64> answerDays;
    for (const Event &event : m_events) {
        const qint64 day = days.dayOf(event.at);
        if (answerDays.empty() || answerDays.back() != day)
            answerDays.push_back(day);
    }
    std::vector<qint64> shown;
    if (answerDays.size() <= kHistoryPoints) {
        shown = answerDays;
    } else {
        const size_t n = answerDays.size();
        for (size_t k = 0; k < kHistoryPoints; ++k)
            shown.push_back(answerDays[(k * (n - 1) + (kHistoryPoints - 1) / 2) / (kHistoryPoints - 1)]);
        shown.erase(std::unique(shown.begin(), shown.end()), shown.end());
    }
    // For an element with an exam date, each question's chance on that date changes only when it
    // is answered: the groups' sums follow the answers.
    std::array<std::vector<double>, 3> sums;
    for (auto &variant : sums) {
        variant.assign(m_groups.size(), 0.0);
        for (size_t g = 0; g < m_groups.size(); ++g)
            variant[g] = static_cast<double>(m_groups[g].questions.size()) * m_parameters.guess;
    }
    auto point = [&](qint64 day) {
        HistoryPoint p{LocalDays::date(day), {}};
        const qint64 end = std::min(LocalDays::endOf(day), present);
        for (size_t e = 0; e < m_elements.size(); ++e) {
            const StudyElement &element = m_elements[e];
            double probability;
            if (m_historyExams[e]) {
                static constexpr std::array<double, 3> kWeights{2.0 / 3, 1.0 / 6, 1.0 / 6};
                probability = 0;
                std::vector<double> chances(element.groups.size());
                for (size_t v = 0; v < sums.size(); ++v) {
                    for (size_t i = 0; i < element.groups.size(); ++i) {
                        const int g = element.groups[i];
                        chances[i] = sums[v][size_t(g)] / static_cast<double>(m_groups[size_t(g)].questions.size());
                    }
                    probability += kWeights[v] * PassProbability(chances, element.passMark);
                }
            } else {
                probability = probabilityFor(static_cast<int>(e), end, end);
            }
            p.percents.push_back(ReadinessPercent(probability));
        }
        m_history.push_back(std::move(p));
    };
    size_t nextShown = 0;
    qint64 current = 0;
    bool started = false;
    for (size_t index = 0; index < m_events.size(); ++index) {
        const Event &event = m_events[index];
        const bool prefix = index < m_windowStart;
        const qint64 day = days.dayOf(event.at);
        if (started && day != current) {
            if (nextShown < shown.size() && shown[nextShown] == current) {
                point(current);
                ++nextShown;
            }
        }
        current = day;
        started = true;
        if (event.question >= 0 && event.current) {
            const StudyQuestion &question = m_questions[size_t(event.question)];
            const int group = question.group;
            const std::optional<qint64> exam = group >= 0 ? m_historyExams[size_t(m_groups[size_t(group)].element)]
                                                          : std::nullopt;
            std::array<double, 3> before{};
            if (exam) {
                for (int v = -1; v < 2; ++v)
                    before[size_t(v + 1)] = chance(question, *exam, v);
            }
            take(event, prefix);
            if (exam) {
                for (int v = -1; v < 2; ++v)
                    sums[size_t(v + 1)][size_t(group)] += chance(question, *exam, v) - before[size_t(v + 1)];
            }
        } else {
            take(event, prefix);
        }
    }
    if (started)
        point(current);
    m_reviewsSinceFit = reviewsSinceFit;
}

void StudyModel::historyPointMoved(const std::vector<int> &elements, qint64 at)
{
    // The last point of the history always holds the readiness of now: today's point follows
    // the answers, and only the elements answered in change.
    LocalDays days;
    const QDate day = LocalDays::date(days.dayOf(at));
    if (m_history.empty() || m_history.back().day < day) {
        m_history.push_back({day, m_history.empty() ? percentsAt(at) : m_history.back().percents});
        if (m_history.size() > kHistoryPoints) {
            // Keeps the spacing even: the point between the two closest neighbours goes.
            size_t drop = 1;
            qint64 narrowest = std::numeric_limits<qint64>::max();
            for (size_t i = 1; i + 1 < m_history.size(); ++i) {
                const qint64 gap = m_history[i - 1].day.daysTo(m_history[i + 1].day);
                if (gap < narrowest) {
                    narrowest = gap;
                    drop = i;
                }
            }
            m_history.erase(m_history.begin() + static_cast<std::ptrdiff_t>(drop));
        }
    }
    for (const int element : elements) {
        if (element < 0)
            continue;
        const qint64 target = element < static_cast<int>(m_historyExams.size()) && m_historyExams[size_t(element)]
                                  ? *m_historyExams[size_t(element)]
                                  : at;
        m_history.back().percents[size_t(element)] = ReadinessPercent(probabilityFor(element, at, std::max(target, at)));
    }
}

void StudyModel::apply(const ProgressRow &row)
{
    ClearUpperVectorHalves();
    const qint64 at = secondsOf(row.answeredAt);
    if (at == kNoTime)
        return;
    const QByteArray number = row.number.toUtf8();
    const QByteArray digest = row.digest.toLatin1();
    std::vector<Event> events;
    addEvents(events, number.constData(), number.size(), at, row.mode, row.correct, digest.constData(),
              digest.size());
    if (m_fixedNow && at > *m_fixedNow) {
        // Later than now: it waits with the other rows ahead.
        std::vector<Event> pending(m_pending.begin() + static_cast<std::ptrdiff_t>(m_nextPending), m_pending.end());
        const auto where = std::upper_bound(pending.begin(), pending.end(), at,
                                            [](qint64 t, const Event &e) { return t < e.at; });
        pending.insert(where, events.begin(), events.end());
        m_pending = std::move(pending);
        m_nextPending = 0;
        return;
    }
    std::vector<int> touched; // elements whose readiness may have changed
    for (const Event &event : events) {
        if (m_events.empty() || m_events.back().at <= at) {
            m_events.push_back(event);
            take(event);
        } else {
            // Earlier than an answer taken in already (a clock put back): in its place, and the
            // memory of its question told again from its reviews.
            const auto where = std::upper_bound(m_events.begin(), m_events.end(), at,
                                                [](qint64 t, const Event &e) { return t < e.at; });
            const auto position = static_cast<size_t>(where - m_events.begin());
            m_events.insert(where, event);
            if (position < m_windowStart)
                ++m_windowStart;
            if (position < m_prefixEnd)
                m_prefixEnd = 0; // read again at the next fit
            if (event.question >= 0) {
                StudyQuestion &question = m_questions[size_t(event.question)];
                if (!question.answered || at >= question.latestAt) {
                    question.latestAt = at;
                    question.answered = true;
                    setKnown(question, event.right && event.current);
                }
                if (event.current) {
                    rebuildMemory(event.question);
                    ++m_reviewsSinceFit;
                }
            }
        }
        if (event.question >= 0 && m_questions[size_t(event.question)].group >= 0)
            touched.push_back(m_groups[size_t(m_questions[size_t(event.question)].group)].element);
    }
    if (m_fitted && m_reviewsSinceFit >= kReviewsPerFit) {
        refit();
        return;
    }
    if (m_withHistory)
        historyPointMoved(touched, std::max(at, now()));
}

int StudyModel::elementIndex(const QString &letter) const
{
    for (size_t i = 0; i < m_elements.size(); ++i) {
        if (m_elements[i].letter == letter)
            return static_cast<int>(i);
    }
    return -1;
}

int StudyModel::elementOf(int question) const
{
    if (question < 0 || static_cast<size_t>(question) >= m_questions.size())
        return -1;
    const int group = m_questions[size_t(question)].group;
    return group >= 0 ? m_groups[size_t(group)].element : -1;
}

void StudyModel::setExamDate(int element, const QDate &date)
{
    StudyElement &e = m_elements.at(size_t(element));
    if (e.examDate == date)
        return;
    e.examDate = date;
    if (m_withHistory)
        replay();
}

std::optional<qint64> StudyModel::examMoment(int element, qint64 now) const
{
    const QDate &date = m_elements.at(size_t(element)).examDate;
    if (!ExamDateApplies(date, now))
        return std::nullopt;
    return ExamMoment(date);
}

double StudyModel::probabilityFor(int element, qint64 now, qint64 target) const
{
    Q_UNUSED(now);
    return probabilityOf(m_questions, element, target);
}

double StudyModel::probabilityOf(const std::vector<StudyQuestion> &questions, int element, qint64 target) const
{
    ClearUpperVectorHalves();
    const StudyElement &e = m_elements.at(size_t(element));
    static constexpr std::array<double, 3> kWeights{2.0 / 3, 1.0 / 6, 1.0 / 6};
    const size_t variants = m_parameters.growthSpread == 0 ? 1 : 3;
    // Every variant in one pass over the questions: the chart of a large pool does this for each
    // day it shows, and the questions are read once instead of three times.
    std::array<std::vector<double>, 3> chances;
    for (size_t v = 0; v < variants; ++v)
        chances[v].resize(e.groups.size());
    for (size_t i = 0; i < e.groups.size(); ++i) {
        const StudyGroup &group = m_groups[size_t(e.groups[i])];
        std::array<double, 3> sums{};
        for (const int q : group.questions) {
            const StudyQuestion &question = questions[size_t(q)];
            const double main = chance(question, target);
            sums[0] += main;
            for (size_t v = 1; v < variants; ++v) {
                const MemoryState &state = question.spread[v - 1];
                // The variants differ only in the growth of stability: the same state, the same chance.
                const bool same = state.stability == question.memory.stability && state.last == question.memory.last
                                  && state.reviews == question.memory.reviews;
                sums[v] += same ? main : chance(question, target, static_cast<int>(v) - 1);
            }
        }
        for (size_t v = 0; v < variants; ++v)
            chances[v][i] = sums[v] / static_cast<double>(group.questions.size());
    }
    if (variants == 1)
        return PassProbability(chances[0], e.passMark);
    double probability = 0;
    for (size_t v = 0; v < variants; ++v)
        probability += kWeights[v] * PassProbability(chances[v], e.passMark);
    return std::clamp(probability, 0.0, 1.0);
}

double StudyModel::probabilityAt(int element, qint64 now) const
{
    return probabilityFor(element, now, examMoment(element, now).value_or(now));
}

double StudyModel::probability(int element) const
{
    return probabilityAt(element, now());
}

std::vector<int> StudyModel::percentsAt(qint64 at) const
{
    std::vector<int> result;
    for (size_t e = 0; e < m_elements.size(); ++e)
        result.push_back(ReadinessPercent(probabilityAt(static_cast<int>(e), at)));
    return result;
}

ElementSummary StudyModel::summary(int element) const
{
    const StudyElement &e = m_elements.at(size_t(element));
    const qint64 present = now();
    ElementSummary summary;
    summary.letter = e.letter;
    if (examMoment(element, present))
        summary.examDate = e.examDate;
    summary.probability = probabilityAt(element, present);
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

std::optional<int> StudyModel::nextQuestion(int element, int avoid) const
{
    ClearUpperVectorHalves();
    return choose(element, avoid);
}

std::optional<double> StudyModel::pace(qint64 present, int &answeredToday) const
{
    LocalDays days;
    const qint64 today = days.dayOf(present);
    int answers = 0;
    answeredToday = 0;
    std::set<qint64> active;
    for (auto it = m_events.rbegin(); it != m_events.rend(); ++it) {
        if (!it->row || it->at > present)
            continue;
        const qint64 day = days.dayOf(it->at);
        if (day >= today) {
            ++answeredToday;
            continue;
        }
        if (day < today - 7)
            break;
        ++answers;
        active.insert(day);
    }
    if (active.empty())
        return std::nullopt;
    return static_cast<double>(answers) / static_cast<double>(active.size());
}

std::optional<double> StudyModel::answersBefore(qint64 exam) const
{
    // The pace of the latest week with answers before today, kept on every day up to the exam's,
    // that one included (a student may study on its morning), less what was answered today; on
    // the exam's day, the pace for the hours left.
    const qint64 present = now();
    int answeredToday = 0;
    const std::optional<double> perDay = pace(present, answeredToday);
    if (!perDay)
        return std::nullopt;
    LocalDays days;
    const qint64 today = days.dayOf(present);
    const qint64 examDay = days.dayOf(exam);
    if (examDay <= today) // the exam is today: the hours left
        return *perDay * static_cast<double>(std::max<qint64>(0, exam - present)) / kDay;
    return std::max(0.0, *perDay * static_cast<double>(examDay - today + 1) - answeredToday);
}

StudyModel::Candidates StudyModel::candidates(const std::vector<StudyQuestion> &questions, int element, int avoid,
                                               qint64 present, std::optional<double> budget) const
{
    Candidates result;
    const StudyElement &e = m_elements[size_t(element)];
    const std::optional<qint64> exam = examMoment(element, present);
    const qint64 target = exam.value_or(present + kLookAhead);
    std::vector<double> chances;
    chances.reserve(e.groups.size());
    int unseen = 0;
    for (const int g : e.groups) {
        const StudyGroup &group = m_groups[size_t(g)];
        double sum = 0;
        for (const int q : group.questions) {
            const StudyQuestion &question = questions[size_t(q)];
            sum += chance(question, target);
            if (question.memory.reviews == 0 && question.right >= 1 && question.right <= 4 && q != avoid)
                ++unseen;
        }
        chances.push_back(sum / static_cast<double>(group.questions.size()));
    }
    const std::vector<double> worth = worthOfGroups(chances, e.passMark);
    // With an exam date the answers left before it decide. When they reach every question not yet
    // seen, every one is seen first, the least valuable first: what is seen last is remembered best
    // on the day. When they do not, the expected gain chooses which questions those answers go to,
    // and of those the most valuable come last. Before the student's pace is known, the expected
    // gain alone orders the questions not yet seen.
    if (!exam)
        budget.reset();
    const bool cover = exam && unseen > 0 && (!budget || *budget >= unseen);
    result.leastFirst = cover && budget;
    // the answers of a rationed budget, at least one
    result.ration = exam && budget && *budget < unseen ? static_cast<size_t>(std::max(1.0, *budget)) : 0;
    for (size_t i = 0; i < e.groups.size(); ++i) {
        const StudyGroup &group = m_groups[size_t(e.groups[i])];
        // Where the pass is all but certain or out of reach every worth is nearly nil; a little
        // for each keeps the choice going by what an answer adds.
        const double groupWorth = (worth[i] + 1e-12) / static_cast<double>(group.questions.size());
        for (const int q : group.questions) {
            const StudyQuestion &question = questions[size_t(q)];
            if (question.right < 1 || question.right > 4)
                continue;
            if (q == avoid) {
                result.avoided = q;
                continue;
            }
            if (cover && question.memory.reviews > 0)
                continue;
            const double nowChance = chance(question, present);
            const double before = chance(question, target);
            const Reviewer &reviewer = m_reviewers[0];
            const double expected = nowChance * reviewer.chance(reviewer(question.memory, present, kRight), target)
                                    + (1 - nowChance) * reviewer.chance(reviewer(question.memory, present, kWrong), target)
                                    - before;
            result.gains.emplace_back(groupWorth * expected, q);
        }
    }
    // Highest gain first; equal gains keep pool order.
    std::stable_sort(result.gains.begin(), result.gains.end(),
                     [](const auto &a, const auto &b) { return a.first > b.first; });
    return result;
}

std::optional<int> StudyModel::choose(int element, int avoid) const
{
    if (element < 0 || static_cast<size_t>(element) >= m_elements.size())
        return std::nullopt;
    const qint64 present = now();
    const std::optional<qint64> exam = examMoment(element, present);
    const Candidates found =
        candidates(m_questions, element, avoid, present, exam ? answersBefore(*exam) : std::nullopt);
    const auto &gains = found.gains;
    if (gains.empty())
        return found.avoided;
    if (found.leastFirst) {
        // the first in pool order of the least valuable
        auto least = gains.end() - 1;
        while (least != gains.begin() && (least - 1)->first == gains.back().first)
            --least;
        return least->second;
    }
    if (found.ration > 0)
        return gains[std::min(found.ration, gains.size()) - 1].second;
    return gains.front().second;
}

std::optional<ReadinessForecast> StudyModel::forecast(int element) const
{
    if (element < 0 || static_cast<size_t>(element) >= m_elements.size())
        return std::nullopt;
    ClearUpperVectorHalves();
    const qint64 present = now();
    const std::optional<qint64> exam = examMoment(element, present);
    if (!exam)
        return std::nullopt;
    int answeredToday = 0;
    const std::optional<double> perDay = pace(present, answeredToday);
    if (!perDay || *perDay < 0.5)
        return std::nullopt;
    if (probabilityOf(m_questions, element, *exam) >= kForecastGoal)
        return std::nullopt;
    // Each day costs a pass over the element's questions for the choice and one for readiness.
    size_t count = 0;
    for (const int g : m_elements[size_t(element)].groups)
        count += m_groups[size_t(g)].questions.size();
    const qint64 sessions = (*exam - present + kDay - 1) / kDay; // today's included
    const double work = static_cast<double>(count) * static_cast<double>(sessions);
    if (work > kForecastWork)
        return std::nullopt;

    ReadinessForecast result;
    result.pace = *perDay;
    // One copy of the memory for all the runs: each puts back what it changed.
    std::vector<StudyQuestion> questions = m_questions;
    const auto runAt = [&](double answers) {
        return runAhead(questions, element, answers, answeredToday, present, *exam);
    };
    std::tie(result.reached, result.atExam) = runAt(*perDay);
    // Short of the goal: the pace that reaches it, by bisection between the student's and a pass
    // of the element a day, where the runs ahead are cheap enough to repeat.
    const int most = static_cast<int>(count);
    if (!result.reached && work * kForecastSearches <= kForecastSearchWork && std::floor(*perDay) < most
        && runAt(most).first) {
        int low = static_cast<int>(std::floor(*perDay)); // falls short
        int high = most;                                  // reaches it
        while (high - low > 1) {
            const int middle = low + (high - low) / 2;
            if (runAt(middle).first)
                high = middle;
            else
                low = middle;
        }
        result.paceNeeded = high;
    }
    return result;
}

std::pair<std::optional<QDate>, double> StudyModel::runAhead(std::vector<StudyQuestion> &questions, int element,
                                                              double perDay, int answeredToday, qint64 present,
                                                              qint64 exam) const
{
    const qint64 sessions = (exam - present + kDay - 1) / kDay; // today's included
    std::vector<int> answered; // each once
    std::vector<char> isAnswered(questions.size(), 0);
    const auto putBack = [&] {
        for (const int q : answered)
            questions[size_t(q)] = m_questions[size_t(q)];
    };
    LocalDays days;
    // Today's answers so far count towards today's pace; a fraction of an answer is carried over.
    double owed = std::max(0.0, perDay - answeredToday);
    double luck = 0; // right answers owed by the chances so far: a right one comes as they add up
    double answersLeft = owed + perDay * static_cast<double>(sessions - 1);
    double readiness = 0;
    for (qint64 k = 0; k < sessions; ++k) {
        const qint64 start = present + k * kDay;
        if (k > 0)
            owed += perDay;
        auto answers = static_cast<size_t>(owed);
        owed -= static_cast<double>(answers);
        qint64 at = start;
        while (answers > 0) {
            // The answers go where the engine would send them; once the questions not yet seen
            // have all been asked, it chooses among all of them again.
            const Candidates found = candidates(questions, element, -1, start, answersLeft);
            if (found.gains.empty())
                break;
            const size_t n = std::min(answers, found.gains.size());
            const size_t rationed = std::min(found.ration, found.gains.size());
            for (size_t i = 0; i < n; ++i) {
                size_t pick = i;
                if (found.leastFirst)
                    pick = found.gains.size() - 1 - i;
                else if (i < rationed)
                    pick = rationed - 1 - i;
                const int q = found.gains[pick].second;
                if (!isAnswered[size_t(q)]) {
                    isAnswered[size_t(q)] = 1;
                    answered.push_back(q);
                }
                StudyQuestion &question = questions[size_t(q)];
                luck += chance(question, at);
                const bool right = luck >= 0.5;
                if (right)
                    luck -= 1;
                review(question, at, right);
                at = std::min(at + 60, exam);
            }
            answers -= n;
            answersLeft = std::max(0.0, answersLeft - static_cast<double>(n));
        }
        readiness = probabilityOf(questions, element, exam);
        if (readiness >= kForecastGoal) {
            putBack();
            return {LocalDays::date(days.dayOf(start)), readiness};
        }
    }
    putBack();
    return {std::nullopt, readiness};
}

int StudyModel::answeredSince(qint64 from) const
{
    const auto first = std::lower_bound(m_events.begin(), m_events.end(), from,
                                        [](const Event &e, qint64 t) { return e.at < t; });
    return static_cast<int>(std::count_if(first, m_events.end(), [](const Event &e) { return e.row; }));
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
    if (current.isEmpty())
        return std::nullopt;
    const std::optional<int> question = questionOf(current);
    int element = question ? elementOf(*question) : -1;
    if (element < 0)
        element = elementIndex(current.left(1));
    return nextQuestion(element, question.value_or(-1));
}

QString SummaryLine(const ElementSummary &summary)
{
    const QString ready = summary.examDate.isValid()
                              ? QStringLiteral("%1% ready on %2").arg(summary.percent).arg(summary.examDate.toString(Qt::ISODate))
                              : QStringLiteral("%1% ready").arg(summary.percent);
    return QStringLiteral("%1: %2; %3 of %4 questions known; %5 of %6 needed")
        .arg(ElementHeading(summary.letter), ready)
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
