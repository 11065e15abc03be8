// Study > Import Official Pool...: the document is read and stored by the maker's tool in a
// child process; the window asks before replacing an element or Corvane's sample, reports what
// was imported and shows the element's first question.

#include "data/datacontrol.h"
#include "pool/sqlite.h"
#include "figures/frmpicture.h"
#include "pool/elementsources.h"
#include "pool/optionaltables.h"
#include "pool/samplepool.h"
#include "pool/sqlite.h"
#include "support/trainerfixture.h"
#include "study/studysession.h"
#include "studywindows/learnwindow.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

QString record(const QString &number, const QString &letter)
{
    return QStringLiteral("%1 (%2)\nQuestion of %1?\nA. one\nB. two\nC. three\nD. four\n~~\n\n").arg(number, letter);
}

QString writeText(const QTemporaryDir &dir, const QString &name, const QStringList &numbers)
{
    QString text = QStringLiteral("Question pool\n\n");
    for (const QString &number : numbers)
        text += record(number, QStringLiteral("B"));
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
}

// What follows a successful import of an element that has no exam date yet.
QString studyOffer(const QString &element)
{
    return QStringLiteral("The %1 pool is ready to study. Learn asks you its questions one at a time, each chosen "
                          "by what you already know. With the day of your exam, it also tells you how likely you "
                          "are to pass on that day.")
        .arg(element);
}

} // namespace

class TestStudyImport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { qputenv("CORVANE_POOL_TOOL", CORVANE_TOOL_BINARY); }
    void import_data();
    void import();
    void releaseDocument();
    void bank_data();
    void bank();
    void sampleGivesWay_data();
    void sampleGivesWay();
    void cancelled_data();
    void cancelled();
    void summary_data();
    void summary();
    void firstStart_data();
    void firstStart();
    void offerAfterImport_data();
    void offerAfterImport();
    void chooserFolder_data();
    void chooserFolder();
};

void TestStudyImport::import_data()
{
    QTest::addColumn<QStringList>("held");      // T questions in the pool before
    QTest::addColumn<QList<bool>>("answers");   // to "Replace them?"
    QTest::addColumn<QStringList>("questions"); // the questions shown by number afterwards
    QTest::addColumn<QString>("said");
    QTest::newRow("a new element")
        << QStringList{} << QList<bool>{} << QStringList{"G1A01", "T1A01", "T1A02", "T1A03"}
        << "The Technician pool is imported: 3 questions.";
    QTest::newRow("an element the pool holds, replaced")
        << QStringList{"T1A01", "T1A09"} << QList<bool>{true} << QStringList{"G1A01", "T1A01", "T1A02", "T1A03"}
        << "The Technician pool is imported: 3 questions. It replaces the 2 Technician questions the pool "
           "held: 2 new, 1 changed, 1 gone.";
    QTest::newRow("an element the pool holds, kept")
        << QStringList{"T1A01", "T1A09"} << QList<bool>{false} << QStringList{"G1A01", "T1A01", "T1A09"} << "";
}

void TestStudyImport::import()
{
    QFETCH(QStringList, held);
    QFETCH(QList<bool>, answers);
    QFETCH(QStringList, questions);
    QFETCH(QString, said);
    QTemporaryDir documents;
    const QString document = writeText(documents, QStringLiteral("pool.txt"), {"T1A01", "T1A02", "T1A03"});

    TrainerFixture t;
    t.pool.question("G1A01").hint("G1A01", "kept hint");
    for (const QString &number : held)
        t.pool.question(number);
    frmMarro &form = t.start();
    form.Study->chooseDocument = [&] { return document; };
    for (bool answer : answers)
        t.dialogs.questionAnswers.enqueue(answer);
    QVERIFY(form.Study->mnuStudy->actions().first() == form.Study->mnuStudyImport);
    form.Study->mnuStudyImport->trigger();

    QStringList asked;
    if (!held.isEmpty()) {
        asked << QStringLiteral("The pool holds %1 Technician questions. Replace them with the 3 of this document? "
                                "Your hints stay.")
                     .arg(held.size());
    }
    if (!said.isEmpty())
        asked << studyOffer("Technician"); // answered "Later"
    QCOMPARE(t.dialogs.questions, asked);
    if (said.isEmpty()) {
        QVERIFY(t.dialogs.messages.isEmpty());
    } else {
        QCOMPARE(t.dialogs.messages.size(), 1);
        QCOMPARE(t.dialogs.messages.first(), said);
        // The tool's own lines wait behind "Show Details...".
        QVERIFY2(t.dialogs.details.first().contains("imported 3 questions into"), qPrintable(t.dialogs.details.first()));
        QCOMPARE(form.Text1->text(), QString("T1A01")); // the imported element's first question
    }
    QStringList shown;
    form.Data1->MoveFirst();
    for (int i = 0; i < 10; ++i) {
        shown << form.Text1->text();
        form.Data1->MoveNext();
        if (shown.last() == form.Text1->text()) {
            shown.removeLast();
            break;
        }
    }
    QCOMPARE(shown, questions);
    form.Data1->MoveFirst();
    QCOMPARE(form.Text10->text(), QString("kept hint"));
}

// The real release document, with its figures: "Show Picture" shows figure T-1.
void TestStudyImport::releaseDocument()
{
    const QString document = QStringLiteral(CORVANE_SHARED_DATA "/pools/originals/technician-2026-2030-errata-2026-02-19.pdf");
    if (!QFileInfo::exists(document))
        QSKIP("the release documents are absent (" CORVANE_SHARED_DATA "/pools/originals)");
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    form.Study->chooseDocument = [&] { return document; };
    form.Study->mnuStudyImport->trigger();
    QCOMPARE(t.dialogs.messages.size(), 1);
    QVERIFY2(t.dialogs.messages.first().contains("409 questions"), qPrintable(t.dialogs.messages.first()));
    QCOMPARE(form.Text1->text(), QString("T1A01"));
    form.Data1->FindFirst(QStringLiteral("GNumber"), QStringLiteral("T6C02"));
    QVERIFY(!form.Command11->isHidden());
    form.Command11_Click();
    QVERIFY(form.Picture().isVisible());
    QVERIFY(!form.Picture().Image1->pixmap().isNull());
}

// The study folder's sample: the window asks, naming it; Yes replaces every sample element
// and says so, No leaves the pool as it was. A hint the student typed stays either way.
void TestStudyImport::sampleGivesWay_data()
{
    QTest::addColumn<bool>("recorded"); // table Sources names the sample's elements
    QTest::addColumn<bool>("answer");   // to "Replace them?"
    QTest::newRow("a folder made before table Sources, replaced") << false << true;
    QTest::newRow("a folder made before table Sources, kept") << false << false;
    QTest::newRow("the sample's elements recorded, replaced") << true << true;
}

void TestStudyImport::sampleGivesWay()
{
    QFETCH(bool, recorded);
    QFETCH(bool, answer);
    QTemporaryDir documents;
    const QString document = writeText(documents, QStringLiteral("extra.txt"), {"E8A01", "E8A02", "E8A03"});

    TrainerFixture t;
    {
        Transaction whole(t.pool.store()->db()); // one commit, not one per record
        for (const QStringList &row : BundledSample().questions)
            t.pool.record(row);
        for (const QStringList &row : BundledSample().hints)
            t.pool.hint(row.at(0), row.at(1));
        t.pool.hint("E5C06", "typed by the student");
        if (recorded) {
            for (QChar element : {u'T', u'N', u'A', u'E', u'G'})
                SetSource(t.pool.store()->db(), ElementSource{element, SourceKind::Sample, QString(), QString()});
        }
        whole.commit();
    }
    const qsizetype questionsBefore = BundledSample().questions.size();
    const qsizetype hintsBefore = BundledSample().hints.size() + 1;
    frmMarro &form = t.start();
    t.dialogs.messages.clear(); // the sample's bitmaps are not beside the pool
    form.Study->chooseDocument = [&] { return document; };
    t.dialogs.questionAnswers.enqueue(answer);
    form.Study->mnuStudyImport->trigger();

    QStringList asked{"Your pool holds Corvane's sample questions. Replace them with the official Amateur Extra "
                      "pool? Your progress log stays."};
    if (answer)
        asked << studyOffer("Amateur Extra");
    QCOMPARE(t.dialogs.questions, asked);
    // Replacing is the default button.
    QCOMPARE(t.dialogs.buttons.first(), QStringList({"&Replace", "&Cancel"}));
    const auto pool = t.pool.reopen();
    if (!answer) {
        QVERIFY(t.dialogs.messages.isEmpty());
        QCOMPARE(qsizetype(pool->rowids(PoolTable()).size()), questionsBefore);
        QCOMPARE(qsizetype(pool->rowids(HintsTable()).size()), hintsBefore);
        return;
    }
    QCOMPARE(t.dialogs.messages, QStringList{"The Amateur Extra pool is imported: 3 questions. Corvane's "
                                             "sample questions were replaced by the official Amateur Extra pool."});
    QStringList numbers;
    for (std::int64_t rowid : pool->rowids(PoolTable()))
        numbers << pool->record(PoolTable(), rowid)->at(FieldIndex(PoolField::GNumber));
    QCOMPARE(numbers, (QStringList{"E8A01", "E8A02", "E8A03"}));
    QStringList hints;
    for (std::int64_t rowid : pool->rowids(HintsTable()))
        hints << pool->record(HintsTable(), rowid)->join(QLatin1Char(' '));
    QCOMPARE(hints, QStringList{"E5C06 typed by the student"});
    QCOMPARE(form.Text1->text(), QString("E8A01"));
    QCOMPARE(form.Text10->text(), QString()); // the sample's hint about another E8A01 is gone
}

void TestStudyImport::cancelled_data()
{
    QTest::addColumn<bool>("afterCommit"); // the tool is stopped once it has stored the import
    QTest::addColumn<QString>("said");
    QTest::newRow("stopped before it stored anything")
        << false << "The import of \"pool.txt\" was cancelled. The pool is as it was.";
    QTest::newRow("stopped just after its commit")
        << true << "The import of \"pool.txt\" had been stored when it was cancelled: the pool holds the "
                   "Technician pool of this document.";
}

// Cancel says the pool is as it was only when the pool says so: a tool stopped just after its
// commit has stored the whole import.
void TestStudyImport::cancelled()
{
    QFETCH(bool, afterCommit);
    QFETCH(QString, said);
    QTemporaryDir documents;
    const QString document = writeText(documents, QStringLiteral("pool.txt"), {"T1A01", "T1A02", "T1A03"});
    // The maker's tool, slowed down: the dry run goes through, the import waits before (or after)
    // doing its work until it is stopped.
    const QString tool = documents.filePath(QStringLiteral("slow-tool"));
    {
        QFile script(tool);
        QVERIFY(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\ncase \" $* \" in *\" --dry-run \"*) exec '%1' \"$@\";; esac\n%2exec sleep 60\n")
                         .arg(QStringLiteral(CORVANE_TOOL_BINARY), afterCommit ? QStringLiteral("'%1' \"$@\"\n").arg(CORVANE_TOOL_BINARY) : QString())
                         .toUtf8());
    }
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("CORVANE_POOL_TOOL", tool.toLocal8Bit());

    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    form.Study->chooseDocument = [&] { return document; };
    // Cancel once the import has gone as far as the row wants.
    QTimer cancel;
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&cancel, &QTimer::timeout, [&] {
        QProgressDialog *progress = form.findChild<QProgressDialog *>();
        if (!progress)
            return;
        if (afterCommit) {
            SqliteDb db(t.pool.path(), SqliteDb::Mode::ReadOnly);
            Statement count(db, QStringLiteral("SELECT count(*) FROM pool WHERE GNumber LIKE 'T%'"));
            if ((!count.step() || count.integer(0) < 3) && waited.elapsed() < 30000)
                return;
        } else if (waited.elapsed() < 300) {
            return;
        }
        cancel.stop();
        Q_EMIT progress->canceled(); // as its Cancel button does
    });
    cancel.start(50);
    form.Study->mnuStudyImport->trigger();
    qputenv("CORVANE_POOL_TOOL", CORVANE_TOOL_BINARY);

    QCOMPARE(t.dialogs.messages, QStringList{said});
    QCOMPARE(form.Text1->text(), QString(afterCommit ? "T1A01" : "G1A01"));
}

// The figures as the pool has them: the questions that show one, and the files they share.
void TestStudyImport::summary_data()
{
    QTest::addColumn<int>("figures");
    QTest::addColumn<int>("files");
    QTest::addColumn<QString>("said");
    QTest::newRow("no figure") << 0 << 0 << "The Technician pool 2026-2030 is imported: 409 questions.";
    QTest::newRow("one") << 1 << 1
                         << "The Technician pool 2026-2030 is imported: 409 questions, 1 of them with a figure "
                            "(1 figure file).";
    QTest::newRow("files shared") << 12 << 3
                                  << "The Technician pool 2026-2030 is imported: 409 questions, 12 of them with a "
                                     "figure (3 figure files).";
}

void TestStudyImport::summary()
{
    QFETCH(int, figures);
    QFETCH(int, files);
    QFETCH(QString, said);
    ImportLine line;
    line.element = QLatin1Char('T');
    line.questions = 409;
    line.figures = figures;
    line.figureFiles = files;
    line.years = QStringLiteral("2026-2030");
    // Through the typed line, as the trainer reads it from the tool.
    const std::optional<ImportLine> read = ParseImportLine(FormatToolLine(line));
    QVERIFY(read);
    QCOMPARE(ImportSummary(*read), said);
}

// A study folder the launcher made with the sample greets the student on its first start only:
// the greeting offers the import (the default) or "Later", and the mark is gone after it.
void TestStudyImport::firstStart_data()
{
    QTest::addColumn<bool>("marked");
    QTest::addColumn<bool>("import"); // the answer to the greeting
    QTest::addColumn<int>("greetings"); // over two starts
    QTest::newRow("marked, later") << true << false << 1;
    QTest::newRow("marked, import") << true << true << 1;
    QTest::newRow("not marked") << false << false << 0;
}

void TestStudyImport::firstStart()
{
    QFETCH(bool, marked);
    QFETCH(bool, import);
    QFETCH(int, greetings);
    QTemporaryDir documents;
    const QString document = writeText(documents, QStringLiteral("pool.txt"), {"T1A01", "T1A02"});
    TrainerFixture t;
    t.pool.question("G1A01");
    if (marked)
        MarkFirstStart(t.pool.store()->db());
    // Where the pools come from, in a beginner's words.
    const QString greeting = QStringLiteral(
        "Welcome to Corvane. The questions in this study folder are made up, for trying the program; they are "
        "not an exam's questions.\n\nTo study for your exam, download the question pool of your licence class "
        "(Technician, General or Amateur Extra) as a PDF or Word document and import it. The official US pools "
        "are published by the Question Pool Committee of the NCVEC, on ncvec.org.");
    int greeted = 0;
    for (int start = 0; start < 2; ++start) {
        t.dialogs.questions.clear();
        t.dialogs.buttons.clear();
        t.dialogs.questionAnswers.enqueue(import);
        t.form = std::make_unique<frmMarro>();
        QVERIFY(t.form->Start()); // the pool of the working directory, as the program opens it
        t.form->Study->chooseDocument = [&] { return document; };
        QVERIFY(t.dialogs.questions.isEmpty()); // once the window shows, not before
        QTest::qWait(0);
        QCoreApplication::processEvents();
        t.dialogs.questionAnswers.clear();
        if (!t.dialogs.questions.isEmpty() && t.dialogs.questions.first() == greeting) {
            ++greeted;
            QCOMPARE(t.dialogs.buttons.first(), (QStringList{"&Import Official Pool...", "&Later"}));
            QCOMPARE(t.form->Text1->text(), QString(import ? "T1A01" : "G1A01"));
            // The import is followed by the offer of Learn and the exam date.
            QCOMPARE(t.dialogs.questions.mid(1), import ? QStringList{studyOffer("Technician")} : QStringList{});
        } else {
            QVERIFY2(t.dialogs.questions.isEmpty(), qPrintable(t.dialogs.questions.join(" | ")));
        }
        QVERIFY(!HasFirstStartMark(t.pool.reopen()->db()));
        t.form.reset();
    }
    QCOMPARE(greeted, greetings);
}

// After the import, a box offers Learn (the default), the exam date (and then Learn) or Later;
// an element already studied for a set day (an errata's import) is not offered again.
void TestStudyImport::offerAfterImport_data()
{
    QTest::addColumn<bool>("dated");  // the element has an exam date before the import
    QTest::addColumn<int>("button");  // 0 Learn, 1 the exam date, 2 Later
    QTest::addColumn<QDate>("chosen"); // in the date box; invalid for its Cancel
    QTest::addColumn<bool>("learn");  // Learn opens
    QTest::newRow("Learn") << false << 0 << QDate() << true;
    QTest::newRow("the exam date, then Learn") << false << 1 << QDate(2027, 1, 18) << true;
    QTest::newRow("the exam date, cancelled") << false << 1 << QDate() << false;
    QTest::newRow("later") << false << 2 << QDate() << false;
    QTest::newRow("a date set before: no offer") << true << -1 << QDate() << false;
}

void TestStudyImport::offerAfterImport()
{
    QFETCH(bool, dated);
    QFETCH(int, button);
    QFETCH(QDate, chosen);
    QFETCH(bool, learn);
    QTemporaryDir documents;
    const QString document = writeText(documents, QStringLiteral("pool.txt"), {"T1A01", "T1A02", "T1A03"});
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    const qint64 noon = QDateTime(QDate(2026, 12, 20), QTime(12, 0)).toSecsSinceEpoch();
    form.Study->setClock(Clock::fixed(noon));
    if (dated)
        form.Study->session()->setExamDate("T", QDate(2027, 2, 1));
    form.Study->chooseDocument = [&] { return document; };
    if (button >= 0)
        t.dialogs.buttonAnswers << button;
    t.dialogs.dateAnswers << chosen;
    form.Study->mnuStudyImport->trigger();

    QCOMPARE(t.dialogs.messages.size(), 1); // the summary comes first
    if (button < 0) {
        QVERIFY2(t.dialogs.questions.isEmpty(), qPrintable(t.dialogs.questions.join(" | ")));
    } else {
        QCOMPARE(t.dialogs.questions, QStringList{studyOffer("Technician")});
        QCOMPARE(t.dialogs.buttons.first(), (QStringList{"Open &Learn", "Set &Exam Date...", "&Later"}));
    }
    if (button == 1) {
        // The date box starts at today by the study clock, and allows nothing before.
        QCOMPARE(t.dialogs.datePrompts, QStringList{"On which day is your Technician exam? You can change it later in Study > Progress."});
        QCOMPARE(t.dialogs.earliestDates, QList<QDate>{QDate(2026, 12, 20)});
    } else {
        QVERIFY(t.dialogs.datePrompts.isEmpty());
    }
    const QDate expected = dated ? QDate(2027, 2, 1) : chosen;
    QCOMPARE(form.Study->session()->examDate("T"), expected);
    // Stored in the pool: the Progress window and the next start see it.
    QCOMPARE(StudySession(t.pool.reopen()).examDate("T"), expected);
    LearnWindow *window = form.Study->learnWindow();
    QCOMPARE(window != nullptr && window->isVisible(), learn);
    if (learn)
        QCOMPARE(window->letter(), QString("T"));
}

void TestStudyImport::chooserFolder_data()
{
    QTest::addColumn<bool>("downloads"); // the home folder holds Downloads
    QTest::newRow("Downloads there") << true;
    QTest::newRow("no Downloads") << false;
}

void TestStudyImport::chooserFolder()
{
    QFETCH(bool, downloads);
    QTemporaryDir home;
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    if (downloads)
        QVERIFY(QDir(home.path()).mkdir("Downloads"));
    const QString folder = ImportStartFolder();
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
    QCOMPARE(QDir(folder).canonicalPath(), QDir(downloads ? home.filePath("Downloads") : home.path()).canonicalPath());
}

// ISED's banks as downloaded: the zip goes in, named by its own exam rules; a US pool takes none.
void TestStudyImport::bank_data()
{
    QTest::addColumn<QString>("zip");
    QTest::addColumn<bool>("usPool"); // the pool holds a US question first
    QTest::addColumn<QString>("said");
    QTest::newRow("Basic") << "amat_basic_quest-2024-08-28.zip" << false
                           << "The Basic Qualification bank is imported: 971 questions in 100 topics.";
    QTest::newRow("Advanced") << "amat_adv_quest-2024-08-28.zip" << false
                              << "The Advanced Qualification bank is imported: 549 questions in 50 topics.";
    QTest::newRow("into a US pool") << "amat_basic_quest-2024-08-28.zip" << true
                                    << "holds the question pools of FCC; the Basic Qualification bank of ISED goes into "
                                       "a study folder of its own";
}

void TestStudyImport::bank()
{
    QFETCH(QString, zip);
    QFETCH(bool, usPool);
    QFETCH(QString, said);
    const QString document = QStringLiteral(CORVANE_SHARED_DATA "/world/canada/") + zip;
    if (!QFileInfo::exists(document))
        QSKIP("the ISED banks are absent (" CORVANE_SHARED_DATA "/world/canada)");
    TrainerFixture t;
    if (usPool)
        t.pool.question("T1A01");
    frmMarro &form = t.start();
    form.Study->chooseDocument = [&] { return document; };
    form.Study->mnuStudyImport->trigger();
    QCOMPARE(t.dialogs.messages.size(), 1);
    QVERIFY2(t.dialogs.messages.first().contains(said), qPrintable(t.dialogs.messages.first()));
    if (usPool) {
        QCOMPARE(form.Text1->text(), QString("T1A01"));
        return;
    }
    const QString name = zip.contains("basic") ? QStringLiteral("Basic Qualification") : QStringLiteral("Advanced Qualification");
    QCOMPARE(t.dialogs.questions, QStringList{studyOffer(name)}); // answered "Later"
    QCOMPARE(form.Text1->text(), zip.contains("basic") ? QString("B-001-001-001") : QString("A-001-001-001"));
}

QTEST_MAIN(TestStudyImport)
#include "tst_studyimport.moc"
