/*
 * Routes every answer to the pool's progress log and keeps an in-memory study model in step with
 * it. Writes go through store(), which sets aside rows the pool refuses one by one, and
 * storeFollowing(), which reopens the pool once when its file was moved. Rows and texts that
 * cannot be written at all wait in m_kept and m_keptTexts, and are retried by the timer, the next
 * record() or retryKept(). model() reads lazily, reading again when the pool's data version
 * changes or after a new clock, a reopened pool or stored older work, and it carries the asked
 * list across reads. Fits run on a separate thread, and a read counter drops outcomes meant for an
 * older model.
 */
#include "study/studysession.h"

#include "core/runtimeerror.h"
#include "pool/hintnote.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "pool/readsnapshot.h"
#include "pool/sqlite.h"
#include "study/studyrules.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTime>

#include <algorithm>

namespace corvane {

namespace {

// How often kept rows are offered to the pool again, and how long such a try waits for a lock:
// a window must not freeze while the pool is busy.
constexpr int kRetryMilliseconds = 5000;
constexpr int kShortTryMilliseconds = 200;

} // namespace

// The timer is started only by keep() and keepText(). Each tick waits at most
// kShortTryMilliseconds for a lock.
StudySession::StudySession(std::shared_ptr<PoolStore> store, const StudyModelOptions &options, bool followOthers)
    : m_store(std::move(store))
    , m_options(options)
    , m_clock(options.clock)
    , m_followOthers(followOthers)
{
    m_retry.setObjectName(QStringLiteral("keptRetry"));
    m_retry.setParent(this); // found by tests, which tick it rather than wait
    m_retry.setInterval(kRetryMilliseconds);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        // A throw, whether from the wait or from retryKept, leaves kept rows and texts in place
        // and the timer running.
        try {
            const ShortBusyWait shortWait(m_store->db(), kShortTryMilliseconds);
            retryKept();
        } catch (const RuntimeError &) {
            // Still refused: the next tick tries again.
        }
    });
}

// recordLearn passes !isReadOnly() as `later`, so a read-only pool gets the wording that ends with
// Corvane closing.
QString CannotSaveProgressMessage(const QString &reason, bool later)
{
    if (!later)
        return QStringLiteral("Your progress cannot be saved: %1. It is kept until Corvane closes.").arg(reason);
    return QStringLiteral("Your answers cannot be saved in the pool right now: %1. Corvane keeps them and saves "
                          "them as soon as the pool takes them again.")
        .arg(reason);
}

StudySession::~StudySession()
{
    // A QThread must not be destroyed while it is running, so this waits for any fit to end first.
    if (m_fitThread) {
        m_fitThread->wait();
        delete m_fitThread;
    }
}

void StudySession::startRefit()
{
    // At most one fit runs at a time, and without a model there is nothing to fit.
    if (!m_model || m_fitThread)
        return;
    std::optional<RefitJob> taken = m_model->takeRefit();
    if (!taken)
        return;
    // The job and outcome are held by shared pointers captured by both the thread's lambda and the
    // finished handler, so they outlive whichever ends first.
    const auto job = std::make_shared<const RefitJob>(std::move(*taken));
    const auto outcome = std::make_shared<MemoryParameters>();
    m_fitThread = QThread::create([job, outcome] { *outcome = QuestionStates::fitOf(job->job.data); });
    // Records the read counter at start. If the model is read again before the fit ends, the
    // outcome belongs to an older model and is not landed.
    const quint64 read = m_modelRead;
    connect(m_fitThread, &QThread::finished, this, [this, job, outcome, read] {
        // Gone at once rather than later: a program that ends next must not leave it behind.
        m_fitThread->wait();
        delete m_fitThread;
        m_fitThread = nullptr;
        // changed() is emitted only when landRefit accepts the outcome.
        if (m_model && read == m_modelRead && m_model->landRefit(*job, *outcome))
            Q_EMIT changed();
        startRefit(); // due again, or since
    });
    m_fitThread->start(QThread::LowPriority);
}

void StudySession::setClock(const Clock &clock)
{
    m_clock = clock;
    m_options.clock = clock;
    // The asked list survives the dropped model in m_asked, and model() restores it into the next
    // read.
    if (m_model)
        m_asked = m_model->askedNumbers();
    // The model is dropped rather than updated, so the next model() call reads it again with the
    // new clock in m_options.
    m_model.reset();
}

std::vector<size_t> StudySession::store(const std::vector<ProgressRow> &rows)
{
    // A read-only refusal carries its own cause, so callers can tell a pool that will never take
    // the rows.
    if (m_store->isReadOnly())
        throw RuntimeError::reasonOnly(m_store->readOnlyReason()).withCause(RuntimeError::Cause::ReadOnly);
    // First, all rows are appended in one go. Errors for which passes() is true propagate
    // unchanged, and any other error falls through to the row-by-row append below.
    try {
        ProgressLog::append(m_store->db(), rows);
        return {};
    } catch (const RuntimeError &error) {
        if (error.passes())
            throw;
    }
    // A row the pool refuses for a reason of its own would hold up every later one for ever.
    QString reason;
    // appendLeavingOut returns the indexes of rows it could not write and fills `reason`. Those
    // rows move to m_setAside, which model() still feeds into every read, and the rest are stored.
    const std::vector<size_t> refused = ProgressLog::appendLeavingOut(m_store->db(), rows, reason);
    QStringList numbers;
    for (const size_t i : refused) {
        m_setAside.push_back(rows[i]);
        numbers << rows[i].number;
    }
    if (!refused.empty())
        Q_EMIT rowsSetAside(numbers, reason);
    // Empty when the first append succeeded.
    return refused;
}

bool StudySession::followMovedPool()
{
    // With no file at the path, there is nothing to follow, and the caller rethrows its error.
    if (!QFileInfo::exists(m_store->path()))
        return false;
    try {
        m_store->reopen();
    } catch (const RuntimeError &) {
        return false; // not a pool there (yet)
    }
    // Another file: the model is read from it again, with what is kept.
    if (m_model)
        m_asked = m_model->askedNumbers();
    m_model.reset();
    Q_EMIT poolReopened();
    return true;
}

std::vector<size_t> StudySession::storeFollowing(const std::vector<ProgressRow> &rows)
{
    try {
        return store(rows);
    } catch (const RuntimeError &error) {
        // Only a Moved error earns a second try, and only when a pool opens again at the path;
        // errors from that try propagate.
        if (error.cause() != RuntimeError::Cause::Moved || !followMovedPool())
            throw;
    }
    return store(rows);
}

void StudySession::record(const std::vector<ProgressRow> &rows)
{
    if (rows.empty())
        return;
    if (m_kept.empty()) {
        storeFollowing(rows);
    } else {
        // The kept rows first, in one transaction with these: the log keeps the order answered.
        std::vector<ProgressRow> all = m_kept;
        all.insert(all.end(), rows.begin(), rows.end());
        std::vector<size_t> refused;
        {
            // The short lock wait applies only while the combined rows are written.
            const ShortBusyWait shortWait(m_store->db(), kShortTryMilliseconds);
            refused = storeFollowing(all);
        }
        const size_t kept = m_kept.size();
        // Indexes below `kept` are kept rows, and those refused were set aside by store(), so
        // keptStored counts only kept rows that reached the log. For example, 3 kept rows with
        // refused indexes {1, 4} give 2.
        const auto refusedKept = std::count_if(refused.begin(), refused.end(), [kept](size_t i) { return i < kept; });
        // Reached only when storeFollowing returned. If it throws, the kept rows stay, and the new
        // rows are neither stored nor applied to the model.
        m_kept.clear();
        // The timer keeps running while texts are still waiting.
        if (m_keptTexts.empty())
            m_retry.stop();
        Q_EMIT keptStored(int(kept) - int(refusedKept));
    }
    if (!m_keptTexts.empty()) {
        // The rows are already stored, so a text failure does not undo them; the text stays
        // queued.
        try {
            storeTexts();
        } catch (const RuntimeError &) {
            // The timer tries again.
        }
    }
    // The model is updated only after storing. Without a model, the next model() read finds the
    // rows in the log.
    if (m_model) {
        for (const ProgressRow &row : rows)
            m_model->apply(row);
    }
    startRefit();
    Q_EMIT changed();
}

void StudySession::keep(const std::vector<ProgressRow> &rows)
{
    if (rows.empty())
        return;
    // Kept rows are applied to the model at once, and model() also passes m_kept into every fresh
    // read, so they count before they reach the log.
    m_kept.insert(m_kept.end(), rows.begin(), rows.end());
    if (m_model) {
        for (const ProgressRow &row : rows)
            m_model->apply(row);
    }
    // A pool opened read-only never takes them: nothing to try again.
    if (!m_store->isReadOnly())
        m_retry.start();
    startRefit();
    Q_EMIT changed();
}

void StudySession::keepText(const KeptText &text)
{
    m_keptTexts.push_back(text);
    if (!m_store->isReadOnly())
        m_retry.start();
}

void StudySession::storeText(const KeptText &text)
{
    if (m_store->isReadOnly())
        throw RuntimeError::reasonOnly(m_store->readOnlyReason()).withCause(RuntimeError::Cause::ReadOnly);
    // A hint replaces the text of an existing hint row for that number. A hint with no such row,
    // and every note, goes through storeNote.
    if (text.kind == KeptText::Kind::Hint) {
        // The hint typed into the trainer's box replaces its question's hint text.
        const std::vector<std::int64_t> hints = m_store->find(HintField::GN, text.number);
        if (!hints.empty()) {
            m_store->update(HintsTable(), hints.front(), {{FieldIndex(HintField::Hints), text.text}});
            return;
        }
    }
    storeNote(text.number, text.text);
}

void StudySession::storeTexts()
{
    // Texts are stored front first and erased only after success, so a throw leaves the failed
    // text and all later ones queued in order.
    while (!m_keptTexts.empty()) {
        try {
            storeText(m_keptTexts.front());
        } catch (const RuntimeError &error) {
            if (error.cause() != RuntimeError::Cause::Moved || !followMovedPool())
                throw;
            storeText(m_keptTexts.front());
        }
        m_keptTexts.erase(m_keptTexts.begin());
    }
}

bool StudySession::storeNote(const QString &number, const QString &text)
{
    // An exact match comes first. Otherwise the model's questions are scanned case-insensitively
    // against the trimmed number, which may read the model.
    const std::vector<std::int64_t> rowids = m_store->find(PoolField::GNumber, number);
    if (!rowids.empty())
        return AddHintWhereNone(*m_store, rowids.front(), text);
    // A number stored with spaces around it, as the engine's questions are found without them.
    const QString wanted = number.trimmed();
    for (const StudyQuestion &question : model().questions()) {
        if (question.number.compare(wanted, Qt::CaseInsensitive) == 0)
            return AddHintWhereNone(*m_store, question.rowid, text);
    }
    // Also false when no question has that number.
    return false;
}

void StudySession::retryKept()
{
    if (!m_kept.empty()) {
        const std::vector<size_t> refused = storeFollowing(m_kept);
        // Refused rows were set aside by store(), so they are not counted as stored.
        const int stored = int(m_kept.size() - refused.size());
        m_kept.clear();
        // Our own write leaves the model as it is: it holds these rows already.
        Q_EMIT keptStored(stored);
    }
    // Texts follow the rows. The timer stops only when both succeed, since any throw skips the
    // stop.
    storeTexts();
    m_retry.stop();
}

void StudySession::forgetKept()
{
    // The model keeps the effect of the dropped rows, but a later read no longer includes them
    // unless they are in the log.
    m_kept.clear();
    m_keptTexts.clear();
    m_retry.stop();
}

void StudySession::storeKeptWork(const KeptWork &work)
{
    if (!work.answers.empty()) {
        // Errors here propagate before any text is kept or the model is dropped.
        storeFollowing(work.answers);
        // Read again: these answers are older than the model's.
        if (m_model)
            m_asked = m_model->askedNumbers();
        m_model.reset();
    }
    // The answers are in the log now; a text the pool refuses waits with this session's.
    for (const KeptText &text : work.texts)
        keepText(text);
    // A text failure is swallowed; the texts stay in m_keptTexts.
    try {
        storeTexts();
    } catch (const RuntimeError &) {
    }
    Q_EMIT changed();
}

StudyModel &StudySession::model()
{
    // Without followOthers the stored version is reused, so only a dropped model causes a read.
    std::int64_t version = m_dataVersion;
    if (m_followOthers) {
        try {
            version = m_store->dataVersion();
        } catch (const RuntimeError &) {
            // A pool busy with another writer: the model read last stays until it can be asked.
            if (!m_model)
                throw;
        }
    }
    if (!m_model || version != m_dataVersion) {
        const ReadSnapshot snapshot(m_store->db()); // one wait for a busy writer, not one a query
        // Taken from the old model or, when there is none, from m_asked, and restored into the new
        // model after the read.
        const QStringList asked = m_model ? m_model->askedNumbers() : m_asked;
        // Rows set aside are the student's answers too, only not in the log.
        std::vector<ProgressRow> unsaved = m_setAside;
        unsaved.insert(unsaved.end(), m_kept.begin(), m_kept.end());
        m_model = StudyModel::load(m_store->db(), unsaved, m_options);
        // Incremented on every read. This stops any fit started on the previous model from landing
        // and changes readiness.estimate.
        ++m_modelRead;
        m_model->restoreAsked(asked);
        m_dataVersion = version;
    }
    return *m_model;
}

StudyModel &StudySession::reloadModel()
{
    if (m_model)
        m_asked = m_model->askedNumbers();
    m_model.reset();
    return model();
}

QDate StudySession::examDate(const QString &letter)
{
    const QString wanted = StudyNumber(letter).toUpper();
    QDate found;
    // A later row for the same letter overrides an earlier one. No row, or a date that does not
    // parse as yyyy-MM-dd, gives an invalid QDate.
    for (const ExamDateRow &row : ReadExamDates(m_store->db())) {
        if (StudyNumber(row.element).toUpper() == wanted)
            found = QDate::fromString(StudyNumber(row.date), QStringLiteral("yyyy-MM-dd"));
    }
    return found;
}

void StudySession::setExamDate(const QString &letter, const QDate &date)
{
    const QString element = StudyNumber(letter).toUpper();
    // An invalid date clears the stored one.
    if (date.isValid())
        SetExamDate(m_store->db(), element, date.toString(QStringLiteral("yyyy-MM-dd")));
    else
        ClearExamDate(m_store->db(), element);
    // The model is updated in place rather than dropped, when the letter names one of its
    // elements.
    if (m_model) {
        const int index = m_model->elementIndex(element);
        if (index >= 0)
            m_model->setExamDate(index, date);
    }
    Q_EMIT changed();
}

ElementReadiness StudySession::readiness(int element)
{
    const StudyModel &model = this->model();
    const ElementSummary summary = model.summary(element);
    ElementReadiness readiness;
    readiness.letter = summary.letter;
    readiness.name = summary.name;
    readiness.examDate = summary.examDate;
    readiness.probability = summary.probability;
    readiness.percent = summary.percent;
    const ExpectedScore score = model.expectedScore(element);
    readiness.expectedScore = score.expected;
    readiness.examSize = score.size;
    readiness.passMark = score.passMark;
    readiness.honoursMark = summary.honoursMark;
    readiness.honoursProbability = summary.honoursProbability;
    // The pace fields keep their defaults when there is no chance at pace.
    if (const std::optional<PaceChance> atPace = model.chanceAtPace(element)) {
        readiness.chanceAtPace = atPace->chance;
        readiness.pace = atPace->pace;
        readiness.atPaces = atPace->atPaces;
        readiness.firstDay = atPace->firstDay;
        readiness.examToday = atPace->examToday;
        readiness.honoursAtPace = atPace->honours;
    }
    const qint64 present = model.now();
    const std::optional<StudyPace> pace = model.timeline().studyPace(present);
    readiness.studiedToday = pace ? pace->studiedToday : 0;
    readiness.unseen = model.unseenCount(element, &readiness.questions);
    readiness.missed = model.missedCount(element);
    // Puts the read counter in the high 32 bits and the model's fit count below, so a new read or
    // a new fit changes the value. For example, the second read after 5 fits gives (2 << 32) + 5.
    readiness.estimate = (m_modelRead << 32) + model.fits();
    if (const std::optional<qint64> exam = model.examMoment(element, present)) {
        LocalDays days;
        // Counts whole local calendar days between now and the exam moment.
        readiness.daysLeft = static_cast<int>(days.dayOf(*exam) - days.dayOf(present));
    }
    return readiness;
}

std::optional<int> StudySession::nextQuestion(int element, int avoid)
{
    return ask(element, avoid, false);
}

std::optional<int> StudySession::nextMissed(int element, int avoid, const std::vector<int> *among)
{
    return ask(element, avoid, true, among);
}

std::optional<int> StudySession::ask(int element, int avoid, bool missed, const std::vector<int> *among)
{
    StudyModel &model = this->model();
    const std::optional<int> next = missed ? model.nextMissed(element, avoid, among) : model.nextQuestion(element, avoid);
    // Only a question actually chosen is noted as asked.
    if (next)
        model.noteAsked(*next);
    return next;
}

int StudySession::answeredToday()
{
    const StudyModel &model = this->model();
    // Midnight of the current local day by the session's clock, so the count starts at the
    // beginning of today.
    const QDate today = QDateTime::fromSecsSinceEpoch(model.now()).date();
    return model.answeredSince(QDateTime(today, QTime(0, 0)).toSecsSinceEpoch());
}

ProgressRow StudySession::rowOf(int question, AnswerMode mode, bool right)
{
    const StudyQuestion &asked = model().questions().at(size_t(question));
    return {asked.number, now(), mode, right, asked.digestText()};
}

LearnAnswer StudySession::recordLearn(int question, int choice)
{
    const StudyQuestion asked = model().questions().at(size_t(question));
    LearnAnswer answer;
    answer.rightChoice = asked.right;
    // Only choices 1 to 4 can be right; any other choice is judged wrong.
    answer.right = choice >= 1 && choice <= 4 && choice == asked.right;
    const ProgressRow row = rowOf(question, AnswerMode::Learn, answer.right);
    try {
        record({row});
    } catch (const RuntimeError &error) {
        // The message is set only for the first row kept since the kept list was last emptied, so
        // the student is told once.
        const bool first = m_kept.empty();
        keep({row});
        if (first)
            answer.message = CannotSaveProgressMessage(error.reason(), !m_store->isReadOnly());
    }
    return answer;
}

} // namespace corvane
