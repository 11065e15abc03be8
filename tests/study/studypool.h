#pragma once

// A pool for the study tests, written straight into SQLite: questions whose texts say what they
// are, an optional Syllabus, and progress rows.

#include "pool/poolstore.h"
#include "pool/progresstable.h"
#include "pool/sqlite.h"
#include "study/progresslog.h"

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace corvane::test {

class StudyPool
{
public:
    StudyPool()
        : m_db(std::make_unique<SqliteDb>(path(), SqliteDb::Mode::Create))
    {
        // A test pool needs no protection from power loss, and many small writes stay quick.
        m_db->exec("PRAGMA synchronous = OFF");
        CreatePoolSchema(*m_db);
    }

    QString path() const { return m_dir.filePath(QStringLiteral("tolvin2.mdb")); }
    QString folder() const { return m_dir.path(); }
    SqliteDb &db() { return *m_db; }

    // Fields GNumber, Question, A, B, C, D, answer; the answer is 1 unless given.
    static QStringList fields(const QString &number, const QString &answer = QStringLiteral("1"))
    {
        return {number, QStringLiteral("q of ") + number, QStringLiteral("A of ") + number,
                QStringLiteral("B of ") + number, QStringLiteral("C of ") + number,
                QStringLiteral("D of ") + number, answer};
    }

    StudyPool &question(const QString &number, const QString &answer = QStringLiteral("1"))
    {
        return record(fields(number, answer));
    }

    StudyPool &record(const QStringList &values)
    {
        Statement insert(*m_db, QStringLiteral("INSERT INTO pool VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7)"));
        for (int i = 0; i < 7; ++i)
            insert.bind(i + 1, values.at(i));
        insert.step();
        return *this;
    }

    // `groups` groups of `perGroup` questions: X0A01, X0A02, ... X0J.., X1A.. (ten groups a
    // subelement).
    StudyPool &element(const QString &letter, int groups, int perGroup)
    {
        for (const QString &number : numbers(letter, groups, perGroup))
            question(number);
        return *this;
    }

    static QString groupCode(const QString &letter, int group)
    {
        return letter + QString::number(group / 10) + QChar(QLatin1Char('A').unicode() + group % 10);
    }

    static QStringList numbers(const QString &letter, int groups, int perGroup)
    {
        QStringList result;
        for (int g = 0; g < groups; ++g) {
            for (int q = 1; q <= perGroup; ++q)
                result << groupCode(letter, g) + QStringLiteral("%1").arg(q, 2, 10, QLatin1Char('0'));
        }
        return result;
    }

    StudyPool &syllabus(const QString &code, const QString &title, int examQuestions = 0)
    {
        m_db->exec("CREATE TABLE IF NOT EXISTS Syllabus (Code TEXT PRIMARY KEY, Title TEXT NOT NULL, "
                   "ExamQuestions INTEGER)");
        Statement insert(*m_db, QStringLiteral("INSERT INTO Syllabus VALUES (?1, ?2, ?3)"));
        insert.bind(1, code).bind(2, title).bind(3, std::int64_t(examQuestions));
        insert.step();
        return *this;
    }

    // A progress row for a question of the fixture as it reads now.
    StudyPool &answer(const QString &number, AnswerMode mode, bool correct,
                      const QString &at = QStringLiteral("2026-12-01T10:00:00Z"),
                      const QString &answer = QStringLiteral("1"))
    {
        const QString digest = QuestionDigest(fields(number, answer));
        if (const std::optional<qint64> seconds = LogSeconds(at.toLatin1()))
            ProgressLog::append(*m_db, {{number, *seconds, mode, correct, digest}});
        else // a malformed time, as another program might write it
            AppendProgress(*m_db, {{number, at, ModeName(mode), correct, digest}});
        return *this;
    }

    StudyPool &rows(const std::vector<ProgressRow> &rows)
    {
        ProgressLog::append(*m_db, rows);
        return *this;
    }

private:
    QTemporaryDir m_dir;
    std::unique_ptr<SqliteDb> m_db;
};

} // namespace corvane::test
