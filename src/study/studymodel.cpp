/*
 * Builds and keeps up a StudyModel: load reads the pool's structure, makes question states for it,
 * reads the answer timeline up to a cutoff, can fit the memory's parameters, then replays the
 * events into the states and, with history, into the readiness history. Afterwards advanceTo and
 * apply take events in one by one, and either refit and replay everything or update the history of
 * the elements they touched. A generation counter, raised when events land before later ones or a
 * fit is installed, is what a fit run elsewhere and the kept per-element plans are checked
 * against. The queries (summary, next or missed question, reason, forecast) read the states at
 * now(), and the report functions at the end format summaries as text.
 */
#include "study/studymodel.h"

#include "core/vectorunit.h"
#include "study/choice.h"
#include "study/readiness.h"
#include "study/studyrules.h"

#include <algorithm>

namespace corvane {

namespace {

// Rows this far ahead of the clock still count: clocks of two machines sharing a pool differ.
constexpr qint64 kGrace = kSecondsPerDay;
// Questions asked that a model remembers, of all elements together.
constexpr size_t kAskedKept = 32;

} // namespace

StudyModel StudyModel::load(SqliteDb &db, const std::vector<ProgressRow> &unsaved, const StudyModelOptions &options)
{
    ClearUpperVectorHalves();
    StudyModel model;
    model.m_fixedNow = options.at;
    model.m_clock = options.clock;
    model.m_withHistory = options.history;
    model.m_refitApart = options.refitApart;
    model.m_pool = PoolStructure::read(db);
    model.m_states = QuestionStates(model.m_pool);
    // The cutoff is the fixed moment when given, else the clock plus a day: with the clock at T, a
    // row stamped T+3600 from another machine is read, one at T+90000 is not.
    model.m_timeline.read(db, model.m_pool, unsaved, options.at ? *options.at : options.clock.now() + kGrace);
    // Fitting comes before replay so the states are replayed with the fitted parameters rather
    // than the defaults.
    if (options.fit)
        model.m_states.fit(model.m_timeline.events());
    model.replay();
    return model;
}

StudyModel StudyModel::loadToday(SqliteDb &db, const Clock &clock)
{
    StudyModelOptions options;
    // No fixed moment is set, so now() follows the clock at every call; fit keeps its default.
    options.history = false;
    options.clock = clock;
    return load(db, {}, options);
}

qint64 StudyModel::now() const
{
    return m_fixedNow ? *m_fixedNow : m_clock.now();
}

double StudyModel::chanceAt(int element, qint64 target) const
{
    return ElementPassChance(m_pool, m_states, m_states.memories(), element, target);
}

void StudyModel::replay()
{
    // The history is rebuilt through these callbacks, so each of its points is computed from the
    // states as they are at that point of the replay.
    if (m_withHistory) {
        m_history.replay(
            m_pool, m_states, m_timeline.events(), now(),
            [this](int element, qint64 target) { return chanceAt(element, target); },
            [this](int element, qint64 at) { return expectedScoreAt(element, at).expected; });
    } else {
        m_history.clear();
        m_states.takeAll(m_timeline.events());
    }
}

void StudyModel::refit()
{
    // In-place refit: raising the generation makes any job already handed out fail to land and
    // makes plan() remake its kept plans.
    m_states.fit(m_timeline.events());
    ++m_generation;
    ++m_fits;
    replay();
}

std::optional<RefitJob> StudyModel::takeRefit()
{
    // Only one job is out at a time; m_refitOut stays set until landRefit is called for it.
    if (!m_refitApart || m_refitOut || !m_states.refitDue())
        return std::nullopt;
    m_refitOut = true;
    return RefitJob{m_states.prepareFit(m_timeline.events()), m_generation};
}

bool StudyModel::landRefit(const RefitJob &job, const MemoryParameters &parameters)
{
    // Cleared before the check, so that after a refused job takeRefit can hand out a fresh one,
    // the fit being still due.
    m_refitOut = false;
    // The timeline changed under the job (an answer placed among earlier ones, an in-place refit),
    // so its reviews are stale and its parameters are dropped.
    if (job.generation != m_generation)
        return false;
    ClearUpperVectorHalves();
    m_states.installFit(job.job, parameters);
    ++m_generation;
    ++m_fits;
    replay();
    return true;
}

void StudyModel::historyMoved(const std::vector<int> &elements, qint64 at)
{
    m_history.moved(
        m_pool, elements, at, [this](int element, qint64 target) { return chanceAt(element, target); },
        [this](int element, qint64 when) { return expectedScoreAt(element, when).expected; });
}

void StudyModel::advanceTo(qint64 at)
{
    ClearUpperVectorHalves();
    // Now never goes back: with a fixed now of 1000, advanceTo(900) does nothing; with no fixed
    // now yet, any moment is taken and fixed from then on.
    if (m_fixedNow && at < *m_fixedNow)
        return;
    m_fixedNow = at;
    std::vector<int> touched;
    // admit hands over each waiting event up to `at`; an element may be listed more than once, and
    // questions in no exam group (-1) are left out.
    m_timeline.admit(at, [&](const AnswerEvent &event) {
        m_states.take(event);
        const int element = m_pool.elementOf(event.question);
        if (element >= 0)
            touched.push_back(element);
    });
    // A refit replays the whole log, history included, so the history step below is not needed
    // after it.
    if (m_states.refitDue() && !m_refitApart) {
        refit();
        return;
    }
    if (!touched.empty() && m_withHistory)
        historyMoved(touched, at);
}

void StudyModel::apply(const ProgressRow &row)
{
    ClearUpperVectorHalves();
    std::vector<AnswerEvent> events;
    // One row can yield several events, so all of them are placed below.
    AnswerTimeline::eventsOf(m_pool, events, row.number.toUtf8(), row.at, row.mode, row.correct, row.digest.toLatin1());
    // Only a fixed now makes rows wait; with the clock, every row is taken at once.
    if (m_fixedNow && row.at > *m_fixedNow) {
        // Later than now: it waits with the other rows ahead.
        m_timeline.wait(events);
        return;
    }
    std::vector<int> touched; // elements whose readiness may have changed
    for (const AnswerEvent &event : events) {
        const size_t position = m_timeline.insert(event);
        // Appended at the end, the states take the event on top of what they hold; placed among
        // earlier events, they are recomputed from that position and the generation is raised.
        if (position + 1 == m_timeline.events().size()) {
            m_states.take(event);
        } else {
            m_states.insertedAt(position, m_timeline.events());
            ++m_generation;
        }
        const int element = m_pool.elementOf(event.question);
        if (element >= 0)
            touched.push_back(element);
    }
    if (m_states.refitDue() && !m_refitApart) {
        refit();
        return;
    }
    // The history moves at the later of the row's moment and now, so a row stamped in the past
    // still updates it as of now.
    if (m_withHistory)
        historyMoved(touched, std::max(row.at, now()));
}

void StudyModel::setExamDate(int element, const QDate &date)
{
    // The same date changes nothing; a new one, with history, replays it whole because every
    // readiness target moves with the exam moment.
    if (m_pool.elements().at(size_t(element)).examDate == date)
        return;
    m_pool.setExamDate(element, date);
    if (m_withHistory)
        replay();
}

double StudyModel::probabilityAt(int element, qint64 now) const
{
    return chanceAt(element, examMoment(element, now).value_or(now));
}

double StudyModel::probability(int element) const
{
    return probabilityAt(element, now());
}

ElementSummary StudyModel::summary(int element) const
{
    const StudyElement &e = m_pool.elements().at(size_t(element));
    const qint64 present = now();
    ElementSummary summary;
    summary.letter = e.letter;
    summary.name = e.name;
    // The date is copied only while it applies at this moment; left invalid it means an exam now.
    if (examMoment(element, present))
        summary.examDate = e.examDate;
    summary.probability = probabilityAt(element, present);
    summary.percent = ReadinessPercent(summary.probability);
    summary.passMark = e.passMark;
    summary.honoursMark = e.honoursMark;
    // The honours chance uses the same target moment as the pass chance, with the honours mark as
    // the score needed.
    if (e.honoursMark > 0)
        summary.honoursProbability = ElementPassChance(m_pool, m_states, m_states.memories(), element,
                                                       examMoment(element, present).value_or(present), e.honoursMark);
    summary.groups = static_cast<int>(e.groups.size());
    summary.atPace = chanceAtPace(element);
    for (const StudySubelement &sub : e.subelements) {
        // The element's known and question totals are sums over its subelements, so groups in no
        // subelement are not counted in them.
        ElementSummary::Part part{sub.code, sub.title, 0, 0};
        for (const int g : sub.groups) {
            part.known += m_states.knownIn(g);
            part.total += static_cast<int>(m_pool.groups()[size_t(g)].questions.size());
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
    if (element < 0 || static_cast<size_t>(element) >= m_pool.elements().size())
        return std::nullopt;
    const qint64 present = now();
    const std::optional<qint64> exam = examMoment(element, present);
    // The budget is the number of answers the timeline expects before the exam; with no exam date
    // in force there is none.
    const std::optional<double> budget = exam ? m_timeline.answersBefore(present, *exam) : std::nullopt;
    const std::vector<int> recent = recentAsked(element);
    std::optional<int> next =
        ChooseMixed(FindCandidates(m_pool, m_states, m_states.memories(), element, avoid, present, budget), m_pool,
                    recent);
    // After a run of one subelement, when only it has questions not yet seen, a review of another
    // comes between.
    const int run = RunGroup(m_pool, recent);
    // RunGroup gives -1 when the latest questions make no run, and then the first pick stands.
    if (next && run >= 0 && PartOf(m_pool, *next) == run) {
        next = ChooseMixed(FindCandidates(m_pool, m_states, m_states.memories(), element, avoid, present, budget, false),
                           m_pool, recent);
    }
    return next;
}

std::optional<int> StudyModel::nextMissed(int element, int avoid, const std::vector<int> *among) const
{
    ClearUpperVectorHalves();
    if (element < 0 || static_cast<size_t>(element) >= m_pool.elements().size())
        return std::nullopt;
    // The found candidates are gains paired with their question, plus the avoided question held
    // apart as a fallback.
    Candidates found = FindMissed(m_pool, m_states, element, avoid, now());
    if (among) {
        const auto outside = [among](const std::pair<double, int> &gain) {
            return std::find(among->begin(), among->end(), gain.second) == among->end();
        };
        // Only the questions in `among` stay, and the avoided one is also dropped when it lies
        // outside them, so the fallback never leaves the list.
        found.gains.erase(std::remove_if(found.gains.begin(), found.gains.end(), outside), found.gains.end());
        if (found.avoided && std::find(among->begin(), among->end(), *found.avoided) == among->end())
            found.avoided.reset();
        // In the order of their worth, not mixed: the exam's misses are what the student asked for.
        return Choose(found);
    }
    return ChooseMixed(found, m_pool, recentAsked(element));
}

int StudyModel::missedCount(int element) const
{
    int count = 0;
    for (const int g : m_pool.elements().at(size_t(element)).groups) {
        for (const int q : m_pool.groups()[size_t(g)].questions)
            count += m_pool.questions()[size_t(q)].askable() && m_states.record(q).missed ? 1 : 0;
    }
    return count;
}

const StudyPlan *StudyModel::plan(int element) const
{
    if (element < 0 || static_cast<size_t>(element) >= m_pool.elements().size())
        return nullptr;
    const qint64 present = now();
    const std::optional<qint64> exam = examMoment(element, present);
    const std::optional<StudyPace> pace = m_timeline.studyPace(present);
    if (!exam || !pace)
        return nullptr;
    LocalDays days;
    const qint64 day = days.dayOf(present);
    // The end of the day before is the start of today; lower_bound relies on the events being
    // sorted by moment and counts those before it.
    const qint64 begin = LocalDays::endOf(day - 1);
    const auto &events = m_timeline.events();
    const auto before = static_cast<size_t>(
        std::lower_bound(events.begin(), events.end(), begin, [](const AnswerEvent &e, qint64 t) { return e.at < t; })
        - events.begin());
    m_plans.resize(m_pool.elements().size());
    std::optional<KeptPlan> &kept = m_plans[size_t(element)];
    // Any change of key remakes the plan: an answer given today leaves `before` as it was and the
    // plan is kept, while an answer inserted into yesterday changes `before` and the generation
    // and the plan is made again.
    if (!kept || kept->day != day || kept->exam != *exam || kept->generation != m_generation || kept->before != before
        || kept->perDay != pace->perDay || kept->firstDay != pace->firstDay) {
        kept = KeptPlan{day, *exam, m_generation, before, pace->perDay, pace->firstDay,
                        PlanStudy(m_pool, m_states, m_timeline, element, present)};
    }
    // The pointer refers to the kept entry, which a later call for the same element may replace.
    return kept->plan ? &*kept->plan : nullptr;
}

int StudyModel::unseenCount(int element, int *questions) const
{
    int unseen = 0;
    int askable = 0;
    for (const int g : m_pool.elements().at(size_t(element)).groups) {
        for (const int q : m_pool.groups()[size_t(g)].questions) {
            if (!m_pool.questions()[size_t(q)].askable())
                continue;
            ++askable;
            // A question with no review in its memory counts as not yet seen.
            unseen += m_states.memory(q).memory.reviews == 0 ? 1 : 0;
        }
    }
    if (questions)
        *questions = askable;
    return unseen;
}

std::optional<PaceChance> StudyModel::chanceAtPace(int element) const
{
    const StudyPlan *made = plan(element);
    if (!made)
        return std::nullopt;
    // No plan (no exam date in force or no pace yet) means no chance at pace.
    return ChanceOfPlan(m_pool, m_states, *made, element);
}

ExpectedScore StudyModel::expectedScoreAt(int element, qint64 present) const
{
    const StudyElement &e = m_pool.elements().at(size_t(element));
    ExpectedScore score;
    score.size = static_cast<int>(e.groups.size());
    score.passMark = e.passMark;
    for (const int g : e.groups) {
        const std::vector<int> &questions = m_pool.groups()[size_t(g)].questions;
        double sum = 0;
        for (const int q : questions)
            sum += m_states.chance(m_states.memory(q), present);
        // Each group adds the mean chance of its questions: chances 1, 1, 0.5 and 0.5 add 0.75; an
        // empty group adds 0 yet still counts in `size`.
        score.expected += questions.empty() ? 0 : sum / static_cast<double>(questions.size());
    }
    return score;
}

QuestionReason StudyModel::reasonFor(int question, bool missedFirst) const
{
    QuestionReason reason;
    const int element = m_pool.elementOf(question);
    if (missedFirst) {
        reason.kind = QuestionReason::Kind::Missed;
        const bool missed = m_states.record(question).missed;
        // The question being asked is taken off the count: 12 missed, this one among them, leaves
        // 11.
        reason.missedLeft = element < 0 ? 0 : missedCount(element) - (missed ? 1 : 0);
        return reason;
    }
    if (m_states.memory(question).memory.reviews == 0) {
        reason.kind = QuestionReason::Kind::New;
        if (element >= 0) {
            reason.unseen = unseenCount(element, &reason.questions);
            reason.missed = missedCount(element);
            const qint64 present = now();
            if (const std::optional<StudyPace> pace = m_timeline.studyPace(present))
                reason.pace = pace->perDay;
            // New questions before misses when the answers left do not reach every question.
            if (const std::optional<qint64> exam = examMoment(element, present)) {
                const std::optional<double> budget = m_timeline.answersBefore(present, *exam);
                // With 100 unseen questions and 60 answers expected before the exam, the reason is
                // rationed.
                reason.rationed = budget && *budget < reason.unseen;
            }
        }
        return reason;
    }
    const QuestionRecord &record = m_states.record(question);
    reason.kind = record.missed ? QuestionReason::Kind::ReviewWrong : QuestionReason::Kind::ReviewRight;
    LocalDays days;
    // Clamped at 0, so a review stamped after today by a machine ahead shows as today.
    reason.daysAgo = static_cast<int>(std::max<qint64>(0, days.dayOf(now()) - days.dayOf(record.reviewedAt)));
    return reason;
}

void StudyModel::noteAsked(int question)
{
    // Asked again before anything else was: still one question asked.
    if (question < 0 || (!m_asked.empty() && m_asked.back() == question))
        return;
    // At 32 kept, the oldest is dropped before the new one is added.
    if (m_asked.size() == kAskedKept)
        m_asked.erase(m_asked.begin());
    m_asked.push_back(question);
}

std::vector<int> StudyModel::recentAsked(int element) const
{
    std::vector<int> recent;
    // All the element's kept: the run rule looks at the latest three, ties at the group asked
    // longest ago.
    for (auto it = m_asked.rbegin(); it != m_asked.rend(); ++it) {
        if (m_pool.elementOf(*it) == element)
            recent.insert(recent.begin(), *it);
    }
    return recent;
}

QStringList StudyModel::askedNumbers() const
{
    QStringList numbers;
    for (const int q : m_asked)
        numbers << m_pool.questions()[size_t(q)].number;
    return numbers;
}

void StudyModel::restoreAsked(const QStringList &numbers)
{
    m_asked.clear();
    for (const QString &number : numbers) {
        // Numbers no longer in the pool are skipped; noteAsked drops immediate repeats and keeps
        // at most 32.
        if (const std::optional<int> q = questionOf(number))
            noteAsked(*q);
    }
}

std::optional<ReadinessForecast> StudyModel::forecast(int element) const
{
    const StudyPlan *made = plan(element);
    if (!made)
        return std::nullopt;
    return Forecast(m_pool, m_states, m_timeline, element, now(), made);
}

std::optional<int> StudyModel::questionOf(const QString &number) const
{
    const int found = m_pool.firstOf(StudyNumber(number));
    // A number the pool does not hold gives nothing.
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
    // For a number not in the pool, the element is taken from its first character; an unknown
    // letter gives -1, and nextQuestion then returns nothing.
    int element = question ? elementOf(*question) : -1;
    if (element < 0)
        element = elementIndex(current.left(1));
    return nextQuestion(element, question.value_or(-1));
}

QString SummaryLine(const ElementSummary &summary)
{
    QString ready;
    // The headline depends on whether an exam date applies and a pace chance exists, with its own
    // wording on the exam's day.
    if (summary.examDate.isValid() && summary.atPace && summary.atPace->examToday)
        ready = QStringLiteral("%1% likely to pass on %2, today")
                    .arg(ReadinessPercent(summary.atPace->chance))
                    .arg(summary.examDate.toString(Qt::ISODate));
    else if (summary.examDate.isValid() && summary.atPace)
        ready = QStringLiteral("%1% likely to pass on %2 at %3 a day (if you stopped today: %4%)")
                    .arg(ReadinessPercent(summary.atPace->chance))
                    .arg(summary.examDate.toString(Qt::ISODate))
                    .arg(summary.atPace->pace)
                    .arg(summary.percent);
    else if (summary.examDate.isValid())
        ready = QStringLiteral("%1% likely to pass on %2 if you stopped today")
                    .arg(summary.percent)
                    .arg(summary.examDate.toString(Qt::ISODate));
    else
        ready = QStringLiteral("%1% likely to pass today").arg(summary.percent);
    // The honours part is added after whichever headline was chosen.
    if (summary.honoursProbability)
        ready += QStringLiteral(" (%1% with honours, %2 right)")
                     .arg(ReadinessPercent(*summary.honoursProbability))
                     .arg(summary.honoursMark);
    return QStringLiteral("%1: %2; %3 of %4 questions known; %5 of %6 needed")
        .arg(ElementHeading(summary.name, summary.letter), ready)
        .arg(summary.known)
        .arg(summary.questions)
        .arg(summary.passMark)
        .arg(summary.groups);
}

QString PartLine(const ElementSummary::Part &part)
{
    // Without a title the code stands alone.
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
