// The one boundary between the trainer and the maker's tool: each typed line formatted and
// parsed back, and the runner on the real tool (its dry run, its progress, cancelling it, a tool
// that is missing or crashes).

#include "toolprotocol/toollines.h"
#include "toolprotocol/toolrunner.h"

#include "pool/poolstore.h"
#include "pool/sqlite.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace std::chrono_literals;

namespace {

// Each number becomes one block: the number line, "What is NUMBER?" with the suffix, four choices,
// and a closing "~~". poolText({"X1A02"}, " now") keeps the number but changes the question text,
// so the import sees it as a changed question.
QString poolText(const QStringList &numbers, const QString &suffix = QString())
{
    QString text;
    for (const QString &number : numbers)
        text += number + QStringLiteral(" (B)\nWhat is %1%2?\nA. one\nB. two\nC. three\nD. four\n~~\n").arg(number, suffix);
    return text;
}

// True only if the file opened and every byte went in; WriteOnly truncates any earlier content.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Counts the pool table through a fresh connection, so it sees what the tool committed from its
// own process.
int questions(const QString &pool)
{
    return static_cast<int>(PoolStore::open(pool)->rowids(PoolTable()).size());
}

// Preview and import differ only in --dry-run against --replace, so a dry run and the import after
// it describe the same document and pool.
QStringList importArguments(const QString &document, const QString &pool, bool dryRun)
{
    return {QStringLiteral("import-official"), document, QStringLiteral("--db"), pool,
            dryRun ? QStringLiteral("--dry-run") : QStringLiteral("--replace")};
}

} // namespace

// ImportLine has to travel in a QVariant for QTest::addColumn and QFETCH to carry it as row data.
Q_DECLARE_METATYPE(corvane::ImportLine)

class TestToolProtocol : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each _data slot feeds the slot of the same name, which runs once per row.
    void importLines_data();
    void importLines();
    void otherLines();
    void linesForPeople_data();
    void linesForPeople();
    void previewThenImport();
    void refusalGivesItsReason();
    void cancelLeavesPoolWhole();
    void toolMissingOrCrashing_data();
    void toolMissingOrCrashing();
};

void TestToolProtocol::importLines_data()
{
    QTest::addColumn<ImportLine>("line");
    QTest::addColumn<QString>("text");
    // Fields left unset keep their defaults, which the expected text shows as held=0 new=0
    // changed=0 gone=0 sample=0 with no years key.
    ImportLine fresh;
    fresh.kind = ImportLine::Kind::Preview;
    fresh.element = QLatin1Char('T');
    fresh.questions = 411;
    fresh.figures = 12;
    fresh.figureFiles = 3;
    fresh.groups = 35;
    QTest::newRow("preview of a new element")
        << fresh << "preview element=T questions=411 figures=12 figurefiles=3 groups=35 held=0 new=0 changed=0 gone=0 sample=0";
    // The second row starts as a copy of the first, so its questions, figures, figure files and
    // groups stay 411, 12, 3 and 35.
    ImportLine replacing = fresh;
    replacing.kind = ImportLine::Kind::Imported;
    replacing.element = QLatin1Char('E');
    replacing.held = 599;
    replacing.added = 4;
    replacing.changed = 7;
    replacing.gone = 1;
    replacing.sampleReplaced = true;
    replacing.years = QStringLiteral("2024-2028");
    QTest::newRow("imported, replacing, with years")
        << replacing
        << "imported element=E questions=411 figures=12 figurefiles=3 groups=35 held=599 new=4 changed=7 gone=1 sample=1 years=2024-2028";
}

void TestToolProtocol::importLines()
{
    QFETCH(ImportLine, line);
    QFETCH(QString, text);
    // Formatting has to give exactly the text, and parsing that text has to give every field back,
    // so a field written but not read fails here.
    QCOMPARE(FormatToolLine(line), text);
    const std::optional<ImportLine> parsed = ParseImportLine(text);
    QVERIFY(parsed);
    QCOMPARE(parsed->kind, line.kind);
    QCOMPARE(parsed->element, line.element);
    // The eight counts are compared as one list, so a failure shows them all side by side.
    QCOMPARE((QList<int>{parsed->questions, parsed->figures, parsed->figureFiles, parsed->groups, parsed->held,
                         parsed->added, parsed->changed, parsed->gone}),
             (QList<int>{line.questions, line.figures, line.figureFiles, line.groups, line.held, line.added,
                         line.changed, line.gone}));
    QCOMPARE(parsed->sampleReplaced, line.sampleReplaced);
    QCOMPARE(parsed->years, line.years);
}

void TestToolProtocol::otherLines()
{
    QCOMPARE(FormatToolLine(ProgressLine{80, 100}), QStringLiteral("progress 80 100"));
    QCOMPARE(ParseProgressLine(u"progress 80 100")->done, 80);
    QCOMPARE(ParseProgressLine(u"progress 80 100")->total, 100);
    QCOMPARE(FormatToolLine(ConvertedLine{412, 38}), QStringLiteral("converted questions=412 hints=38"));
    QCOMPARE(ParseConvertedLine(u"converted questions=412 hints=38")->hints, 38);
    // A reason keeps its words and loses its line breaks.
    const QString failed = FormatToolLine(FailedLine{QStringLiteral("the file is damaged\n(at byte 3)")});
    // The line break becomes a single space, which keeps the typed line on one line of output.
    QCOMPARE(failed, QStringLiteral("failed the file is damaged (at byte 3)"));
    QCOMPARE(ParseFailedLine(failed)->reason, QStringLiteral("the file is damaged (at byte 3)"));
}

void TestToolProtocol::linesForPeople_data()
{
    QTest::addColumn<QString>("line");
    // These rows start with a typed line's first word but lack its exact form: a sentence, "of" in
    // progress, a negative count, an element of two letters, no figurefiles or other counts, or a
    // failure with only spaces as its reason.
    QTest::newRow("the import's sentence") << "imported 3 questions into /tmp/a b/tolvin2.mdb";
    QTest::newRow("the conversion's sentence") << "converted x.mdb into tolvin2.mdb: 3 questions, 1 hint";
    QTest::newRow("progress with a word") << "progress 3 of 100";
    QTest::newRow("negative progress") << "progress -1 100";
    QTest::newRow("an element of two letters")
        << "imported element=TX questions=1 figures=0 figurefiles=0 groups=0 held=0 new=0 changed=0 gone=0";
    QTest::newRow("figure files not counted")
        << "imported element=T questions=1 figures=0 groups=0 held=0 new=0 changed=0 gone=0";
    QTest::newRow("a count missing") << "preview element=T questions=1 figures=0";
    QTest::newRow("failed without a reason") << "failed   ";
}

void TestToolProtocol::linesForPeople()
{
    // Whatever is not a typed line is kept for people, never taken for one.
    QFETCH(QString, line);
    ToolReport report;
    // Refused lines set no typed field and are kept word for word in details.
    QVERIFY(!TakeToolLine(report, line));
    QVERIFY(!report.preview && !report.imported && !report.converted && !report.failed);
    QCOMPARE(report.details, QStringList{line});
}

void TestToolProtocol::previewThenImport()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.txt"));
    const QString pool = dir.filePath(QStringLiteral("tolvin2.mdb"));
    QVERIFY(writeFile(document, poolText({"X1A01", "X1A02", "X1A03"}).toUtf8()));
    ToolRunner runner(QStringLiteral(CORVANE_TOOL_BINARY));

    // A dry run on a pool that does not exist yet: three questions, none held, and the pool file
    // is not created.
    ToolResult run = runner.run(importArguments(document, pool, true), 60s);
    QVERIFY2(run.succeeded(), qPrintable(run.reason()));
    QVERIFY(run.report.preview);
    QCOMPARE(run.report.preview->questions, 3);
    QCOMPARE(run.report.preview->held, 0);
    QVERIFY(!QFile::exists(pool));

    // The spy starts after the dry run, so it sees only the import's progress.
    QSignalSpy progress(&runner, &ToolRunner::progress);
    run = runner.run(importArguments(document, pool, false), 60s);
    QVERIFY2(run.succeeded(), qPrintable(run.reason()));
    QVERIFY(run.report.imported);
    QCOMPARE(run.report.imported->questions, 3);
    QCOMPARE(run.report.details.last(), QStringLiteral("imported 3 questions into %1").arg(pool));
    QVERIFY(!progress.isEmpty());
    // The last progress signal carries done and total as qint64, here both 100.
    QCOMPARE(progress.last(), (QList<QVariant>{qint64(100), qint64(100)}));
    QCOMPARE(questions(pool), 3);

    // The next edition: the dry run says what replacing changes, the import replaces.
    QVERIFY(writeFile(document, (poolText({"X1A01"}) + poolText({"X1A02"}, QStringLiteral(" now"))
                                 + poolText({"X1A04", "X1A05"})).toUtf8()));
    // The pool holds X1A01 to X1A03. In the new document, X1A01 is unchanged, X1A02 is changed,
    // X1A04 and X1A05 are added, and X1A03 is gone: held 3, added 2, changed 1, gone 1.
    run = runner.run(importArguments(document, pool, true), 60s);
    QVERIFY2(run.succeeded(), qPrintable(run.reason()));
    QCOMPARE((QList<int>{run.report.preview->held, run.report.preview->added, run.report.preview->changed,
                         run.report.preview->gone}),
             (QList<int>{3, 2, 1, 1}));
    run = runner.run(importArguments(document, pool, false), 60s);
    QVERIFY2(run.succeeded(), qPrintable(run.reason()));
    QCOMPARE(run.report.imported->held, 3);
    // After replacing, the pool holds X1A01, X1A02, X1A04 and X1A05.
    QCOMPARE(questions(pool), 4);
}

void TestToolProtocol::refusalGivesItsReason()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("notes.txt"));
    QVERIFY(writeFile(document, "just some notes\n"));
    ToolRunner runner(QStringLiteral(CORVANE_TOOL_BINARY));
    const ToolResult run = runner.run(importArguments(document, dir.filePath(QStringLiteral("p.mdb")), true), 60s);
    // The tool ran to its end but reported a failure, so End is Finished while succeeded is false,
    // and the reason comes from the failed line.
    QCOMPARE(run.end, ToolResult::End::Finished);
    QVERIFY(!run.succeeded());
    QVERIFY(run.report.failed);
    QCOMPARE(run.reason(), QStringLiteral("no question could be read"));
}

void TestToolProtocol::cancelLeavesPoolWhole()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.txt"));
    const QString pool = dir.filePath(QStringLiteral("tolvin2.mdb"));
    QVERIFY(writeFile(document, poolText({"X1A01", "X1A02"}).toUtf8()));
    ToolRunner runner(QStringLiteral(CORVANE_TOOL_BINARY));
    // The starting pool holds two questions, the old state a cancelled import must leave or fully
    // replace.
    QVERIFY(runner.run(importArguments(document, pool, false), 60s).succeeded());

    QStringList many;
    // X2A01 to X2A99, because the number is padded to two digits.
    for (int i = 1; i <= 99; ++i)
        many << QStringLiteral("X2A%1").arg(i, 2, 10, QLatin1Char('0'));
    QVERIFY(writeFile(document, poolText(many).toUtf8()));
    QSignalSpy finished(&runner, &ToolRunner::finished);
    runner.start(importArguments(document, pool, false));
    QVERIFY(runner.isRunning());
    runner.cancel();
    // The count is checked without waiting, so cancel has to emit finished exactly once before it
    // returns.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().first().value<ToolResult>().end, ToolResult::End::Cancelled);
    // One transaction: the pool holds the old questions or all the new ones, never a part.
    const int count = questions(pool);
    // 2 means cancel came before the commit, 99 after it.
    QVERIFY2(count == 2 || count == 99, qPrintable(QString::number(count)));
}

void TestToolProtocol::toolMissingOrCrashing_data()
{
    QTest::addColumn<QByteArray>("script"); // empty: no tool at all
    QTest::addColumn<int>("end");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray() << int(ToolResult::End::FailedToStart) << "could not be started";
    // The script kills itself with SIGSEGV, so the run ends as Crashed and the reason names the
    // signal.
    QTest::newRow("crashing") << QByteArray("#!/bin/sh\nkill -SEGV $$\n") << int(ToolResult::End::Crashed)
                              << "corvane-pool crashed (Segmentation fault)";
    // An exit status of 3 with nothing printed still ends as Finished, and the reason names the
    // status.
    QTest::newRow("silent failure") << QByteArray("#!/bin/sh\nexit 3\n") << int(ToolResult::End::Finished)
                                    << "corvane-pool ended with status 3 without saying why";
}

void TestToolProtocol::toolMissingOrCrashing()
{
    QFETCH(QByteArray, script);
    QFETCH(int, end);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString tool = dir.filePath(QStringLiteral("corvane-pool"));
    // An empty script writes no file, so the tool path does not exist and the start fails.
    if (!script.isEmpty()) {
        QVERIFY(writeFile(tool, script));
        // The script needs the owner's execute bit to be started at all.
        QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    ToolRunner runner(tool);
    // The scripts ignore their arguments, and the missing tool never gets them.
    const ToolResult run = runner.run({QStringLiteral("import-official"), QStringLiteral("x.pdf")}, 60s);
    QCOMPARE(int(run.end), end);
    QVERIFY(!run.succeeded());
    // Only the expected part of the reason is checked, since the reason may carry more words.
    QVERIFY2(run.reason().contains(reason), qPrintable(run.reason()));
}

// Runs the tests with a QCoreApplication and no GUI.
QTEST_GUILESS_MAIN(TestToolProtocol)
#include "tst_toolprotocol.moc"
