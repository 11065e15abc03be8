// An older trainer's Access pool at start: converted by the maker's tool in a child process,
// which a time limit stops; every failure names the file, its folder and the reason, and leaves
// the original as it was.

#include "pool/poolstore.h"
#include "support/trainerfixture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using corvane::test::PoolFixture;
using corvane::test::TrainerFixture;

namespace {

// The first bytes of a Jet 3 file: enough to be taken for an Access pool, nothing more.
const QByteArray kJetHeader = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20) + QByteArray(2028, '\0');

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A stand-in for corvane-pool: a shell script with the given body ($4 is the --db file).
QString fakeTool(const QTemporaryDir &dir, const QByteArray &body)
{
    const QString path = dir.filePath(QStringLiteral("fake-corvane-pool"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

} // namespace

class TestAccessStart : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void cleanup() { qunsetenv("CORVANE_POOL_TOOL"); }
    void conversion_data();
    void conversion();
};

void TestAccessStart::conversion_data()
{
    QTest::addColumn<QString>("tool");    // "real", "missing", or a fake tool's shell body
    QTest::addColumn<bool>("started");
    QTest::addColumn<QString>("said");
    // A converted pool of two questions and a hint, copied into place by the fake tool.
    QTest::newRow("converted: the original is kept beside the new pool")
        << "cp \"$CONVERTED\" \"$4\" && echo \"converted $2 into $4: 2 questions, 1 hint\" "
           "&& echo converted questions=2 hints=1" << true
        << "\"tolvin2.mdb\" was a Microsoft Access question pool. It has been converted for Corvane "
           "(2 questions, 1 hint). The original is kept as \"tolvin2.mdb.access\".";
    QTest::newRow("a conversion that hangs is stopped at the time limit")
        << "exec sleep 60" << false
        << "the conversion took longer than 1 second and was stopped; the file may be damaged. The "
           "original is unchanged.";
    QTest::newRow("a damaged file: the tool's reason")
        << "real" << false << "its list of tables cannot be read; the file is damaged";
    QTest::newRow("the tool fails without a word")
        << "exit 3" << false << "corvane-pool ended with status 3 without saying why";
    QTest::newRow("no tool to convert with")
        << "missing" << false << "could not be started";
}

void TestAccessStart::conversion()
{
    QFETCH(QString, tool);
    QFETCH(bool, started);
    QFETCH(QString, said);

    QTemporaryDir tools;
    PoolFixture converted;
    converted.question(QStringLiteral("G1A01")).question(QStringLiteral("G1A02"));
    converted.hint(QStringLiteral("G1A01"), QStringLiteral("think"));
    qputenv("CONVERTED", QFile::encodeName(converted.path()));
    if (tool == QLatin1String("real"))
        qputenv("CORVANE_POOL_TOOL", CORVANE_TOOL_BINARY);
    else if (tool == QLatin1String("missing"))
        qputenv("CORVANE_POOL_TOOL", QFile::encodeName(tools.filePath(QStringLiteral("no-such-tool"))));
    else
        qputenv("CORVANE_POOL_TOOL", QFile::encodeName(fakeTool(tools, tool.toUtf8())));

    TrainerFixture t;
    const QString path = t.pool.path();
    QFile::remove(path);
    {
        QFile access(path);
        QVERIFY(access.open(QIODevice::WriteOnly));
        access.write(kJetHeader);
    }
    // What a conversion killed earlier left behind goes at the next start.
    const QString leftOver = path + QStringLiteral(".partial-0123abcd");
    QVERIFY(QFile::copy(converted.path(), leftOver));
    // A writer killed in its transaction leaves the journal too.
    QVERIFY(QFile::copy(converted.path(), leftOver + QStringLiteral("-journal")));

    t.form = std::make_unique<frmMarro>();
    t.form->AccessConversionLimit = std::chrono::seconds(1);
    QCOMPARE(t.form->Start(), started);
    QCOMPARE(t.dialogs.messages.size(), 1);
    const QString message = t.dialogs.messages.first();
    QVERIFY2(message.contains(said), qPrintable(message));
    QVERIFY(!QFileInfo::exists(leftOver));
    const QStringList partials = QDir(t.pool.folder()).entryList({QStringLiteral("*.partial-*")}, QDir::Files);
    QVERIFY2(partials.isEmpty(), qPrintable(partials.join(' ')));
    if (started) {
        QCOMPARE(t.form->Text1->text(), QStringLiteral("G1A01"));
        QCOMPARE(contents(path + QStringLiteral(".access")), kJetHeader);
    } else {
        // Named with its folder, and the original untouched.
        QVERIFY2(message.contains(QStringLiteral("\"tolvin2.mdb\" in %1").arg(QDir::toNativeSeparators(t.pool.folder()))),
                 qPrintable(message));
        QCOMPARE(contents(path), kJetHeader);
        QVERIFY(!QFileInfo::exists(path + QStringLiteral(".access")));
    }
}

QTEST_MAIN(TestAccessStart)
#include "tst_accessstart.moc"
