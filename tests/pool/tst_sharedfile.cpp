// One pool, four programs at once: a trainer storing typed hints, a trainer browsing, the
// maker's tool importing a pool text, and this process adding records through its own store.
// No write may be lost, no program may fail, and nobody may meet a torn record.

#include "pool/poolstore.h"
#include "support/poolfixture.h"
#include "support/poolrecords.h"

#include <QFile>
#include <QMap>
#include <QProcess>
#include <QSet>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

QStringList outputLines(QProcess &process)
{
    return QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace

class TestSharedFile : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void trainersToolAndStoreAtOnce();
};

void TestSharedFile::trainersToolAndStoreAtOnce()
{
    const int hintEdits = 60; // the 20 hints, about three times each
    const int imports = 200;
    PoolFixture pool;
    int serial = 0;
    for (int i = 0; i < 20; ++i) {
        const QString key = ImportKey(serial++);
        pool.record(ImportedRecord(key));
        pool.hint(QStringLiteral("G9") + key, TokenField(QStringLiteral("G9%1-initial").arg(key)));
    }
    const QString textPath = pool.folder() + QStringLiteral("/more.txt");
    QStringList importedKeys;
    {
        QFile text(textPath);
        QVERIFY(text.open(QIODevice::WriteOnly));
        for (int i = 0; i < imports; ++i) {
            importedKeys << ImportKey(serial++);
            text.write(ImportText(importedKeys.last()).toUtf8());
        }
    }

    auto start = [&](QProcess &process, const QString &program, const QStringList &args) {
        process.setWorkingDirectory(pool.folder());
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(program, args);
        return process.waitForStarted();
    };
    // The trainers take a moment to open their windows; the writing starts when both stand.
    auto ready = [](QProcess &process) {
        while (!process.canReadLine() && process.waitForReadyRead(60000)) {
        }
        return process.readLine() == "ready\n";
    };
    QProcess browser;
    QProcess editor;
    QProcess tool;
    QVERIFY(start(browser, QStringLiteral(CORVANE_POOL_PROCESS), {QStringLiteral("browse")}));
    QVERIFY(start(editor, QStringLiteral(CORVANE_POOL_PROCESS),
                  {QStringLiteral("edit-hints"), QString::number(hintEdits), QStringLiteral("e")}));
    QVERIFY(ready(browser));
    QVERIFY(ready(editor));
    QVERIFY(start(tool, QStringLiteral(CORVANE_TOOL_BINARY),
                  {QStringLiteral("import-text"), textPath, QStringLiteral("--db"), pool.path()}));

    // Meanwhile this process adds records of its own, one transaction each, until the writers
    // are done.
    const auto own = pool.reopen();
    QStringList ownKeys;
    while (editor.state() != QProcess::NotRunning || tool.state() != QProcess::NotRunning) {
        ownKeys << ImportKey(serial++);
        own->insert(PoolTable(), ImportedRecord(ownKeys.last()));
        editor.waitForFinished(1);
        tool.waitForFinished(1);
    }
    browser.closeWriteChannel(); // the browser stops at the end of its input
    QVERIFY(browser.waitForFinished(60000));

    const QStringList browserSaid = outputLines(browser);
    const QStringList editorSaid = outputLines(editor);
    const QStringList toolSaid = outputLines(tool);
    QVERIFY2(browser.exitStatus() == QProcess::NormalExit && browser.exitCode() == 0, qPrintable(browserSaid.join('\n')));
    QVERIFY2(editor.exitStatus() == QProcess::NormalExit && editor.exitCode() == 0, qPrintable(editorSaid.join('\n')));
    QVERIFY2(tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0, qPrintable(toolSaid.join('\n')));
    QVERIFY2(browserSaid.size() == 1 && browserSaid.first().startsWith(QLatin1String("browsed ")),
             qPrintable(browserSaid.join('\n')));
    QVERIFY2(toolSaid.last().startsWith(QStringLiteral("imported %1 records").arg(imports)), qPrintable(toolSaid.last()));

    // Every write that was reported is there, whole, once.
    const auto store = PoolStore::open(pool.path());
    Statement check(store->db(), QStringLiteral("PRAGMA integrity_check"));
    QVERIFY(check.step());
    QCOMPARE(check.text(0), QStringLiteral("ok"));
    QMap<QString, int> stored;
    for (const std::int64_t rowid : store->rowids(PoolTable())) {
        const QStringList fields = store->record(PoolTable(), rowid).value();
        const std::optional<QString> key = ImportedKeyOf(fields);
        QVERIFY2(key, qPrintable(fields.join('|').left(200)));
        ++stored[*key];
    }
    QCOMPARE(stored.size(), serial);
    for (auto it = stored.cbegin(); it != stored.cend(); ++it)
        QVERIFY2(it.value() == 1, qPrintable(it.key()));

    QMap<QString, QString> lastEdit; // question number -> token of its last stored hint
    for (const QString &line : editorSaid) {
        const QStringList words = line.split(QLatin1Char(' '));
        QVERIFY2(words.size() == 3 && words[0] == QLatin1String("hint"), qPrintable(line));
        lastEdit[words[1]] = words[2];
    }
    // Questions the tool added before the editor started have no hint and are passed over.
    QVERIFY(!lastEdit.isEmpty());
    for (auto it = lastEdit.cbegin(); it != lastEdit.cend(); ++it) {
        const std::vector<std::int64_t> rows = store->find(HintsTable(), 0, it.key());
        QCOMPARE(rows.size(), size_t(1));
        QCOMPARE(store->record(HintsTable(), rows.front())->at(1), TokenField(it.value()));
    }
    qInfo("%s; %d hint edits, %d records imported, %d added by this process",
          qPrintable(browserSaid.first()), int(editorSaid.size()), imports, int(ownKeys.size()));
}

QTEST_GUILESS_MAIN(TestSharedFile)
#include "tst_sharedfile.moc"
