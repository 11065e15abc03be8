#include "cli.h"
#include "command.h"
#include "commands.h"

#include "core/runtimeerror.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "study/tutor.h"

#include <cstdio>
#include <cstdlib>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("tutor");

} // namespace

int RunTutor(const CommandLine &line)
{
    const std::optional<QDate> examDate = line.examDate(kCommand);
    const QString element = line.value(QStringLiteral("--element"));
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
        throw FileError{QStringLiteral("cannot use %1: %2").arg(path, error.reason())};
    }
    char *buffer = nullptr;
    size_t capacity = 0;
    ssize_t length;
    while ((length = ::getline(&buffer, &capacity, stdin)) >= 0) {
        const std::optional<QByteArray> reply = tutor->reply(QByteArrayView(buffer, length));
        if (!reply)
            continue;
        std::fwrite(reply->constData(), 1, size_t(reply->size()), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout);
    }
    std::free(buffer);
    return 0;
}

Command TutorCommand()
{
    Command command;
    command.name = kCommand;
    command.options = {DatabaseOption(QStringLiteral("the question pool")),
                       Option{QStringLiteral("--element"), QStringLiteral("LETTER"),
                              QStringLiteral("the exam element to study (any case);\nby default the first: T, G, E, then the rest")},
                       ExamDateOption(QStringLiteral("the exam date for this session, instead of\nthe one stored; stores nothing"))};
    command.summary = QStringLiteral("the study engine on standard input and output");
    command.description = QString::fromUtf8(R"(Chooses questions to study and takes the answers, one command a line on standard
input, one reply a line on standard output, each written at once:

  next TIME                   ->  ask NUMBER       the question to answer now
  answer TIME NUMBER CHOICE   ->  right            or  wrong R   (R the right choice)
  readiness TIME              ->  readiness P      the chance of passing, 0.0000 to 1.0000

TIME is YYYY-MM-DDTHH:MM:SSZ (UTC) and never earlier than the latest time accepted; each
command sees the progress log up to its TIME. CHOICE and R are 1 to 4, as in the pool's
answer field; NUMBER ignores letter case. An answer is stored in the progress log as a
learn answer at TIME, on the disk before its reply. The question chosen is the one whose
answer now raises the chance of passing on the exam date the most (a week ahead without
one); the chance of passing is for an exam on the exam date while it applies (12:00 UTC
that day), else for an exam at TIME. Anything else gets "error REASON", stores nothing, and
the session goes on; empty lines and lines starting with # get no reply. The session ends
at the end of input.)");
    command.exitStatus = QStringLiteral("Exit status: 0 at the end of input; 2 the pool could not be read or written, the\n"
                                        "element has no exam questions, or a bad option (before any reply).");
    command.run = RunTutor;
    return command;
}

} // namespace corvane::tool
