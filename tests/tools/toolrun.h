#pragma once

// Runs the built corvane-pool as a process and collects what it printed.

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

#include <csignal>
#include <sys/resource.h>

namespace corvane::test {

struct Run
{
    int exitCode = -1;
    QStringList out;
    QStringList err;
};

inline QStringList lines(const QByteArray &bytes)
{
    QStringList result = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

// `prepare` runs in the child before the tool starts (limits, say).
inline Run runTool(const QStringList &args, const QString &workDir, const std::function<void()> &prepare = {})
{
    QProcess process;
    process.setWorkingDirectory(workDir);
    if (prepare)
        process.setChildProcessModifier(prepare);
    process.start(QStringLiteral(CORVANE_TOOL_BINARY), args);
    Run run;
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.exitCode = process.exitCode();
    run.out = lines(process.readAllStandardOutput());
    run.err = lines(process.readAllStandardError());
    return run;
}

// The tool with every file it writes held to `bytes`, as a full disk stops a write: the write
// that crosses the bound is cut short, the next one fails (with "File too large"). Needs no
// privileges.
inline Run runToolWithFileLimit(const QStringList &args, const QString &workDir, qint64 bytes)
{
    return runTool(args, workDir, [bytes] {
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{static_cast<rlim_t>(bytes), static_cast<rlim_t>(bytes)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    });
}

// The tool run in `dir`/disk with a file system of `bytes` mounted there, in a mount namespace
// of its own, the files `copyIn` (names in `dir`) copied onto it first; when it ends, what the
// disk holds is copied to `dir`/result. Nothing when no namespace can be made here (no
// privileges for it): the caller skips.
inline std::optional<Run> runToolOnSmallDisk(const QStringList &args, const QString &dir, qint64 bytes,
                                             const QStringList &copyIn = {})
{
    const QDir base(dir);
    base.mkpath(QStringLiteral("disk"));
    base.mkpath(QStringLiteral("result"));
    QString copies;
    for (const QString &name : copyIn)
        copies += QStringLiteral("cp '%1' disk/ || exit 98\n").arg(name);
    const QString script = QStringLiteral("mount -t tmpfs -o size=%1 tmpfs disk || exit 99\n").arg(bytes) + copies
                           + QStringLiteral("cd disk && \"$0\" \"$@\" >../stdout 2>../stderr; echo $? >../status; cd ..\n"
                                            "cp -a disk/. result/\n");
    for (const QStringList &unshare : {QStringList{"--mount"}, QStringList{"--map-root-user", "--mount"}}) {
        QProcess process;
        process.setWorkingDirectory(dir);
        process.start(QStringLiteral("unshare"),
                      unshare + QStringList{"sh", "-c", script, QStringLiteral(CORVANE_TOOL_BINARY)} + args);
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
            continue;
        const auto read = [&](const QString &name) {
            QFile file(base.filePath(name));
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        Run run;
        run.exitCode = read(QStringLiteral("status")).trimmed().toInt();
        run.out = lines(read(QStringLiteral("stdout")));
        run.err = lines(read(QStringLiteral("stderr")));
        return run;
    }
    return std::nullopt;
}

} // namespace corvane::test
