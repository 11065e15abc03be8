// corvane-pool tutor, run as a process: every reply and error of its protocol, what it stores and
// when another program sees it, and the cases that end it before any reply.

#include "pool/optionaltables.h"
#include "pool/sqlite.h"
#include "study/progresslog.h"

#include "../tools/toolrun.h"
#include "studypool.h"

#include <QFile>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <functional>
#include <unistd.h>

using namespace corvane;
using corvane::test::lines;
using corvane::test::StudyPool;

namespace {

// T: groups T0A (T0A01 right 1, T0A02 right 3) and T0B (T0B01 with no right choice 1-4, T0B02
// right 2), both needed; G: G0A01 right 2.
void fill(StudyPool &pool)
{
    // T0B01's answer field is "5", outside choices 1 to 4, so any answer to it is refused with the
    // "has no right choice" error that the errors row of protocol expects.
    pool.question("T0A01", "1").question("T0A02", "3").question("T0B01", "5").question("T0B02", "2");
    // G0A01 is the only question of element G: rows using --element G always get it asked, and it
    // is the number refused as "no question G0A01 in element T".
    pool.question("G0A01", "2");
}

// The outcome of one tool run; exitCode stays -1 and both lists stay empty when the process does
// not end normally in time, so any comparison with 0, 1 or 2 then fails.
struct Session
{
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

// `prepare` runs in the child before the tool starts. Sessions run with --simulation unless
// `simulation` is false: their times lie weeks ahead of the clock.
Session converseBytes(const QString &folder, const QStringList &options, const QByteArray &input,
                      bool simulation = true, const std::function<void()> &prepare = {})
{
    // No program argument is set, so the working directory is what decides which pool file the
    // tool opens, as cannotStart relies on.
    QProcess process;
    process.setWorkingDirectory(folder);
    // Qt runs the modifier in the child after the fork and before the tool's program is executed;
    // stopsOnFailedReply uses it to swap standard output and the SIGPIPE disposition for that
    // child alone.
    if (prepare)
        process.setChildProcessModifier(prepare);
    // Arguments are "tutor", then --simulation when asked for, then the row's own options, so an
    // option such as --fast reaches the tool after the subcommand.
    process.start(QStringLiteral(CORVANE_TOOL_BINARY),
                  QStringList{"tutor"} + (simulation ? QStringList{"--simulation"} : QStringList()) + options);
    // The whole input is written before any reply is read; closing the write channel gives the
    // tool end of input, after which the sessions here expect it to exit, so waitForFinished can
    // return.
    process.write(input);
    process.closeWriteChannel();
    Session session;
    // A minute's wait; a hang, a crash or death by a signal all leave the Session at its defaults.
    if (!process.waitForFinished(60000) || process.exitStatus() != QProcess::NormalExit)
        return session;
    session.exitCode = process.exitCode();
    session.out = lines(process.readAllStandardOutput());
    session.err = lines(process.readAllStandardError());
    return session;
}

// Joins the commands with line breaks and adds one after the last, so the final command is a
// complete line too.
Session converse(const QString &folder, const QStringList &options, const QStringList &input, bool simulation = true)
{
    return converseBytes(folder, options, (input.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8(), simulation);
}

// Wall-clock seconds plus the offset, in UTC, in the log's timestamp form; for example 86400 + 60
// is a day and a minute ahead of the clock at the time of the call.
QString timeFromNow(qint64 seconds)
{
    return LogTimestamp(QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch() + seconds, Qt::UTC));
}

// Opens its own read-only connection, so the count is what another program sees: only committed
// rows.
int progressRows(const QString &path)
{
    SqliteDb db(path, SqliteDb::Mode::ReadOnly);
    return static_cast<int>(ProgressLog::read(db).size());
}

} // namespace

// Each test starts the tool as a separate process on a fresh StudyPool and checks only its
// standard output, standard error, exit code and the rows left in the pool file.
class TestTutor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void protocol_data();
    void protocol();
    void storedRows();
    void logUpToEachTime();
    void examDate();
    void durable();
    void cannotStart_data();
    void cannotStart();
    void futureTimes_data();
    void futureTimes();
    void oneLineReplies_data();
    void oneLineReplies();
    void stopsOnFailedReply_data();
    void stopsOnFailedReply();
    void unreadableInput();
    void help();
};

void TestTutor::protocol_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QStringList>("input");
    QTest::addColumn<QStringList>("replies");
    // A time prefix without its seconds; each command appends two digits and "Z", so the rows run
    // forward second by second.
    const QString t = QStringLiteral("2027-01-05T10:00:");
    // Asking next twice without an answer repeats the same question; once T0A01 is answered right,
    // next moves to the other group's T0B02.
    QTest::newRow("next, the same again, an answer, the other group next")
        << QStringList{}
        << QStringList{"next " + t + "00Z", "next " + t + "05Z", "answer " + t + "10Z T0A01 1", "next " + t + "20Z"}
        << QStringList{"ask T0A01", "ask T0A01", "right", "ask T0B02"};
    // The number is matched in any case and surrounding spaces are ignored; a wrong reply names
    // the right choice, 3 for T0A02 as set by fill.
    QTest::newRow("a wrong answer gives the right choice; numbers in any case")
        << QStringList{} << QStringList{"answer " + t + "00Z t0a02 1", "answer " + t + "01Z   T0A02   3  "}
        << QStringList{"wrong 3", "right"};
    QTest::newRow("empty lines and comments get no reply")
        << QStringList{} << QStringList{"", "# a comment", "   ", "readiness " + t + "00Z"}
        << QStringList{"readiness 0.0625"};
    // Both groups are needed and each is at g, so the pass chance is 0.25 × 0.25 = 0.0625, printed
    // with four decimals.
    QTest::newRow("readiness: two groups at g = 0.25, both needed")
        << QStringList{} << QStringList{"readiness " + t + "00Z"} << QStringList{"readiness 0.0625"};
    QTest::newRow("chance: none without an exam date") << QStringList{} << QStringList{"chance " + t + "00Z"}
                                                       << QStringList{"chance none"};
    QTest::newRow("--element in any case") << QStringList{"--element", "g"}
                                           << QStringList{"next " + t + "00Z", "answer " + t + "01Z G0A01 2"}
                                           << QStringList{"ask G0A01", "right"};
    // Though G0A01 was just answered, it is asked again because the element has no other question.
    QTest::newRow("the only question of an element, also just answered")
        << QStringList{"--element", "G"} << QStringList{"answer " + t + "00Z G0A01 1", "next " + t + "01Z"}
        << QStringList{"wrong 2", "ask G0A01"};
    // Each bad line gets exactly one error line; no line before "next …30Z" is accepted, so that
    // next sets the latest accepted time to 10:00:30 and both later commands at 10:00:29 are
    // refused, a query as well as an answer.
    QTest::newRow("errors")
        << QStringList{}
        << QStringList{"hello " + t + "00Z",
                       "next",
                       "next " + t + "00Z extra",
                       "next 2027-01-05 10:00:00",
                       "next 2027-02-30T10:00:00Z",
                       "next 2027-01-05T24:00:00Z",
                       "answer " + t + "00Z G0A01 2",
                       "answer " + t + "00Z T9Z99 2",
                       "answer " + t + "00Z T0A01 5",
                       "answer " + t + "00Z T0A01 A",
                       "answer " + t + "00Z T0A01",
                       "answer " + t + "00Z T0B01 1",
                       "next " + t + "30Z",
                       "readiness " + t + "29Z",
                       "answer " + t + "29Z T0A01 1"}
        << QStringList{"error unknown command \"hello\"",
                       "error expected \"next TIME\" or \"next TIME missed\"",
                       "error expected \"next TIME\" or \"next TIME missed\"",
                       "error expected \"next TIME\" or \"next TIME missed\"",
                       "error bad time \"2027-02-30T10:00:00Z\": expected YYYY-MM-DDTHH:MM:SSZ",
                       "error bad time \"2027-01-05T24:00:00Z\": expected YYYY-MM-DDTHH:MM:SSZ",
                       "error no question G0A01 in element T",
                       "error no question T9Z99 in element T",
                       "error choice \"5\" is not 1, 2, 3 or 4",
                       "error choice \"A\" is not 1, 2, 3 or 4",
                       "error expected \"answer TIME NUMBER CHOICE\"",
                       "error question T0B01 has no right choice 1-4 in its answer field",
                       "ask T0A01",
                       "error the time is earlier than the latest accepted, 2027-01-05T10:00:30Z",
                       "error the time is earlier than the latest accepted, 2027-01-05T10:00:30Z"};
    // "missed" offers only a question whose latest answer was wrong: none at the start, T0A02
    // while it stays wrong, none again once it is answered right.
    QTest::newRow("missed: none at first, then the one answered wrong until it is answered right")
        << QStringList{}
        << QStringList{"next " + t + "00Z missed", "answer " + t + "01Z T0A02 1", "next " + t + "02Z missed",
                       "next " + t + "03Z missed", "answer " + t + "04Z T0A02 3", "next " + t + "05Z missed",
                       "next " + t + "06Z"}
        << QStringList{"none", "wrong 3", "ask T0A02", "ask T0A02", "right", "none", "ask T0B02"};
    // T0A02 was answered last, so missed offers T0A01; the accepted missed query at 02Z moves the
    // latest time, which refuses 01Z, and a word after "missed" is a format error.
    QTest::newRow("missed: never the one just answered while another is left")
        << QStringList{}
        << QStringList{"answer " + t + "00Z T0A01 2", "answer " + t + "01Z T0A02 1", "next " + t + "02Z missed",
                       "next " + t + "01Z missed", "next " + t + "03Z missed x"}
        << QStringList{"wrong 1", "wrong 3", "ask T0A01",
                       "error the time is earlier than the latest accepted, 2027-01-05T10:00:02Z",
                       "error expected \"next TIME\" or \"next TIME missed\""};
    // The refused answer at 10:00:50 does not raise the latest time, so the answer at 10:00:40 is
    // still accepted.
    QTest::newRow("a refused command sets no time")
        << QStringList{} << QStringList{"answer " + t + "50Z T0A01 7", "answer " + t + "40Z T0A01 1"}
        << QStringList{"error choice \"7\" is not 1, 2, 3 or 4", "right"};
}

void TestTutor::protocol()
{
    QFETCH(QStringList, options);
    QFETCH(QStringList, input);
    QFETCH(QStringList, replies);
    StudyPool pool;
    fill(pool);
    const Session session = converse(pool.folder(), options, input);
    // A session with errors in its protocol still writes nothing to standard error and exits 0;
    // errors go to standard output as replies.
    QCOMPARE(session.err, QStringList());
    QCOMPARE(session.exitCode, 0);
    QCOMPARE(session.out, replies);
}

void TestTutor::storedRows()
{
    // Each answer is a learn row at its time with the question's digest; an error stores nothing.
    StudyPool pool;
    fill(pool);
    // The first answer is wrong, the second has an invalid choice, the third is right.
    const Session session = converse(pool.folder(), {},
                                     {"answer 2027-01-05T10:00:00Z t0a02 1", "answer 2027-01-05T10:00:01Z T0A01 9",
                                      "answer 2027-01-05T10:00:02Z T0A01 1"});
    QCOMPARE(session.out, QStringList({"wrong 3", "error choice \"9\" is not 1, 2, 3 or 4", "right"}));
    SqliteDb db(pool.path(), SqliteDb::Mode::ReadOnly);
    const std::vector<ProgressRow> rows = ProgressLog::read(db);
    // Two rows, not three: the answer refused for its choice 9 stored nothing.
    QCOMPARE(int(rows.size()), 2);
    QCOMPARE(rows[0].number, QStringLiteral("T0A02"));
    // The stored time is the command's time, not the clock's.
    QCOMPARE(LogTimestamp(rows[0].at), QStringLiteral("2027-01-05T10:00:00Z"));
    QVERIFY(rows[0].mode == AnswerMode::Learn);
    QVERIFY(!rows[0].correct);
    // The digest is taken from the question's fields with right choice 3, as fill created it.
    QCOMPARE(rows[0].digest, QuestionDigest(StudyPool::fields("T0A02", "3")));
    QCOMPARE(rows[1].number, QStringLiteral("T0A01"));
    QVERIFY(rows[1].correct);
}

void TestTutor::logUpToEachTime()
{
    // Rows of the log later than a command's time are not yet seen by it; a later command sees
    // them. Both questions of T0A answered right on the 10th: T0A all but certain then.
    StudyPool pool;
    fill(pool);
    // Both rows are stamped exactly 10:00:00, one second after the first readiness command.
    pool.answer("T0A01", AnswerMode::Quiz, true, "2027-01-10T10:00:00Z", "1");
    pool.answer("T0A02", AnswerMode::Quiz, true, "2027-01-10T10:00:00Z", "3");
    const Session session = converse(pool.folder(), {},
                                     {"readiness 2027-01-10T09:59:59Z", "readiness 2027-01-10T10:00:00Z"});
    QCOMPARE(session.out.size(), 2);
    // At 09:59:59 the rows are later than the command and unseen, so both groups are still at g:
    // 0.25 × 0.25.
    QCOMPARE(session.out[0], QStringLiteral("readiness 0.0625"));
    // T0A at 1 (just answered), T0B at g: fitted at the first command, on no reviews, 0.25.
    QCOMPARE(session.out[1], QStringLiteral("readiness 0.2500"));
}

void TestTutor::examDate()
{
    // On the exam date the answer of the 5th has faded; --exam-date replaces the stored date and
    // stores nothing.
    StudyPool pool;
    fill(pool);
    // Stores 2027-01-06 as the exam date of element T, the day after the answers.
    SetExamDate(pool.db(), "T", "2027-01-06");
    const QStringList input{"answer 2027-01-05T10:00:00Z T0A01 1", "answer 2027-01-05T10:00:01Z T0A02 3",
                            "readiness 2027-01-05T10:00:02Z", "chance 2027-01-05T10:00:03Z"};
    const Session stored = converse(pool.folder(), {}, input);
    // value() yields an empty string when the reply is missing, so the startsWith check below
    // fails instead of the index going out of range.
    const QString onStored = stored.out.value(2);
    // A second, identical pool with the same stored date, so the only difference is the
    // --exam-date option.
    StudyPool other;
    fill(other);
    SetExamDate(other.db(), "T", "2027-01-06");
    // 2027-03-01 lies weeks further from the answers than the stored date, so more fading is
    // expected and the readiness figure must come out lower.
    const Session replaced = converse(other.folder(), {"--exam-date", "2027-03-01"}, input);
    const QString onReplaced = replaced.out.value(2);
    QVERIFY2(onStored.startsWith("readiness 0.") && onReplaced.startsWith("readiness 0."),
             qPrintable(onStored + " / " + onReplaced));
    // mid(10) drops "readiness " (nine letters and a space) to leave the number.
    QVERIFY2(onReplaced.mid(10).toDouble() < onStored.mid(10).toDouble(), qPrintable(onStored + " / " + onReplaced));
    // At the pace of the first day (two answers), a study day before the exam on the 6th: the
    // chance of Learn's line, at least what is known now.
    const QString chance = stored.out.value(3);
    // The chance is printed as a fraction below one or exactly 1.0000.
    QVERIFY2(chance.startsWith("chance 0.") || chance == "chance 1.0000", qPrintable(chance));
    // mid(7) drops "chance "; the tolerance allows for the four-decimal rounding of both figures.
    QVERIFY2(chance.mid(7).toDouble() >= onStored.mid(10).toDouble() - 1e-9, qPrintable(chance + " / " + onStored));
    // The option replaced the date only for the session: the pool still holds 2027-01-06.
    QCOMPARE(ReadExamDates(other.db()).value(0).date, QStringLiteral("2027-01-06"));
}

void TestTutor::durable()
{
    // A pool left in write-ahead-log mode: the tutor takes it out. Each reply comes at once, after
    // its row is committed: another connection sees it, no log or journal is left beside the file,
    // and a kill then loses nothing.
    StudyPool pool;
    fill(pool);
    // Switches the pool to write-ahead logging through the test's own connection before the tool
    // starts.
    pool.db().exec("PRAGMA journal_mode = WAL");
    QProcess process;
    process.setWorkingDirectory(pool.folder());
    // Started directly rather than through converse, because standard input must stay open while
    // each reply is read before the next command is sent.
    process.start(QStringLiteral(CORVANE_TOOL_BINARY), {"tutor", "--simulation"});
    QVERIFY(process.waitForStarted());
    const QStringList answers{"answer 2027-01-05T10:00:00Z T0A01 1", "answer 2027-01-05T10:00:01Z T0A02 1"};
    const QStringList replies{"right", "wrong 3"};
    for (qsizetype i = 0; i < answers.size(); ++i) {
        process.write((answers[i] + "\n").toUtf8());
        QByteArray reply;
        // Reads until the reply's line break; if no output arrives within 30 seconds the loop ends
        // with a partial reply and the comparison fails.
        while (!reply.endsWith('\n') && process.waitForReadyRead(30000))
            reply += process.readAllStandardOutput();
        QCOMPARE(QString::fromUtf8(reply).trimmed(), replies[i]);
        // A fresh read-only connection already sees one row per answer sent, so each row was
        // committed before its reply was written.
        QCOMPARE(progressRows(pool.path()), int(i) + 1);
        // Neither a "-wal" nor a "-journal" file beside the pool: the tutor left WAL mode and does
        // not keep a journal between answers.
        QVERIFY(!QFile::exists(pool.path() + "-wal"));
        QVERIFY(!QFile::exists(pool.path() + "-journal"));
    }
    ::kill(static_cast<pid_t>(process.processId()), SIGKILL);
    process.waitForFinished();
    QCOMPARE(progressRows(pool.path()), 2);
}

void TestTutor::cannotStart_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<QString>("file"); // "pool", "none", "text"
    QTest::addColumn<QString>("err");
    // "none" runs the tool in an empty temporary folder, where the pool file tolvin2.mdb is
    // absent.
    QTest::newRow("no pool") << QStringList{} << "none"
                             << "corvane-pool: cannot use tolvin2.mdb: the file does not exist";
    QTest::newRow("not a pool") << QStringList{} << "text"
                                << "corvane-pool: cannot use tolvin2.mdb: it is not a question pool database";
    // The element is reported as given, in lower case, when the pool holds no exam questions for
    // it.
    QTest::newRow("an element without exam questions")
        << QStringList{"--element", "x"} << "pool"
        << "corvane-pool: cannot use tolvin2.mdb: the pool holds no exam questions of element x";
    QTest::newRow("bad exam date") << QStringList{"--exam-date", "2027-1-5"} << "pool"
                                   << "corvane-pool tutor: --exam-date \"2027-1-5\" is not a date YYYY-MM-DD (see \"corvane-pool tutor --help\")";
    QTest::newRow("unknown option") << QStringList{"--fast"} << "pool"
                                    << "corvane-pool tutor: unknown option --fast (see \"corvane-pool tutor --help\")";
}

void TestTutor::cannotStart()
{
    QFETCH(QStringList, options);
    QFETCH(QString, file);
    QFETCH(QString, err);
    StudyPool pool;
    fill(pool);
    // The temporary folder is used only by the "none" and "text" rows; the "pool" rows run in the
    // pool's own folder.
    QTemporaryDir dir;
    QString folder = pool.folder();
    if (file != QLatin1String("pool")) {
        folder = dir.path();
        if (file == QLatin1String("text")) {
            // A file under the pool's name that holds plain text, so the tool finds it but cannot
            // take it as a pool database.
            QFile text(dir.filePath("tolvin2.mdb"));
            QVERIFY(text.open(QIODevice::WriteOnly));
            text.write("plain text");
        }
    }
    // The one next command is never answered: every case ends with exit code 2, nothing on
    // standard output and exactly one line on standard error.
    const Session session = converse(folder, options, {"next 2027-01-05T10:00:00Z"});
    QCOMPARE(session.exitCode, 2);
    QCOMPARE(session.out, QStringList());
    QCOMPARE(session.err, QStringList{err});
}

void TestTutor::futureTimes_data()
{
    // The wall clock bounds a real log; a simulation on a copy of a pool takes any time.
    QTest::addColumn<bool>("simulation");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("reply");
    // Computed when the data is built, 60 seconds past a full day, so it still lies more than a
    // day ahead when the tool checks it a moment later.
    const QString dayAndMinute = timeFromNow(86400 + 60);
    QTest::newRow("an answer at the end of time") << false << "answer 9999-12-31T23:59:59Z T0A01 1"
                                                  << "error the time 9999-12-31T23:59:59Z is more than a day ahead of the clock";
    QTest::newRow("next a day and a minute ahead") << false << "next " + dayAndMinute
                                                   << "error the time " + dayAndMinute + " is more than a day ahead of the clock";
    QTest::newRow("readiness a day and a minute ahead") << false << "readiness " + dayAndMinute
                                                        << "error the time " + dayAndMinute + " is more than a day ahead of the clock";
    // 23 hours leaves an hour's margin under the one-day bound.
    QTest::newRow("an answer 23 hours ahead") << false << "answer " + timeFromNow(23 * 3600) + " T0A01 1" << "right";
    QTest::newRow("an answer now") << false << "answer " + timeFromNow(0) + " T0A01 1" << "right";
    QTest::newRow("simulation: the end of time") << true << "answer 9999-12-31T23:59:59Z T0A01 1" << "right";
}

void TestTutor::futureTimes()
{
    QFETCH(bool, simulation);
    QFETCH(QString, command);
    QFETCH(QString, reply);
    StudyPool pool;
    fill(pool);
    // The simulation flag is passed through to converse, which adds --simulation only when it is
    // true.
    const Session session = converse(pool.folder(), {}, {command}, simulation);
    QCOMPARE(session.err, QStringList());
    QCOMPARE(session.exitCode, 0);
    QCOMPARE(session.out, QStringList{reply});
    // Only an accepted answer stores a row; a refused time stores none.
    QCOMPARE(progressRows(pool.path()), reply == QLatin1String("right") ? 1 : 0);
    // A refused time sets no time: an answer now is still taken.
    if (reply.startsWith(QLatin1String("error")))
        QCOMPARE(converse(pool.folder(), {}, {"answer " + timeFromNow(0) + " T0A01 1"}, false).out,
                 QStringList{"right"});
}

void TestTutor::oneLineReplies_data()
{
    // Whatever the input holds, a reply is one line, so that every later reply stays with its
    // command; a line too long to be a command is skipped, not held.
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QStringList>("replies");
    const QByteArray t = "2027-01-05T10:00:00Z";
    const QString time = QString::fromLatin1(t);
    // With no space, "next\r…" is all one command word; the carriage return is printed as \r, so
    // the reply stays on one line.
    QTest::newRow("a carriage return inside a command")
        << QByteArray("next\r" + t + "\nnext " + t + "\n")
        << QStringList{"error unknown command \"next\\r" + time + "\"", "ask T0A01"};
    // The backslash is doubled, so a backslash in the input cannot be mistaken for an escape in
    // the reply.
    QTest::newRow("a backslash is escaped too")
        << QByteArray("ne\\nxt " + t + "\nnext " + t + "\n")
        << QStringList{"error unknown command \"ne\\\\nxt\"", "ask T0A01"};
    QTest::newRow("NUL and escape bytes")
        << QByteArray("next ") + QByteArray("\0\x1b[2J", 5) + "\nnext " + t + "\n"
        << QStringList{"error bad time \"\\u0000\\u001b[2J\": expected YYYY-MM-DDTHH:MM:SSZ", "ask T0A01"};
    // The UTF-8 byte order mark before the first command is dropped, so the command is recognised.
    QTest::newRow("a byte order mark before the first command")
        << QByteArray("\xEF\xBB\xBF" "next " + t + "\n") << QStringList{"ask T0A01"};
    // "next " is 5 bytes plus 4091 x's, 4096 bytes without the line break: the line is still
    // parsed and the x's are reported as a bad time.
    QTest::newRow("a line of 4096 bytes is read")
        << QByteArray("next " + QByteArray(4091, 'x') + "\nnext " + t + "\n")
        << QStringList{"error bad time \"" + QString(4091, QLatin1Char('x')) + "\": expected YYYY-MM-DDTHH:MM:SSZ",
                       "ask T0A01"};
    // One byte more, 4097, and the line is skipped whole with a single error, and the next line is
    // read normally.
    QTest::newRow("a line of 4097 bytes is skipped")
        << QByteArray("next " + QByteArray(4092, 'x') + "\nnext " + t + "\n")
        << QStringList{"error the line is longer than 4096 bytes; it was skipped", "ask T0A01"};
    // 10 << 20 is 10,485,760 bytes with no line break: the first command is answered, then the
    // overlong tail earns one error when input ends.
    QTest::newRow("ten megabytes without a line break, at the end of input")
        << QByteArray("next " + t + "\n") + QByteArray(10 << 20, 'x')
        << QStringList{"ask T0A01", "error the line is longer than 4096 bytes; it was skipped"};
}

void TestTutor::oneLineReplies()
{
    QFETCH(QByteArray, input);
    QFETCH(QStringList, replies);
    StudyPool pool;
    fill(pool);
    const Session session = converseBytes(pool.folder(), {}, input);
    QCOMPARE(session.err, QStringList());
    QCOMPARE(session.exitCode, 0);
    QCOMPARE(session.out, replies);
}

void TestTutor::stopsOnFailedReply_data()
{
    // A reply that cannot be written stops the session at once: no answer is stored that the
    // student's program did not hear about, beyond the one whose reply failed.
    QTest::addColumn<bool>("pipe"); // else standard output closed
    QTest::addColumn<bool>("ignored"); // SIGPIPE ignored by whoever started it, else its default
    QTest::addColumn<QString>("err");
    // With standard output closed, the write fails with "Bad file descriptor".
    QTest::newRow("standard output closed")
        << false << true << "corvane-pool: cannot write the reply to standard output: Bad file descriptor";
    // A pipe whose read end is closed makes the write fail with "Broken pipe".
    QTest::newRow("a pipe nobody reads, SIGPIPE ignored")
        << true << true << "corvane-pool: cannot write the reply to standard output: Broken pipe";
    // With SIGPIPE at its default the process could be killed by the signal, which converseBytes
    // reports as -1; this row expects exit code 1 and the message instead.
    QTest::newRow("a pipe nobody reads, SIGPIPE as a shell leaves it")
        << true << false << "corvane-pool: cannot write the reply to standard output: Broken pipe";
}

void TestTutor::stopsOnFailedReply()
{
    QFETCH(bool, pipe);
    QFETCH(bool, ignored);
    QFETCH(QString, err);
    StudyPool pool;
    fill(pool);
    // -1 in the write end means no pipe: the child then closes its standard output.
    int ends[2] = {-1, -1};
    if (pipe) {
        // The read end is closed before the tool starts, so the pipe has no reader from the
        // outset.
        QCOMPARE(::pipe(ends), 0);
        ::close(ends[0]);
    }
    // Copied into a local so the lambda can capture it by value for the child.
    const int writeEnd = ends[1];
    const Session session = converseBytes(pool.folder(), {},
                                          "answer 2027-01-05T10:00:00Z T0A01 1\nanswer 2027-01-05T10:00:01Z T0A02 3\n"
                                          "answer 2027-01-05T10:00:02Z T0B02 2\n",
                                          true, [writeEnd, ignored] {
                                              ::signal(SIGPIPE, ignored ? SIG_IGN : SIG_DFL);
                                              // dup2 puts the pipe's write end in place of
                                              // standard output; otherwise standard output is left
                                              // closed.
                                              if (writeEnd >= 0)
                                                  ::dup2(writeEnd, STDOUT_FILENO);
                                              else
                                                  ::close(STDOUT_FILENO);
                                          });
    // The parent's copy of the write end is closed only after the tool has finished, since
    // converseBytes waits for it.
    if (pipe)
        ::close(writeEnd);
    // Exit code 1 is the code for a session stopped after its first reply.
    QCOMPARE(session.exitCode, 1);
    QCOMPARE(session.err, QStringList{err});
    // Only the first answer is stored: its row was committed before its reply failed, and the two
    // later commands were never handled.
    QCOMPARE(progressRows(pool.path()), 1);
}

void TestTutor::unreadableInput()
{
    // A folder as standard input: the read fails before any reply.
    StudyPool pool;
    fill(pool);
    QProcess process;
    process.setWorkingDirectory(pool.folder());
    // A directory as standard input makes the first read fail with "Is a directory", before any
    // command is parsed.
    process.setStandardInputFile(pool.folder());
    process.start(QStringLiteral(CORVANE_TOOL_BINARY), {"tutor"});
    QVERIFY(process.waitForFinished(60000));
    // Exit code 2 is the code for a failure before any reply.
    QCOMPARE(process.exitCode(), 2);
    QCOMPARE(lines(process.readAllStandardOutput()), QStringList());
    QCOMPARE(lines(process.readAllStandardError()),
             QStringList{"corvane-pool: cannot read standard input: Is a directory"});
}

void TestTutor::help()
{
    QProcess process;
    process.start(QStringLiteral(CORVANE_TOOL_BINARY), {"tutor", "--help"});
    QVERIFY(process.waitForFinished(60000));
    // simplified() collapses line breaks and runs of spaces, so the phrases match however the help
    // text is wrapped or aligned.
    const QString help = QString::fromUtf8(process.readAllStandardOutput()).simplified();
    QVERIFY2(help.contains("--simulation take any TIME, also more than a day ahead of the clock"), qPrintable(help));
    QVERIFY2(help.contains("1 the session was stopped after its first reply"), qPrintable(help));
    QVERIFY2(help.contains("2 before any reply"), qPrintable(help));
}

// A test main without a GUI application, so the suite runs without a display.
QTEST_GUILESS_MAIN(TestTutor)
#include "tst_tutor.moc"
