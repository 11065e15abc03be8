// What the pool could not take yet: rows it refuses for a reason of their own, a pool moved away
// under the trainer, and the file beside the pool that keeps the rest when Corvane must end.

#include "trainer/trainerstudy.h"

#include "core/runtimeerror.h"
#include "platform/dialogs.h"
#include "pool/poolstore.h"
#include "study/studysession.h"
#include "studywindows/examwindow.h"
#include "studywindows/learnwindow.h"
#include "studywindows/progresswindow.h"
#include "trainer/frmmarro.h"

#include <QFileInfo>
#include <QTimer>

namespace corvane {

namespace {

QString fileNameOf(const QString &path)
{
    return QFileInfo(path).fileName();
}

} // namespace

QString KeptStoredMessage(int answers)
{
    return answers == 1 ? QStringLiteral("Your kept answer is saved now.")
                        : QStringLiteral("Your %1 kept answers are saved now.").arg(answers);
}

void TrainerStudy::watchSession()
{
    StudySession *session = m_session.get();
    connect(session, &StudySession::rowsSetAside, this, [this](const QStringList &numbers, const QString &reason) {
        // Said once: an odd pool refuses the same way every time.
        if (m_toldSetAside || m_ending)
            return;
        m_toldSetAside = true;
        MsgBox(QStringLiteral("The pool refuses to store your answers to %1: %2. They are set aside; your other "
                              "answers are saved.")
                   .arg(numbers.join(QStringLiteral(", ")), reason));
    });
    connect(session, &StudySession::poolReopened, this, [this, session] {
        // A hint typed into the open box would be written back by its record's rowid, which in
        // another file may be another question's hint: kept by its number instead.
        if (std::optional<KeptText> typed = m_form.takeTypedHint())
            session->keepText(*typed);
        // After the click that found it: the trainer's cursors read the new file then.
        QTimer::singleShot(0, this, [this, session] {
            if (m_session.get() != session || m_ending)
                return;
            const QString shown = m_form.currentNumber();
            m_form.reloadPool();
            if (!shown.isEmpty())
                m_form.showQuestion(shown);
            if (!session->keptTexts().empty()) {
                try {
                    session->retryKept();
                    m_form.hintsChanged();
                } catch (const RuntimeError &) {
                    // The timer tries again.
                }
            }
            MsgBox(QStringLiteral("\"%1\" was moved or replaced while Corvane ran. Corvane now uses the pool found "
                                  "in its place.")
                       .arg(fileNameOf(session->store().path())));
        });
    });
    connect(session, &StudySession::keptStored, this, [this](int answers) {
        if (answers <= 0)
            return;
        // The student heard that they were kept; now, once, that they are saved.
        QTimer::singleShot(0, this, [this, answers] {
            if (!m_ending)
                MsgBox(KeptStoredMessage(answers));
        });
    });
}

bool TrainerStudy::saveKeptWork(const std::optional<KeptText> &typedHint)
{
    if (!m_session)
        return !typedHint;
    KeptWork work = m_session->store().isReadOnly() ? KeptWork() : m_session->keptWork();
    if (typedHint)
        work.texts.insert(work.texts.begin(), *typedHint);
    if (work.empty())
        return true;
    try {
        SaveKeptWork(m_session->store().path(), work);
    } catch (const RuntimeError &error) {
        qWarning("%s", qUtf8Printable(error.message()));
        return false;
    }
    return true;
}

bool TrainerStudy::endSession(const std::optional<KeptText> &typedHint)
{
    m_ending = true;
    // An unfinished exam's answers are kept, as its default button keeps them.
    if (m_exam)
        m_exam->keepUnfinished();
    if (m_session && !m_session->store().isReadOnly()) {
        try {
            m_session->retryKept();
        } catch (const RuntimeError &) {
            // Kept beside the pool instead.
        }
    }
    const bool kept = saveKeptWork(typedHint);
    // In the file now, which the next start offers; a session manager that lets the session go
    // on after all must not store them a second time.
    if (kept && m_session)
        m_session->forgetKept();
    m_ending = false;
    return kept;
}

void TrainerStudy::offerKeptWork()
{
    if (!m_session || m_session->store().isReadOnly())
        return;
    const QString pool = m_session->store().path();
    const QString file = fileNameOf(KeptFilePath(pool));
    std::optional<KeptWork> work;
    try {
        work = ReadKeptWork(pool);
    } catch (const RuntimeError &error) {
        MsgBox(error.message());
        return;
    }
    if (!work)
        return;
    if (work->empty()) {
        RemoveKeptWork(pool);
        return;
    }
    const QString what = KeptWorkCount(*work);
    const bool one = work->answers.size() + work->texts.size() == 1;
    // Later keeps the file: nothing is given up by a key pressed in haste.
    if (!Offer(QStringLiteral("Corvane was closed before %1 could be saved in the pool; %2 kept in \"%3\" "
                              "beside it. Save %4 in the pool now?")
                   .arg(what, one ? QStringLiteral("it is") : QStringLiteral("they are"), file,
                        one ? QStringLiteral("it") : QStringLiteral("them")),
               QStringLiteral("Save"), QStringLiteral("Later")))
        return;
    try {
        m_session->storeKeptWork(*work);
    } catch (const RuntimeError &error) {
        MsgBox(QStringLiteral("The pool cannot take %1 now: %2. %3 in \"%4\" for the next start.")
                   .arg(one ? QStringLiteral("it") : QStringLiteral("them"), error.reason(),
                        one ? QStringLiteral("It stays") : QStringLiteral("They stay"), file));
        return;
    }
    RemoveKeptWork(pool);
    if (!work->texts.empty())
        m_form.hintsChanged();
}

} // namespace corvane
