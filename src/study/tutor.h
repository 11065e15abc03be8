#pragma once

#include "study/studysession.h"

#include <QByteArrayView>
#include <QDate>
#include <QHash>
#include <QString>

#include <memory>
#include <optional>

namespace corvane {

class PoolStore;

// The engine without a window, one command line at a time (corvane-pool tutor):
//   next TIME                      -> ask NUMBER
//   next TIME missed               -> ask NUMBER | none   (the best of the missed questions)
//   answer TIME NUMBER CHOICE      -> right | wrong R   (stored as a learn answer first)
//   readiness TIME                 -> readiness P
// and "error REASON" for anything else, with nothing stored and the session's time unchanged.
// TIME is YYYY-MM-DDTHH:MM:SSZ and never earlier than the latest accepted; each command sees the
// log up to its TIME, which is the session's clock.
class Tutor
{
public:
    // Reads the pool and its log. `element` is a letter in any case, empty for the first element;
    // `examDate` replaces the stored date for the session. A RuntimeError, whose reason says why,
    // when the element has no exam questions.
    Tutor(std::shared_ptr<PoolStore> store, const QString &element, const std::optional<QDate> &examDate);

    // The reply to one line, without its line break; nothing for an empty line or a comment.
    std::optional<QByteArray> reply(QByteArrayView line);
    // A TIME more than a day ahead of the wall clock is refused, unless the session runs on a
    // copy of a pool in a simulation, where any TIME is taken.
    void setSimulation(bool on) { m_simulation = on; }

    const StudyModel &model() { return m_session.model(); }
    int element() const { return m_element; }

private:
    QByteArray next(qint64 at);
    QByteArray nextMissed();
    QByteArray answer(qint64 at, int question, int choice);
    // Whether a command at `at` may run; a refusal's reply in `error`. Nothing changes.
    bool inOrder(qint64 at, QByteArray *error) const;
    // Makes `at` the session's time.
    void moveTo(qint64 at);

    StudySession m_session;
    int m_element = -1;
    QHash<QString, int> m_byNumber; // upper-case number -> its first question in the element
    std::optional<qint64> m_latest;  // the latest TIME accepted: the session's time
    bool m_fitted = false;
    std::optional<int> m_asked;      // the last question asked, until an answer is stored
    std::optional<int> m_askedMissed; // the same for "next TIME missed"
    int m_answered = -1;             // the question answered last
    bool m_simulation = false;
};

} // namespace corvane
