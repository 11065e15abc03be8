/*
 * Runs the tutor command: it opens the pool for writing with durable commits, builds a Tutor for
 * the chosen element and exam date, then answers standard input one line at a time, one reply line
 * each. Input is read and replies are written in strict turn, and each reply is flushed before the
 * next line is read. How a failure ends the session depends on whether a reply has gone out.
 * Before the first reply, failures propagate to the caller. After it, they are put on standard
 * error and RunTutor returns kExitProblems. TutorCommand describes this protocol and binds
 * RunTutor as the command's entry point.
 */
#include "cli.h"
#include "command.h"
#include "commands.h"

#include "core/runtimeerror.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "study/tutor.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("tutor");

// No command comes near this; a longer line is skipped as it is read, never held whole.
constexpr qsizetype kLineLimit = 4096;

// Line: a whole line is in the buffer; TooLong: a line over the limit was consumed and the buffer
// left empty; End: input ended before any byte of a new line.
enum class Read { Line, TooLong, End };

// A session that cannot go on: why, on standard error.
struct Stop
{
    // Before the first reply this becomes a FileError; after it, the text given to Complain.
    QString reason;
};

QString systemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// One line of standard input without its line break. A line longer than kLineLimit is read to
// its end and dropped. A failed read stops the session: taken for the end of input, it would end
// it with status 0 and lose the answers still to come.
Read readLine(std::FILE *in, QByteArray &line)
{
    line.clear();
    bool tooLong = false;
    // Set by any byte, so a last line without a line break is still returned rather than taken for
    // the end of input.
    bool any = false;
    int c;
    while ((c = getc_unlocked(in)) != EOF) {
        any = true;
        if (c == '\n')
            return tooLong ? Read::TooLong : Read::Line;
        if (tooLong)
            continue;
        // With kLineLimit 4096, the 4097th byte finds 4096 bytes held, sets tooLong and drops
        // them; every later byte up to the line break is discarded unread.
        if (line.size() >= kLineLimit) {
            tooLong = true;
            line.clear();
            continue;
        }
        line.append(char(c));
    }
    // getc returns EOF both at the end and on a read error, so ferror tells the two apart.
    if (std::ferror(in))
        throw Stop{QStringLiteral("cannot read standard input: %1").arg(systemReason(errno))};
    if (!any)
        return Read::End;
    return tooLong ? Read::TooLong : Read::Line;
}

// One reply, one line: what the input put into it (an error names what it could not take) has its
// control characters replaced, so that a reply never splits and the replies stay in step with the
// commands.
void writeReply(const QByteArray &reply)
{
    const QByteArray line = OneLine(QString::fromUtf8(reply)).toUtf8() + '\n';
    // Flushed after every reply so that it reaches the reader at once instead of waiting in the
    // stdio buffer.
    if (std::fwrite(line.constData(), 1, size_t(line.size()), stdout) != size_t(line.size()) || std::fflush(stdout) != 0)
        throw Stop{QStringLiteral("cannot write the reply to standard output: %1").arg(systemReason(errno))};
}

} // namespace

int RunTutor(const CommandLine &line)
{
    const std::optional<QDate> examDate = line.examDate(kCommand);
    const QString element = line.value(QStringLiteral("--element"));
    // An --element given only blanks is rejected; when the option is absent, element stays empty
    // and is passed to Tutor as it is.
    if (line.has(QStringLiteral("--element")) && element.trimmed().isEmpty())
        throw UsageError{kCommand, QStringLiteral("--element needs a LETTER")};
    const QString path = line.database();
    std::shared_ptr<PoolStore> store;
    std::unique_ptr<Tutor> tutor;
    try {
        store = PoolStore::open(path);
        if (store->isReadOnly())
            throw FileError{QStringLiteral("cannot write %1: %2").arg(path, store->readOnlyReason())};
        // Each answer is on the disk before its reply: another program may read the pool at once.
        UseDurableCommits(store->db());
        tutor = std::make_unique<Tutor>(store, element, examDate);
    } catch (const RuntimeError &error) {
        // Failures while opening the pool or building the Tutor are reported with the path of the
        // pool.
        throw FileError{QStringLiteral("cannot use %1: %2").arg(path, error.reason())};
    }
    tutor->setSimulation(line.has(QStringLiteral("--simulation")));
    // Decides how a failure ends the session: before any reply it propagates, afterwards the
    // replies already given stand and the session stops with kExitProblems.
    bool replied = false;
    try {
        QByteArray input;
        // Sized for the longest line kept, so appending never reallocates.
        input.reserve(kLineLimit);
        bool first = true;
        for (;;) {
            const Read read = readLine(stdin, input);
            if (read == Read::End)
                break;
            // A byte order mark an editor put before the first command.
            if (std::exchange(first, false) && input.startsWith("\xEF\xBB\xBF"))
                input.remove(0, 3);
            // A too-long line gets its error reply without reaching the tutor; an empty optional
            // from reply means the line gets no reply at all.
            const std::optional<QByteArray> reply
                = read == Read::TooLong ? QByteArray("error the line is longer than " + QByteArray::number(kLineLimit)
                                                     + " bytes; it was skipped")
                                        : tutor->reply(QByteArrayView(input));
            if (!reply)
                continue;
            replied = true;
            writeReply(*reply);
        }
    } catch (const Stop &stop) {
        // Nothing has been written yet, so the reason is raised as a FileError rather than
        // reported here.
        if (!replied)
            throw FileError{stop.reason};
        Complain(stop.reason);
        return kExitProblems;
    } catch (const RuntimeError &error) {
        if (!replied)
            throw;
        Complain(error.message(), error.reason());
        return kExitProblems;
    } catch (const std::exception &error) {
        if (!replied)
            throw;
        Complain(QStringLiteral("unexpected error: ") + QString::fromLocal8Bit(error.what()));
        return kExitProblems;
    }
    return 0;
}

// Describes the tutor command's options, its line protocol and exit statuses, and binds RunTutor
// to run it.
Command TutorCommand()
{
    Command command;
    command.name = kCommand;
    command.options = {DatabaseOption(QStringLiteral("the question pool")),
                       Option{QStringLiteral("--element"), QStringLiteral("LETTER"),
                              QStringLiteral("the exam element to study (any case);\nby default the first: T, G, E, then the rest")},
                       ExamDateOption(QStringLiteral("the exam date for this session, instead of\nthe one stored; stores nothing")),
                       Option{QStringLiteral("--simulation"), QString(),
                              QStringLiteral("take any TIME, also more than a day ahead of the\nclock: for a copy of a pool in a simulation")}};
    command.summary = QStringLiteral("the study engine on standard input and output");
    command.description = QString::fromUtf8(R"(Chooses questions to study and takes the answers, one command a line on standard
input, one reply a line on standard output, each written at once:

  next TIME                   ->  ask NUMBER       the question to answer now
  next TIME missed            ->  ask NUMBER       the best of the questions whose latest
                                  or  none         answer was wrong; none when there is none
  answer TIME NUMBER CHOICE   ->  right            or  wrong R   (R the right choice)
  readiness TIME              ->  readiness P      the chance of passing, 0.0000 to 1.0000, from
                                                   what is known at TIME
  chance TIME                 ->  chance P         the chance of passing on the exam date if the
                                  or  chance none  student goes on at their pace; none without
                                                   an exam date or study before

TIME is YYYY-MM-DDTHH:MM:SSZ (UTC), never earlier than the latest time accepted and, without
--simulation, at most a day ahead of the clock; each command sees the progress log up to its
TIME. CHOICE and R are 1 to 4, as in the pool's
answer field; NUMBER ignores letter case. An answer is stored in the progress log as a
learn answer at TIME, on the disk before its reply. The question chosen is the one whose
answer now raises the chance of passing on the exam date the most (a week ahead without
one); the chance of passing is for an exam on the exam date while it applies (through that
day, local time), else for an exam at TIME. Anything else gets "error REASON", stores nothing, and
the session goes on; so does a line longer than 4096 bytes, skipped without being kept. Empty lines and
lines starting with # get no reply; a byte order mark before the first line is ignored. A
reply is always one line: control characters that a command brought into it are written
as escapes (\\n, \\r, \\t, \\uXXXX, and \\\\ for a backslash). The session ends at the end
of input, or when standard input cannot be read or a reply cannot be written.)");
    // Status 2 matches the errors that propagate from RunTutor before any reply; 1 matches
    // kExitProblems after one.
    command.exitStatus = QStringLiteral("Exit status: 0 at the end of input; 1 the session was stopped after its first reply\n"
                                        "(standard input could not be read, a reply could not be written, or another\n"
                                        "failure; the reason on standard error); 2 before any reply: the pool could not\n"
                                        "be read or written, the element has no exam questions, standard input could not\n"
                                        "be read, or a bad option.");
    command.run = RunTutor;
    return command;
}

} // namespace corvane::tool
