// Where a pool's elements came from (table Sources), how the store recognises Corvane's bundled
// sample in a pool with or without that table, and what it removes when an import replaces it.

#include "core/runtimeerror.h"
#include "pool/elementsources.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/samplepool.h"
#include "pool/sqlite.h"
#include "support/poolfixture.h"

#include <QtTest>

using namespace corvane;
using corvane::test::PoolFixture;

namespace {

// The five pool letters of the bundled sample in alphabetical order, the same order the expected
// strings such as "AEGNT" use when compared through letters().
const QList<QChar> kSampleElements{u'A', u'E', u'G', u'N', u'T'};

// The sample's questions with one change made to them, as a study folder may hold them.
QList<QStringList> sampleQuestions(const QString &change)
{
    // Rows are laid out as the added row below shows: number, question, four choices, then the
    // correct choice as "1" to "4" in column 6.
    QList<QStringList> rows = BundledSample().questions;
    // Index of the first row whose number starts with the element, or -1 when none does;
    // bundledSample checks that E rows exist.
    const auto firstOf = [&](QChar element) {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows.at(i).at(0).startsWith(element))
                return i;
        }
        return qsizetype(-1);
    };
    // Every change touches element E only, so only E should stop being recognised as the sample.
    const qsizetype e = firstOf(u'E');
    if (change == QLatin1String("question changed"))
        rows[e][1] += QStringLiteral(" (corrected)");
    else if (change == QLatin1String("answer changed"))
        rows[e][6] = rows.at(e).at(6) == QLatin1String("1") ? QStringLiteral("2") : QStringLiteral("1");
    else if (change == QLatin1String("question added"))
        rows << QStringList{"E9Z99", "An added question?", "a", "b", "c", "d", "1"};
    else if (change == QLatin1String("question missing"))
        rows.removeAt(e);
    else if (change == QLatin1String("number twice")) {
        // As many questions, but one of them twice.
        const qsizetype other = e + 1;
        // Copying the next row relies on the sample listing E's numbers together; the assert stops
        // the case from silently changing another element.
        Q_ASSERT(rows.at(other).at(0).startsWith(u'E'));
        rows[other] = rows.at(e);
    }
    return rows;
}

// Writes the given question rows and, unless withHints is false, all of the sample's hints into
// the fixture's pool.
void fill(PoolFixture &pool, const QList<QStringList> &questions, bool withHints = true)
{
    Transaction whole(pool.store()->db()); // one commit, not one per record
    for (const QStringList &row : questions)
        pool.record(row);
    if (withHints) {
        for (const QStringList &row : BundledSample().hints)
            pool.hint(row.at(0), row.at(1));
    }
    // The commit is required: a Transaction left uncommitted drops its writes when it goes out of
    // scope, as removal shows.
    whole.commit();
}

// Gives each listed element a Sources row of kind Sample, as if the sample had been installed with
// that table present.
void recordSample(SqliteDb &db, const QList<QChar> &elements)
{
    for (QChar element : elements)
        SetSource(db, ElementSource{element, SourceKind::Sample, QStringLiteral("Corvane's sample"), QString()});
}

// Runs a query and returns its first column of every row as text, so a count comes back as a
// one-element list such as "1".
QStringList column(SqliteDb &db, const QString &sql)
{
    QStringList values;
    Statement query(db, sql);
    while (query.step())
        values << query.text(0);
    return values;
}

// Joins the elements in their given order, for example A, E, G, N, T into "AEGNT".
QString letters(const QList<QChar> &elements)
{
    QString text;
    for (QChar element : elements)
        text += element;
    return text;
}

} // namespace

class TestSamplePool : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void bundledSample();
    void sampleTable_data();
    void sampleTable();
    void sources();
    void sampleElements_data();
    void sampleElements();
    void removal_data();
    void removal();
    void sampleHintsOfTheImportedElement();
};

// The compiled-in tables are the sample's: five elements, its last question G9D11, every hint
// on one of its questions.
void TestSamplePool::bundledSample()
{
    const SampleRecords &sample = BundledSample();
    QVERIFY(sample.questions.size() > 100);
    QSet<QString> numbers;
    QSet<QChar> elements;
    for (const QStringList &row : sample.questions) {
        QCOMPARE(row.size(), 7);
        numbers.insert(row.at(0));
        elements.insert(row.at(0).at(0));
    }
    QCOMPARE(numbers.size(), sample.questions.size());
    QCOMPARE(elements, QSet<QChar>(kSampleElements.begin(), kSampleElements.end()));
    QVERIFY(numbers.contains(QStringLiteral("G9D11")));
    QVERIFY(!sample.hints.isEmpty());
    for (const QStringList &row : sample.hints)
        QVERIFY2(numbers.contains(row.at(0)), qPrintable(row.at(0)));
}

void TestSamplePool::sampleTable_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QList<QStringList>>("rows");
    QTest::addColumn<QString>("error");
    QTest::newRow("rows, a blank line, CRLF")
        << QByteArray("GN\thints\r\nT1A01\tone\r\n\r\nT1A02\ttwo\r\n")
        << QList<QStringList>{{"T1A01", "one"}, {"T1A02", "two"}} << "";
    QTest::newRow("a line break written as \\n")
        << QByteArray("GN\thints\nT1A01\tfirst\\nsecond\n") << QList<QStringList>{{"T1A01", "first\nsecond"}} << "";
    QTest::newRow("only the header") << QByteArray("GN\thints\n") << QList<QStringList>{} << "";
    // Lines are counted as they stand in the text, header and blank lines included: header 1,
    // T1A01 2, blank 3, so the three-field line is 4 and no rows are returned.
    QTest::newRow("a field too many")
        << QByteArray("GN\thints\nT1A01\tone\n\nT1A02\ttwo\tthree\n") << QList<QStringList>{}
        << "hints-test.tsv:4: 3 fields, expected 2";
}

void TestSamplePool::sampleTable()
{
    QFETCH(QByteArray, text);
    QFETCH(QList<QStringList>, rows);
    QFETCH(QString, error);
    // The 2 is the number of fields every data line must have.
    const SampleTableFile file{QStringLiteral("hints-test.tsv"), text};
    try {
        // A row that expects an error fails here if nothing is thrown, because error is then not
        // empty.
        QCOMPARE(ReadSampleTable(file, 2), rows);
        QVERIFY(error.isEmpty());
    } catch (const RuntimeError &failure) {
        QCOMPARE(failure.reason(), error);
    }
}

// One row per element: set, replaced, kept by an append to an imported element, deleted.
void TestSamplePool::sources()
{
    PoolFixture pool;
    SqliteDb &db = pool.store()->db();
    QVERIFY(ReadSources(db).isEmpty()); // no table yet
    for (SourceKind kind : {SourceKind::Sample, SourceKind::Official, SourceKind::Text, SourceKind::Access})
        QVERIFY(SourceKindOf(SourceKindName(kind)) == kind);
    QVERIFY(!SourceKindOf(QStringLiteral("future")));

    // Lower-case e and the later E and DeleteSource(u'e') all reach the same row: the replacement
    // leaves two rows and the deletion leaves one.
    SetSource(db, ElementSource{u'e', SourceKind::Sample, QStringLiteral("Corvane's sample"), QString()});
    // SourceTimestamp writes UTC as ISO text with seconds and Z: 1 March 2025, 18:04 gives
    // "2025-03-01T18:04:00Z", checked below.
    SetSource(db, ElementSource{u'T', SourceKind::Official, QStringLiteral("technician.pdf"),
                                SourceTimestamp(QDateTime(QDate(2025, 3, 1), QTime(18, 4), Qt::UTC))});
    // The sample's element becomes the text's; the official one stays official.
    SetSourceUnlessImported(db, ElementSource{u'E', SourceKind::Text, QStringLiteral("g9.txt"), QString()});
    // SetSourceUnlessImported replaced E's sample row above but leaves T's official row as it was.
    SetSourceUnlessImported(db, ElementSource{u'T', SourceKind::Text, QStringLiteral("g9.txt"), QString()});
    const QList<ElementSource> rows = ReadSources(db);
    // Rows come back with E before T, which the indexed checks below rely on.
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).element, QChar(u'E'));
    QCOMPARE(rows.at(0).kind, SourceKind::Text);
    QCOMPARE(rows.at(0).title, QStringLiteral("g9.txt"));
    QCOMPARE(rows.at(1).kind, SourceKind::Official);
    QCOMPARE(rows.at(1).importedAt, QStringLiteral("2025-03-01T18:04:00Z"));
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM Sources WHERE ImportedAt IS NULL")),
             QStringList{"1"}); // no time is NULL, not empty text
    DeleteSource(db, u'e');
    QCOMPARE(ReadSources(db).size(), 1);
    // Deleting rows keeps the table itself.
    QVERIFY(HasTable(db, SourcesTable()));
}

void TestSamplePool::sampleElements_data()
{
    QTest::addColumn<QString>("change");      // made to the sample's first E question
    QTest::addColumn<QString>("recorded");    // elements with a Sources row of kind sample
    QTest::addColumn<QString>("official");    // elements with a Sources row of kind official
    QTest::addColumn<QString>("expected");

    // With no Sources rows, each element is recognised by its questions matching the sample's.
    QTest::newRow("a folder made before table Sources") << "" << "" << "" << "AEGNT";
    QTest::newRow("the elements recorded") << "" << "AEGNT" << "" << "AEGNT";
    // Recorded and recognised elements are combined: A and T from their rows, E, G and N from
    // their content.
    QTest::newRow("some recorded, the rest recognised") << "" << "AT" << "" << "AEGNT";
    QTest::newRow("a question changed") << "question changed" << "" << "" << "AGNT";
    QTest::newRow("an answer changed") << "answer changed" << "" << "" << "AGNT";
    QTest::newRow("a question added") << "question added" << "" << "" << "AGNT";
    QTest::newRow("a question missing") << "question missing" << "" << "" << "AGNT";
    // The count of E questions is unchanged here, so recognition must compare numbers and texts,
    // not just how many questions there are.
    QTest::newRow("a number twice, as many questions") << "number twice" << "" << "" << "AGNT";
    // A Sample row keeps E as the sample even when its questions were changed since.
    QTest::newRow("recorded as the sample, changed since") << "question changed" << "AEGNT" << "" << "AEGNT";
    // An Official row excludes E even though its questions are exactly the sample's.
    QTest::newRow("recorded as imported, the sample's texts") << "" << "" << "E" << "AGNT";
}

void TestSamplePool::sampleElements()
{
    QFETCH(QString, change);
    QFETCH(QString, recorded);
    QFETCH(QString, official);
    QFETCH(QString, expected);
    PoolFixture pool;
    fill(pool, sampleQuestions(change));
    // X is outside the sample and must never be listed, whatever its Sources rows say.
    pool.question(QStringLiteral("X1A01")); // an element the sample does not have
    SqliteDb &db = pool.store()->db();
    recordSample(db, QList<QChar>(recorded.begin(), recorded.end()));
    for (QChar element : official)
        SetSource(db, ElementSource{element, SourceKind::Official, QString(), QString()});
    QCOMPARE(letters(SampleElements(db)), expected);
}

void TestSamplePool::removal_data()
{
    QTest::addColumn<bool>("recorded");
    QTest::newRow("a folder made before table Sources") << false;
    QTest::newRow("the elements recorded") << true;
}

// Everything of the sample goes, in the caller's transaction; what the student made stays.
void TestSamplePool::removal()
{
    QFETCH(bool, recorded);
    PoolFixture pool;
    fill(pool, BundledSample().questions);
    // Same number as one of the sample's hints but different text: removal deletes only hints
    // equal to the sample's, so this one survives.
    const QString sampleHint = BundledSample().hints.first().at(0);
    pool.hint(sampleHint, QStringLiteral("typed by the student"));
    pool.question(QStringLiteral("X1A01")).hint(QStringLiteral("X1A01"), QStringLiteral("kept"));
    SqliteDb &db = pool.store()->db();
    if (recorded)
        recordSample(db, kSampleElements);
    // Sources, Figures and Syllabus each get one row for the sample and one for X, so every table
    // shows what is removed and what is kept.
    SetSource(db, ElementSource{u'X', SourceKind::Access, QStringLiteral("old.mdb"), QString()});
    CreateFiguresTable(db);
    AppendFigures(db, {{QStringLiteral("T6A06"), QStringLiteral("N6-1.bmp")},
                       {QStringLiteral("X1A01"), QStringLiteral("X-1.bmp")}});
    CreateSyllabusTable(db);
    AppendSyllabus(db, {{QStringLiteral("T1"), QStringLiteral("Rules"), 6}, {QStringLiteral("X1"), QStringLiteral("Other"), 2}});
    // Progress is the student's answer history; its row for E8A01 must outlive the removal of that
    // question.
    db.exec("CREATE TABLE Progress (GNumber TEXT NOT NULL, AnsweredAt TEXT NOT NULL, Mode TEXT NOT NULL, "
            "Correct INTEGER NOT NULL, Digest TEXT NOT NULL)");
    db.exec("INSERT INTO Progress VALUES ('E8A01', '2025-03-01T18:04:00Z', 'quiz', 1, 'd')");

    const QList<QChar> elements = SampleElements(db);
    QCOMPARE(letters(elements), QStringLiteral("AEGNT"));
    SampleRemoval removal;
    {
        Transaction transaction(db);
        // The third argument is the element being imported; this transaction is dropped unused, so
        // the count below is the sample's questions plus X1A01.
        removal = RemoveSampleElements(db, elements, u'E');
        // Not committed: nothing of it is kept.
    }
    QCOMPARE(column(db, QStringLiteral("SELECT count(*) FROM pool")),
             QStringList{QString::number(BundledSample().questions.size() + 1)});
    {
        Transaction transaction(db);
        removal = RemoveSampleElements(db, elements, u'E');
        transaction.commit();
    }
    // All five sample elements are removed, including E, the one being imported.
    QCOMPARE(letters(removal.elements), QStringLiteral("AEGNT"));
    QCOMPARE(removal.questions, BundledSample().questions.size());
    QCOMPARE(removal.hints, BundledSample().hints.size());
    QCOMPARE(column(db, QStringLiteral("SELECT GNumber FROM pool")), QStringList{"X1A01"});
    QCOMPARE(column(db, QStringLiteral("SELECT GN || ': ' || hints FROM Hints ORDER BY rowid")),
             (QStringList{sampleHint + ": typed by the student", "X1A01: kept"}));
    QCOMPARE(column(db, QStringLiteral("SELECT GNumber FROM Figures")), QStringList{"X1A01"});
    QCOMPARE(column(db, QStringLiteral("SELECT Code FROM Syllabus")), QStringList{"X1"});
    // Only X's Access row is left, and its Kind is stored as the name "access".
    QCOMPARE(column(db, QStringLiteral("SELECT Element || ' ' || Kind FROM Sources")), QStringList{"X access"});
    QCOMPARE(column(db, QStringLiteral("SELECT GNumber FROM Progress")), QStringList{"E8A01"});
    // With its questions and Sources rows gone, nothing in the pool is recognised as the sample
    // any more.
    QVERIFY(SampleElements(db).isEmpty());
}

// A pool into which an older Corvane imported the official E over the sample: E is the
// student's now, but the sample's hints on its numbers are about other questions and go.
void TestSamplePool::sampleHintsOfTheImportedElement()
{
    PoolFixture pool;
    QList<QStringList> questions;
    // Each E number gets a question from the fixture whose text is not the sample's, so E's
    // content no longer matches it.
    for (const QStringList &row : BundledSample().questions) {
        if (row.at(0).startsWith(u'E'))
            pool.question(row.at(0)); // the official question of that number
        else
            questions << row;
    }
    fill(pool, questions);
    SqliteDb &db = pool.store()->db();
    const QList<QChar> elements = SampleElements(db);
    QCOMPARE(letters(elements), QStringLiteral("AGNT"));
    // Counting E's sample hints ensures the case has hints on the imported element to remove.
    qsizetype eHints = 0;
    for (const QStringList &row : BundledSample().hints)
        eHints += row.at(0).startsWith(u'E') ? 1 : 0;
    QVERIFY(eHints > 0);
    pool.hint(QStringLiteral("E8A01"), QStringLiteral("typed by the student"));

    Transaction transaction(db);
    // E is not in elements, yet all sample hints go, E's included, while the student's hint on
    // E8A01 stays.
    const SampleRemoval removal = RemoveSampleElements(db, elements, u'E');
    transaction.commit();
    QCOMPARE(removal.hints, BundledSample().hints.size());
    // Only E questions remain: A, G, N and T went with the sample, and E was never part of it
    // here.
    QCOMPARE(column(db, QStringLiteral("SELECT DISTINCT substr(GNumber, 1, 1) FROM pool")), QStringList{"E"});
    QCOMPARE(column(db, QStringLiteral("SELECT GN || ': ' || hints FROM Hints")),
             QStringList{"E8A01: typed by the student"});
}

QTEST_MAIN(TestSamplePool)
#include "tst_samplepool.moc"
