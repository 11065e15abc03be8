#pragma once

#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <optional>

namespace corvane {

// What a release document holds and, for a pool that already has its element, what replacing
// would change: the tool's --dry-run lines
//   element T; 411 questions; 3 figures; 35 groups
//   replaces 409 questions: 12 new, 30 changed, 10 gone
struct OfficialPreview
{
    QChar element;
    int questions = 0;
    int figures = 0;
    int groups = 0;
    int held = 0; // questions of the element the pool holds; 0 when none
    int added = 0;
    int changed = 0;
    int gone = 0;
};

// Parses the --dry-run lines; nothing when they are not what the tool prints.
std::optional<OfficialPreview> ParseOfficialPreview(const QStringList &lines);

// Runs `corvane-pool import-official` as a child process, so that the trainer links no
// document library: first a dry run that says what the document holds, then the import itself
// with --replace --progress, whose progress lines it passes on. The import is one transaction
// in the tool, so cancelling (killing the child) leaves the pool as it was.
class OfficialImport : public QObject
{
    Q_OBJECT

public:
    explicit OfficialImport(const QString &toolPath = DefaultToolPath(), QObject *parent = nullptr);
    ~OfficialImport() override;

    // The maker's tool as ToolProcess finds it; empty when there is none.
    static QString DefaultToolPath();

    // Runs the dry run and waits for it (it only reads). On failure, `error` gets the tool's
    // own error line (or why it could not run).
    std::optional<OfficialPreview> preview(const QString &document, const QString &pool,
                                           QString *error, int timeoutMs = 120000);

    // Starts the import; progress() follows, then finished() once.
    void start(const QString &document, const QString &pool);
    // Ends a running import: finished() follows with cancelled set.
    void cancel();
    bool isRunning() const;

Q_SIGNALS:
    void progress(int done, int total);
    // report: the tool's report lines (figures stored, "imported ...", "replaced ...");
    // errors: its error lines, ending with CrashDescription() when it crashed. exitCode is the
    // tool's (0 all imported), -1 when it did not end by itself.
    void finished(int exitCode, const QStringList &report, const QStringList &errors, bool cancelled);

private:
    void readOutput();
    void done(int exitCode, QProcess::ExitStatus status);
    QStringList arguments(const QString &document, const QString &pool) const;

    QString m_tool;
    QProcess *m_process = nullptr;
    QByteArray m_pending;
    QStringList m_report;
    bool m_cancelled = false;
};

} // namespace corvane
