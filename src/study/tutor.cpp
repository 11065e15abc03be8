/*
 * Answers the tutor's command lines one at a time. reply() drops the line break, splits the words,
 * checks the command's form and TIME, then hands off to next, nextMissed or answer, or reads
 * readiness or chance straight from the model. Each accepted command first brings the model to its
 * TIME through moveTo, which refits once, on the first command; m_latest then holds that TIME and
 * feeds the clock the constructor installs. A question asked stays the one asked until an answer
 * is stored, which clears it and records the question answered for the next pick.
 */
#include "study/tutor.h"

#include "core/runtimeerror.h"
#include "pool/poolstore.h"
#include "study/studyrules.h"

#include <limits>

namespace corvane {

namespace {

// Every refusal starts with the word error, followed by its reason in UTF-8.
QByteArray error(const QString &reason)
{
    return "error " + reason.toUtf8();
}

// The session reads the log as of each command's TIME, and never again from the pool: every
// row the tutor writes it takes in itself. The fit comes with the first command.
StudyModelOptions tutorOptions()
{
    StudyModelOptions options;
    options.at = std::numeric_limits<qint64>::min(); // every row waits until a TIME lets it in
    options.history = false;
    // The fit is left to moveTo, which refits once the first command's time is known.
    options.fit = false;
    return options;
}

// Runs of spaces and tabs split the line, so leading, trailing or doubled blanks give no empty
// words: " a\t b " gives a and b. The words are views into `line` and live only as long as it
// does.
QList<QByteArrayView> wordsOf(QByteArrayView line)
{
    QList<QByteArrayView> words;
    qsizetype i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        const qsizetype start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t')
            ++i;
        if (i > start)
            words << line.sliced(start, i - start);
    }
    return words;
}

} // namespace

Tutor::Tutor(std::shared_ptr<PoolStore> store, const QString &element, const std::optional<QDate> &examDate)
    : m_session(std::move(store), tutorOptions(), false)
{
    // Before any command the clock reads the smallest qint64, so every row of the log waits until
    // the first TIME lets it in.
    m_session.setClock(Clock([this] { return m_latest.value_or(std::numeric_limits<qint64>::min()); }));
    StudyModel &model = m_session.model();
    const QString letter = StudyNumber(element).toUpper();
    // An empty letter takes the first element, index 0, once the model is known to have one.
    if (letter.isEmpty()) {
        if (model.elements().empty())
            throw RuntimeError::reasonOnly(QStringLiteral("the pool holds no exam questions"));
        m_element = 0;
    } else {
        // A negative index means the letter names no element of the pool.
        m_element = model.elementIndex(letter);
        if (m_element < 0)
            throw RuntimeError::reasonOnly(QStringLiteral("the pool holds no exam questions of element %1").arg(element));
    }
    if (examDate)
        model.setExamDate(m_element, *examDate);
    // The lookup covers this element only, with upper-case keys so that any case matches; where a
    // number stands for several questions, the first met in group order keeps the entry.
    for (const int g : model.elements()[size_t(m_element)].groups) {
        for (const int q : model.groups()[size_t(g)].questions) {
            const QString number = model.questions()[size_t(q)].number.toUpper();
            if (!m_byNumber.contains(number))
                m_byNumber.insert(number, q);
        }
    }
}

// Only a TIME strictly earlier than the latest accepted is refused: an equal TIME passes, and so
// does every TIME before the first command.
bool Tutor::inOrder(qint64 at, QByteArray *reply) const
{
    if (m_latest && at < *m_latest) {
        *reply = error(QStringLiteral("the time is earlier than the latest accepted, %1").arg(LogTimestamp(*m_latest)));
        return false;
    }
    return true;
}

void Tutor::moveTo(qint64 at)
{
    StudyModel &model = m_session.model();
    // Read before the caller sets m_latest. m_fitted stops a second refit after a refused answer,
    // which moves the model without setting m_latest.
    const bool first = !m_latest && !m_fitted;
    model.advanceTo(at);
    if (first) {
        model.refit(); // on the log up to the first command's time
        m_fitted = true;
    }
}

std::optional<QByteArray> Tutor::reply(QByteArrayView line)
{
    // Trailing CR and LF are dropped, so CRLF lines parse the same as LF lines.
    while (!line.isEmpty() && (line.back() == '\r' || line.back() == '\n'))
        line.chop(1);
    const QList<QByteArrayView> words = wordsOf(line);
    if (words.isEmpty() || words.first().startsWith('#'))
        return std::nullopt;
    const QByteArrayView command = words.first();
    auto usage = [](const char *form) { return error(QStringLiteral("expected \"%1\"").arg(QLatin1String(form))); };
    // `form` both checks that the command is known and gives the usage text when the word count is
    // wrong.
    const char *form = command == "next"        ? "next TIME\" or \"next TIME missed"
                       : command == "answer"    ? "answer TIME NUMBER CHOICE"
                       : command == "readiness" ? "readiness TIME"
                       : command == "chance"    ? "chance TIME"
                                                : nullptr;
    if (!form)
        return error(QStringLiteral("unknown command \"%1\"").arg(QString::fromUtf8(command)));
    const qsizetype wanted = command == "answer" ? 4 : 2;
    // "next T missed" has three words, not the two wanted, but passes through `missed`; "next T
    // other" and "readiness T missed" are refused.
    const bool missed = command == "next" && words.size() == 3 && words.at(2) == "missed";
    if (words.size() != wanted && !missed)
        return usage(form);
    const std::optional<qint64> at = LogSeconds(words.at(1));
    if (!at)
        return error(QStringLiteral("bad time \"%1\": expected YYYY-MM-DDTHH:MM:SSZ").arg(QString::fromUtf8(words.at(1))));
    // A real log takes no answer from the future: it would count once its day came.
    if (!m_simulation && *at > SystemNow() + kSecondsPerDay)
        return error(QStringLiteral("the time %1 is more than a day ahead of the clock").arg(QString::fromUtf8(words.at(1))));

    QByteArray reply;
    StudyModel &model = m_session.model();
    // An answer checks its order only after its number and choice, so those faults are reported
    // first.
    if (command != "answer" && !inOrder(*at, &reply))
        return reply;
    if (command == "next") {
        moveTo(*at);
        // Set after moveTo, so moveTo can still see the first command as the first.
        m_latest = *at;
        return missed ? nextMissed() : next(*at);
    }
    if (command == "readiness") {
        moveTo(*at);
        m_latest = *at;
        return "readiness " + QByteArray::number(model.probabilityAt(m_element, *at), 'f', 4);
    }
    if (command == "chance") {
        moveTo(*at);
        m_latest = *at;
        const std::optional<PaceChance> chance = model.chanceAtPace(m_element);
        // No chance at all is answered "chance none", not as an error.
        return chance ? "chance " + QByteArray::number(chance->chance, 'f', 4) : QByteArray("chance none");
    }
    const QString number = QString::fromUtf8(words.at(2)).toUpper();
    const auto found = m_byNumber.constFind(number);
    if (found == m_byNumber.constEnd())
        return error(QStringLiteral("no question %1 in element %2")
                         .arg(QString::fromUtf8(words.at(2)), model.elements()[size_t(m_element)].letter));
    const StudyQuestion &question = model.questions()[size_t(*found)];
    // A question whose stored right choice is outside 1-4 cannot be judged and is refused before
    // the model moves.
    if (question.right < 1 || question.right > 4)
        return error(QStringLiteral("question %1 has no right choice 1-4 in its answer field").arg(question.number));
    const QByteArrayView choiceText = words.at(3);
    if (choiceText.size() != 1 || choiceText[0] < '1' || choiceText[0] > '4')
        return error(QStringLiteral("choice \"%1\" is not 1, 2, 3 or 4").arg(QString::fromUtf8(choiceText)));
    if (!inOrder(*at, &reply))
        return reply;
    // Subtracting '0' turns the digit into the choice, 1 to 4.
    return answer(*at, *found, choiceText[0] - '0');
}

QByteArray Tutor::next(qint64 at)
{
    Q_UNUSED(at);
    StudyModel &model = m_session.model();
    // Repeated next commands give the same question until an answer is stored, and noteAsked runs
    // only when a new one is picked; `at` is unused because moveTo has already brought the model
    // there.
    if (!m_asked) {
        m_asked = model.nextQuestion(m_element, m_answered);
        if (m_asked)
            model.noteAsked(*m_asked);
    }
    if (!m_asked)
        return error(QStringLiteral("no question of element %1 can be asked: none has a right choice 1-4")
                         .arg(model.elements()[size_t(m_element)].letter));
    return "ask " + model.questions()[size_t(*m_asked)].number.toUtf8();
}

QByteArray Tutor::nextMissed()
{
    StudyModel &model = m_session.model();
    if (!m_askedMissed) {
        m_askedMissed = model.nextMissed(m_element, m_answered);
        if (m_askedMissed)
            model.noteAsked(*m_askedMissed);
    }
    // Unlike next, no missed question to ask is a plain "none", not an error.
    if (!m_askedMissed)
        return "none";
    return "ask " + model.questions()[size_t(*m_askedMissed)].number.toUtf8();
}

QByteArray Tutor::answer(qint64 at, int index, int choice)
{
    // The model moves to the answer's time before it is stored: a refused answer leaves the
    // session's time where it was, though the model has taken in the log up to it.
    moveTo(at);
    const StudyQuestion &question = m_session.model().questions()[size_t(index)];
    const bool right = choice == question.right;
    const ProgressRow row{question.number, at, AnswerMode::Learn, right, question.digestText()};
    const int rightChoice = question.right;
    // If storing throws, m_latest, the pending questions and m_answered stay as they were, so the
    // same TIME may be sent again.
    try {
        m_session.record({row});
    } catch (const RuntimeError &failure) {
        return error(QStringLiteral("the answer cannot be stored: %1").arg(failure.reason()));
    }
    m_latest = at;
    // Both pending questions are cleared, so either kind of next picks afresh, given the question
    // just answered.
    m_asked.reset();
    m_askedMissed.reset();
    m_answered = index;
    // A wrong answer names the right choice: "wrong 3" when choice 3 was right.
    return right ? QByteArray("right") : "wrong " + QByteArray::number(rightChoice);
}

} // namespace corvane
