// Study > Import Official Pool...: the document is read and stored by the maker's tool in a
// child process; the window asks before replacing an element, reports what was imported and
// shows the element's first question.

#include "data/datacontrol.h"
#include "figures/frmpicture.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

QString record(const QString &number, const QString &letter)
{
    return QStringLiteral("%1 (%2)\nQuestion of %1?\nA. one\nB. two\nC. three\nD. four\n~~\n\n").arg(number, letter);
}

QString writeText(const QTemporaryDir &dir, const QString &name, const QStringList &numbers)
{
    QString text = QStringLiteral("Technician pool\n\n");
    for (const QString &number : numbers)
        text += record(number, QStringLiteral("B"));
    const QString path = dir.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(text.toUtf8());
    return path;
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

    if (!held.isEmpty()) {
        QCOMPARE(t.dialogs.questions, QStringList{QStringLiteral("The pool holds %1 Technician questions. Replace "
                                                                 "them with the 3 of this document? Your hints stay.")
                                                      .arg(held.size())});
    }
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

QTEST_MAIN(TestStudyImport)
#include "tst_studyimport.moc"
