// Every bad input the trainer and the maker's tool may meet, a table for each kind: each is met
// with a clear message that names the file and the reason, the program stays usable, and nothing is
// written to the bad file.

#include "data/datacontrol.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "figures/frmtable.h"
#include "support/stoppedcommit.h"
#include "support/trainerfixture.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <chrono>
#include <future>
#include <thread>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace corvane;
using corvane::test::TrainerFixture;
using corvane::test::copyStoppedCommit;

namespace {

const QString kNoRecord = QStringLiteral("No record matches that serial number");

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

QString storedHint(const TrainerFixture &t, const QString &number)
{
    auto store = t.pool.reopen();
    const auto rows = store->find(HintField::GN, number);
    return rows.empty() ? QStringLiteral("<none>") : Field(*store->record(HintsTable(), rows.front()), HintField::Hints);
}

// Root passes every permission check, so a write-protected file would stop nothing. While a row
// needs the bits to count, the process gives up, in its effective set only, the capabilities that
// override them; they come back at the end of the row.
class PermissionBitsCount
{
public:
    PermissionBitsCount()
    {
        if (geteuid() != 0) {
            m_counts = true;
            return;
        }
        m_dropped = m_counts = setOverride(false);
    }
    ~PermissionBitsCount()
    {
        if (m_dropped)
            setOverride(true);
    }
    bool counts() const { return m_counts; }

private:
    static bool setOverride(bool on)
    {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct data[2] = {};
        if (syscall(SYS_capget, &header, data) != 0)
            return false;
        const quint32 mask = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);
        data[0].effective = on ? (data[0].effective | (data[0].permitted & mask)) : (data[0].effective & ~mask);
        return syscall(SYS_capset, &header, data) == 0;
    }

    bool m_dropped = false;
    bool m_counts = false;
};

// Gives a path its permission bits back when the row ends, so that the folder can be cleaned up.
struct RestoreMode
{
    QString path;
    ~RestoreMode() { ::chmod(QFile::encodeName(path).constData(), 0755); }
};

} // namespace

class TestBadInput : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void refusedPool_data();
    void refusedPool();
    void readOnlyPool_data();
    void readOnlyPool();
    void stoppedCommit();
    void lockedPool_data();
    void lockedPool();
    void badBitmap_data();
    void badBitmap();
    void badTable_data();
    void badTable();
    void badPoolText_data();
    void badPoolText();
    void oddNumber_data();
    void oddNumber();
    void hugeFields();

private:
    void checkRefusedPool(TrainerFixture &t, const QString &damage, const QString &said);
    void checkReadOnlyPool(TrainerFixture &t, const QString &damage, const QString &said);
    void checkLockedPool(TrainerFixture &t, const QString &damage, const QString &said);
    void checkBadBitmap(TrainerFixture &t, const QString &damage, const QString &said);
    void checkBadTable(TrainerFixture &t, const QString &damage, const QString &said);
    void checkBadPoolText(TrainerFixture &t, const QString &damage, const QString &said);
    void checkOddNumber(TrainerFixture &t, const QString &number, const QString &typed);
};

void TestBadInput::refusedPool_data()
{
    QTest::addColumn<QString>("damage"); // what is wrong with the pool
    QTest::addColumn<QString>("said");   // the reason the message or notice gives
    QTest::newRow("missing") << "missing" << "the file does not exist";
    QTest::newRow("empty") << "empty" << "the file is empty";
    QTest::newRow("truncated") << "truncated" << "the file is damaged";
    QTest::newRow("damaged past its first pages") << "truncated late" << "the file is damaged";
    QTest::newRow("a text file") << "text" << "it is not a question pool database";
    QTest::newRow("SQLite without the tables") << "no tables" << "it has no table pool";
    QTest::newRow("tables without some fields") << "no field" << "table Hints has no field hints";
}

void TestBadInput::refusedPool()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    TrainerFixture t;
    checkRefusedPool(t, damage, said);
}

void TestBadInput::readOnlyPool_data()
{
    QTest::addColumn<QString>("damage"); // what is wrong with the pool
    QTest::addColumn<QString>("said");   // the reason the message or notice gives
    QTest::newRow("file read-only") << "read-only file" << "the file is write-protected";
    QTest::newRow("folder read-only") << "read-only folder" << "its folder is write-protected";
    QTest::newRow("folder read-only, pool left in write-ahead-log mode")
        << "read-only folder, WAL" << "its folder is write-protected";
}

void TestBadInput::readOnlyPool()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    TrainerFixture t;
    checkReadOnlyPool(t, damage, said);
}

// A writer killed during its commit left its journal: in a folder that cannot be written the
// journal cannot be played back, and the message says so and what to do, not that the pool is
// write-protected; the pool and its journal stay as they are.
void TestBadInput::stoppedCommit()
{
    TrainerFixture t;
    QTemporaryDir other;
    const QString whole = other.filePath(QStringLiteral("whole.mdb"));
    {
        auto store = PoolStore::create(whole);
        store->insert(PoolTable(), {"G1A01", "Which?", "a", "b", "c", "d", "1"});
    }
    QFile::remove(t.pool.path());
    QVERIFY(copyStoppedCommit(whole, t.pool.path()));
    const RestoreMode restore{t.pool.folder()};
    QVERIFY(::chmod(QFile::encodeName(t.pool.folder()).constData(), 0555) == 0);
    const PermissionBitsCount bits;
    if (!bits.counts())
        QSKIP("Running as root without a way to give up the capabilities that override "
              "permission bits, so a write-protected folder stops no write here.");
    const QByteArray before = contents(t.pool.path());

    t.form = std::make_unique<frmMarro>();
    QVERIFY(!t.form->Start());
    QCOMPARE(t.dialogs.messages.size(), 1);
    const QString message = t.dialogs.messages.first();
    QVERIFY2(message.contains(QLatin1String("a program was stopped while writing it and left "
                                            "\"tolvin2.mdb-journal\""))
                 && !message.contains(QLatin1String("write-protected")),
             qPrintable(message));
    QCOMPARE(contents(t.pool.path()), before);
    QVERIFY(QFile::exists(t.pool.path() + QStringLiteral("-journal")));
}

void TestBadInput::lockedPool_data()
{
    QTest::addColumn<QString>("damage"); // what is wrong with the pool
    QTest::addColumn<QString>("said");   // the reason the message or notice gives
    QTest::newRow("locked by another writer at start")
        << "locked at start" << "another program holds the file locked";
    QTest::newRow("locked while a typed hint is stored: reported, kept, stored later")
        << "locked at a hint" << "another program holds the file locked";
    QTest::newRow("locked for a moment while a typed hint is stored: waits")
        << "locked for a moment" << "";
}

void TestBadInput::lockedPool()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    TrainerFixture t;
    checkLockedPool(t, damage, said);
}

void TestBadInput::badBitmap_data()
{
    QTest::addColumn<QString>("damage"); // what is wrong with the bitmap N6-2.bmp
    QTest::addColumn<QString>("said");   // the reason the message or notice gives
    QTest::newRow("missing") << "missing" << "the file does not exist";
    QTest::newRow("empty") << "empty" << "the file is empty";
    QTest::newRow("truncated") << "truncated" << "not a readable picture";
    QTest::newRow("not a picture") << "text" << "not a readable picture";
}

void TestBadInput::badBitmap()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    TrainerFixture t;
    checkBadBitmap(t, damage, said);
}

void TestBadInput::badTable_data()
{
    QTest::addColumn<QString>("damage"); // what is wrong with the table NTO-1.rtf
    QTest::addColumn<QString>("said");   // the reason the message or notice gives
    QTest::newRow("missing") << "missing" << "the file does not exist";
    QTest::newRow("binary") << "binary" << "not rich text";
}

void TestBadInput::badTable()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    TrainerFixture t;
    checkBadTable(t, damage, said);
}

void TestBadInput::badPoolText_data()
{
    QTest::addColumn<QString>("damage"); // what is wrong with the pool text
    QTest::addColumn<QString>("said");   // the reason the message or notice gives
    QTest::newRow("UTF-16") << "UTF-16" << "it is UTF-16 text";
    QTest::newRow("UTF-16 without byte order mark") << "UTF-16LE" << "it holds NUL bytes";
    QTest::newRow("binary") << "binary" << "it holds NUL bytes";
}

void TestBadInput::badPoolText()
{
    QFETCH(QString, damage);
    QFETCH(QString, said);
    TrainerFixture t;
    checkBadPoolText(t, damage, said);
}

void TestBadInput::oddNumber_data()
{
    QTest::addColumn<QString>("number"); // the stored number
    QTest::addColumn<QString>("typed");  // a text typed into Search that must find nothing
    QTest::newRow("quotes") << "G1A0'1\"" << "' OR '1'='1";
    QTest::newRow("a percent sign") << "G1%01" << "G1%";
    QTest::newRow("an underscore") << "G1_01" << "G1A0_";
    QTest::newRow("100000 characters")
        << QStringLiteral("G") + QString(99999, QLatin1Char('7')) << QStringLiteral("G") + QString(99998, QLatin1Char('7'));
}

void TestBadInput::oddNumber()
{
    QFETCH(QString, number);
    QFETCH(QString, typed);
    TrainerFixture t;
    checkOddNumber(t, number, typed);
}

// A pool that cannot be used: one message with the file, its folder and the reason; Start()
// says no, and the caller ends the program with a non-zero status; no file made or changed.
void TestBadInput::checkRefusedPool(TrainerFixture &t, const QString &damage, const QString &said)
{
    const QString path = t.pool.path();
    QFile::remove(path);
    if (damage == QLatin1String("empty")) {
        write(path, QByteArray());
    } else if (damage == QLatin1String("truncated")) {
        t.pool.copySample(QStringLiteral("tolvin2.mdb"));
        QFile sample(path);
        QVERIFY(sample.resize(sample.size() / 2));
    } else if (damage == QLatin1String("truncated late")) {
        // Schema and first pages whole: the damage shows only when the cursors first read.
        {
            auto store = PoolStore::create(path);
            store->db().exec("BEGIN");
            PoolStore::Appender appender(*store, PoolTable());
            for (int i = 0; i < 3000; ++i)
                appender.append({QStringLiteral("G1A%1").arg(i), QString(200, QLatin1Char('q')), "a", "b", "c", "d", "1"});
            store->db().exec("COMMIT");
        }
        QFile pool(path);
        QVERIFY(pool.resize(8 * 4096));
    } else if (damage == QLatin1String("text")) {
        write(path, "G1A01: Which is not a pool? 1\nA. this\nB. that\nC. other\nD. none\n");
    } else if (damage == QLatin1String("no tables")) {
        SqliteDb db(path, SqliteDb::Mode::Create);
        db.exec("CREATE TABLE other (x TEXT)");
    } else if (damage == QLatin1String("no field")) {
        SqliteDb db(path, SqliteDb::Mode::Create);
        db.exec("CREATE TABLE pool (GNumber TEXT, Question TEXT, A TEXT, B TEXT, C TEXT, D TEXT, answer TEXT)");
        db.exec("CREATE TABLE Hints (GN TEXT)");
    }
    const QByteArray before = contents(path);
    const QStringList filesBefore = QDir(t.pool.folder()).entryList(QDir::Files);

    t.form = std::make_unique<frmMarro>();
    QVERIFY(!t.form->Start());

    QCOMPARE(t.dialogs.messages.size(), 1);
    const QString message = t.dialogs.messages.first();
    QVERIFY2(message.contains(QLatin1String("\"tolvin2.mdb\""))
                 && message.contains(QDir::toNativeSeparators(t.pool.folder())) && message.contains(said),
             qPrintable(message));
    QCOMPARE(contents(path), before);
    QCOMPARE(QDir(t.pool.folder()).entryList(QDir::Files), filesBefore);
}

// A write-protected pool opens for reading: the student browses and answers, the hint box takes
// no typing, and nothing is written.
void TestBadInput::checkReadOnlyPool(TrainerFixture &t, const QString &damage, const QString &said)
{
    t.pool.question(QStringLiteral("G1A01")).question(QStringLiteral("G1A02")).hint(QStringLiteral("G1A01"), QStringLiteral("old"));
    if (damage.endsWith(QLatin1String("WAL"))) {
        SqliteDb db(t.pool.path(), SqliteDb::Mode::ReadWrite);
        db.exec("PRAGMA journal_mode = WAL");
    }
    const QString target = damage == QLatin1String("read-only file") ? t.pool.path() : t.pool.folder();
    const RestoreMode restore{target};
    QVERIFY(::chmod(QFile::encodeName(target).constData(), damage == QLatin1String("read-only file") ? 0444 : 0555) == 0);
    const PermissionBitsCount bits;
    if (!bits.counts())
        QSKIP("Running as root without a way to give up the capabilities that override "
              "permission bits, so a write-protected file or folder stops no write here.");
    const QByteArray before = contents(t.pool.path());
    const QStringList filesBefore = QDir(t.pool.folder()).entryList(QDir::Files | QDir::Hidden);

    // The store knows why it is read-only and words the notice the trainer gives.
    const auto store = PoolStore::open(t.pool.path());
    QVERIFY(store->isReadOnly());
    QCOMPARE(store->readOnlyReason(), said);
    QVERIFY2(store->readOnlyNotice().contains(QLatin1String("\"tolvin2.mdb\""))
                 && store->readOnlyNotice().contains(QDir::toNativeSeparators(t.pool.folder()))
                 && store->readOnlyNotice().contains(said),
             qPrintable(store->readOnlyNotice()));

    t.form = std::make_unique<frmMarro>();
    QVERIFY(t.form->Start());
    frmMarro &form = *t.form;
    // Said once at start, when the trainer shows the notice; never a failure on the way.
    QVERIFY2(t.dialogs.messages.size() == 1, qPrintable(t.dialogs.messages.join('\n')));
    for (const QString &message : std::as_const(t.dialogs.messages))
        QCOMPARE(message, store->readOnlyNotice());
    const qsizetype notices = t.dialogs.messages.size();

    QCOMPARE(form.Text1->text(), QStringLiteral("G1A01"));
    QVERIFY(form.Text10->isReadOnly());
    form.Command8_Click();
    form.Text10->setFocus();
    QTest::keyClicks(form.Text10, "typed");
    QCOMPARE(form.Text10->text(), QStringLiteral("old"));
    form.Data1->nextButton()->click();
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
    form.Data1->previousButton()->click();
    form.Label8_Click(); // a right answer moves on as always
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
    form.mnuFileExit->trigger();
    // The answer cannot go into the pool's progress log: said once, before the verdict.
    QCOMPARE(t.dialogs.messages.mid(notices),
             QStringList({QStringLiteral("Your progress cannot be saved: %1. It is kept until Corvane closes.").arg(said),
                          QStringLiteral("    Correct")}));

    QCOMPARE(contents(t.pool.path()), before);
    QCOMPARE(QDir(t.pool.folder()).entryList(QDir::Files | QDir::Hidden), filesBefore);
}

void TestBadInput::checkLockedPool(TrainerFixture &t, const QString &damage, const QString &said)
{
    t.pool.question(QStringLiteral("G1A01")).question(QStringLiteral("G1A02")).hint(QStringLiteral("G1A01"), QStringLiteral("old"));
    const QString path = t.pool.path();

    if (damage == QLatin1String("locked at start")) {
        // Another writer keeps the file through the whole wait: the start gives up with a message.
        SqliteDb other(path, SqliteDb::Mode::ReadWrite);
        other.exec("BEGIN EXCLUSIVE");
        const QByteArray before = contents(path);
        t.form = std::make_unique<frmMarro>();
        QVERIFY(!t.form->Start());
        QCOMPARE(t.dialogs.messages.size(), 1);
        QVERIFY2(t.dialogs.messages.first().contains(QLatin1String("\"tolvin2.mdb\""))
                     && t.dialogs.messages.first().contains(said),
                 qPrintable(t.dialogs.messages.first()));
        other.exec("ROLLBACK");
        QCOMPARE(contents(path), before);
        return;
    }

    t.form = std::make_unique<frmMarro>();
    QVERIFY(t.form->Start());
    frmMarro &form = *t.form;
    form.Command8_Click();
    form.Text10->setFocus();
    form.Text10->moveCursor(QTextCursor::End);
    QTest::keyClicks(form.Text10, " and more");

    if (damage == QLatin1String("locked at a hint")) {
        // Locked through the whole wait: the move says so and stays; the typed hint is kept and
        // stored by the next move once the file is free.
        SqliteDb other(path, SqliteDb::Mode::ReadWrite);
        other.exec("BEGIN EXCLUSIVE");
        form.Data1->nextButton()->click();
        QCOMPARE(t.dialogs.messages.size(), 1);
        QVERIFY2(t.dialogs.messages.first().contains(QLatin1String("\"tolvin2.mdb\""))
                     && t.dialogs.messages.first().contains(said),
                 qPrintable(t.dialogs.messages.first()));
        QCOMPARE(form.Text1->text(), QStringLiteral("G1A01"));
        QCOMPARE(form.Text10->text(), QStringLiteral("old and more"));
        // The failure cancels the move through Validate: nothing is thrown through the signal,
        // even when the move is asked for directly rather than through a guarded click.
        QVERIFY_THROWS_NO_EXCEPTION(form.Data1->MoveNext());
        QCOMPARE(t.dialogs.messages.size(), 2);
        QCOMPARE(form.Text1->text(), QStringLiteral("G1A01"));
        other.exec("ROLLBACK");
    } else {
        // Locked for a moment: the store waits for the other writer and goes on.
        std::promise<void> held;
        std::thread holder([&] {
            SqliteDb other(path, SqliteDb::Mode::ReadWrite);
            other.exec("BEGIN EXCLUSIVE");
            held.set_value();
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            other.exec("ROLLBACK");
        });
        held.get_future().wait();
        form.Data1->nextButton()->click();
        holder.join();
        QVERIFY2(t.dialogs.messages.isEmpty(), qPrintable(t.dialogs.messages.join('\n')));
        QCOMPARE(storedHint(t, QStringLiteral("G1A01")), QStringLiteral("old and more"));
        QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
        return;
    }
    form.Data1->nextButton()->click();
    QCOMPARE(t.dialogs.messages.size(), 2);
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
    QCOMPARE(storedHint(t, QStringLiteral("G1A01")), QStringLiteral("old and more"));
}

// A bad bitmap is reported when its question comes up; the previous picture stays and the
// program goes on.
void TestBadInput::checkBadBitmap(TrainerFixture &t, const QString &damage, const QString &said)
{
    t.pool.question(QStringLiteral("T6A02")).question(QStringLiteral("T6A04")).question(QStringLiteral("G1A01"));
    t.pool.copySample(QStringLiteral("T6-1.bmp"));
    const QString path = t.pool.folder() + QStringLiteral("/N6-2.bmp");
    if (damage == QLatin1String("empty")) {
        write(path, QByteArray());
    } else if (damage == QLatin1String("truncated")) {
        t.pool.copySample(QStringLiteral("N6-2.bmp"));
        QFile bitmap(path);
        QVERIFY(bitmap.resize(40)); // inside its header
    } else if (damage == QLatin1String("truncated late")) {
        // Schema and first pages whole: the damage shows only when the cursors first read.
        {
            auto store = PoolStore::create(path);
            store->db().exec("BEGIN");
            PoolStore::Appender appender(*store, PoolTable());
            for (int i = 0; i < 3000; ++i)
                appender.append({QStringLiteral("G1A%1").arg(i), QString(200, QLatin1Char('q')), "a", "b", "c", "d", "1"});
            store->db().exec("COMMIT");
        }
        QFile pool(path);
        QVERIFY(pool.resize(8 * 4096));
    } else if (damage == QLatin1String("text")) {
        write(path, "this is text, not a bitmap");
    }
    const QByteArray before = contents(path);

    frmMarro &form = t.start();
    form.Data1->nextButton()->click();
    QCOMPARE(form.Text1->text(), QStringLiteral("T6A04"));
    QCOMPARE(t.dialogs.messages.size(), 1);
    QVERIFY2(t.dialogs.messages.first().contains(QLatin1String("\"N6-2.bmp\""))
                 && t.dialogs.messages.first().contains(QDir::toNativeSeparators(t.pool.folder()))
                 && t.dialogs.messages.first().contains(said),
             qPrintable(t.dialogs.messages.first()));
    form.Data1->nextButton()->click();
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A01"));
    form.Data1->firstButton()->click();
    QCOMPARE(form.Text1->text(), QStringLiteral("T6A02"));
    QCOMPARE(t.dialogs.messages.size(), 1);
    QCOMPARE(contents(path), before);
}

// A bad table is said in one line inside the table window, with no message box.
void TestBadInput::checkBadTable(TrainerFixture &t, const QString &damage, const QString &said)
{
    t.pool.question(QStringLiteral("G1A01")).question(QStringLiteral("G1A02"));
    const QString path = t.pool.folder() + QStringLiteral("/NTO-1.rtf");
    if (damage == QLatin1String("binary")) {
        QByteArray bytes;
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 151 + 7) % 256);
        write(path, bytes);
    }
    const QByteArray before = contents(path);

    frmMarro &form = t.start();
    form.Command11_Click();
    QVERIFY(form.Table().isVisible());
    const QString notice = form.Table().RichTextBox1->toPlainText();
    QVERIFY2(!notice.contains(QLatin1Char('\n')) && notice.contains(QLatin1String("\"NTO-1.rtf\""))
                 && notice.contains(QDir::toNativeSeparators(t.pool.folder())) && notice.contains(said),
             qPrintable(notice));
    QVERIFY2(t.dialogs.messages.isEmpty(), qPrintable(t.dialogs.messages.join('\n')));
    form.Data1->nextButton()->click();
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
    QCOMPARE(contents(path), before);
}

// A pool text the tool cannot read: one line naming the file and the reason, exit status 2,
// and the pool untouched.
void TestBadInput::checkBadPoolText(TrainerFixture &t, const QString &damage, const QString &said)
{
    t.pool.question(QStringLiteral("G1A01"));
    QFile sample(QStringLiteral(CORVANE_SAMPLE_SOURCE "/pooltext/g9-sample.txt"));
    QVERIFY(sample.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(sample.readAll());
    QByteArray bytes;
    if (damage == QLatin1String("UTF-16")) {
        bytes = QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    } else if (damage == QLatin1String("UTF-16LE")) {
        bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    } else {
        for (int i = 0; i < 4096; ++i)
            bytes += char((i * 151 + 7) % 256);
    }
    const QString textPath = t.pool.folder() + QStringLiteral("/pool.txt");
    write(textPath, bytes);
    const QByteArray before = contents(t.pool.path());

    QProcess tool;
    tool.setWorkingDirectory(t.pool.folder());
    tool.start(QStringLiteral(CORVANE_TOOL_BINARY), {QStringLiteral("import-text"), textPath});
    QVERIFY2(tool.waitForFinished(60000), qPrintable(tool.errorString()));
    const QString errors = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
    QCOMPARE(tool.exitStatus(), QProcess::NormalExit);
    QCOMPARE(tool.exitCode(), 2);
    QVERIFY2(!errors.contains(QLatin1Char('\n')) && errors.contains(textPath) && errors.contains(said),
             qPrintable(errors));
    QCOMPARE(tool.readAllStandardOutput(), QByteArray());
    QCOMPARE(contents(t.pool.path()), before);
}

// A number with characters that a query language would treat specially is a number like any
// other: Search finds it and nothing else, and the topic jump leaves it.
void TestBadInput::checkOddNumber(TrainerFixture &t, const QString &number, const QString &typed)
{
    t.pool.question(QStringLiteral("G1A01")).question(number).question(QStringLiteral("G6A01"));
    frmMarro &form = t.start();

    t.dialogs.inputAnswers << number;
    form.Command6_Click();
    QCOMPARE(form.Text1->text(), number);
    QCOMPARE(form.Label13->text(), QStringLiteral("q of ") + number);
    QVERIFY2(t.dialogs.messages.isEmpty(), qPrintable(t.dialogs.messages.join('\n')));

    t.dialogs.inputAnswers << typed;
    form.Command6_Click();
    QCOMPARE(t.dialogs.messages, QStringList{kNoRecord});
    QCOMPARE(form.Text1->text(), number);

    form.Combo1->setEditText(QStringLiteral("Circuit Components"));
    form.Combo1_Click();
    QCOMPARE(form.Text1->text(), QStringLiteral("G6A01"));
    QCOMPARE(t.dialogs.messages.size(), 1);
}

// A record whose texts run to 1 MB each is shown, left, found and answered like any other.
// (Each arrival at it costs seconds of text layout inside Qt, so the row visits it twice.)
void TestBadInput::hugeFields()
{
    TrainerFixture t;
    auto huge = [](char letter) {
        return QStringLiteral("%1%1%1 %1%1%1 ").arg(QLatin1Char(letter)).repeated(1 << 17);
    };
    t.pool.question(QStringLiteral("G1A01"))
        .record({QStringLiteral("G1A02"), huge('q'), huge('a'), huge('b'), huge('c'), huge('d'), QStringLiteral("1")})
        .question(QStringLiteral("G1A03"))
        .hint(QStringLiteral("G1A02"), huge('h'));
    frmMarro &form = t.start();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    form.Data1->nextButton()->click();
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
    QCOMPARE(form.Label13->text().size(), 1 << 20);
    QCOMPARE(form.Label13->text(), huge('q'));
    QCOMPARE(form.Label8->text(), huge('a')); // layout 1: A on top
    QCOMPARE(form.Label11->text(), huge('d'));
    form.Command8->click();
    QVERIFY(form.Text10->isVisible());
    QCOMPARE(form.Text10->text(), huge('h'));
    form.Label9_Click(); // a wrong answer
    form.Label8_Click(); // the right one moves on
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A03"));
    QCOMPARE(form.Combo2->count(), 1);

    t.dialogs.inputAnswers << QStringLiteral("g1a02");
    form.Command6_Click();
    QCOMPARE(form.Text1->text(), QStringLiteral("G1A02"));
    QCOMPARE(form.Label10->text(), huge('c'));
    QCOMPARE(t.dialogs.messages,
             (QStringList{QStringLiteral("    Sorry, try again."), QStringLiteral("    Correct")}));
    QCOMPARE(storedHint(t, QStringLiteral("G1A02")), huge('h'));
}

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
