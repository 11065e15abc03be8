#include "core/text.h"
#include "pool/figurecatalogue.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"
#include "support/poolfixture.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtTest>

using namespace corvane;

// Which figure a question has, as the trainer, the practice exam and the check all ask it.
class TestFigureFor : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void figureFor_data();
    void figureFor();
    void emptyNumber();
    void fileWithAFolder();
};

namespace {

QByteArray fileDigest(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly)
               ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256)
               : QByteArray();
}

} // namespace

void TestFigureFor::figureFor_data()
{
    QTest::addColumn<bool>("ownTable");
    QTest::addColumn<bool>("row");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("file");     // empty: no figure
    QTest::addColumn<bool>("placed");      // placed by the catalogue, not shown whole

    // N6-1.bmp is the catalogue's figure of T6A06; T1A01 is in no catalogue row.
    QTest::newRow("own table, row, number in catalogue") << true << true << "T6A06" << "own.bmp" << false;
    QTest::newRow("own table, row, number not in catalogue") << true << true << "T1A01" << "own.bmp" << false;
    QTest::newRow("own table, no row, number in catalogue") << true << false << "T6A06" << "" << false;
    QTest::newRow("own table, no row, number not in catalogue") << true << false << "T1A01" << "" << false;
    QTest::newRow("no table, number in catalogue") << false << false << "T6A06" << "N6-1.bmp" << true;
    QTest::newRow("no table, number in catalogue, spaces") << false << false << " T6A06 " << "N6-1.bmp" << true;
    QTest::newRow("no table, number not in catalogue") << false << false << "T1A01" << "" << false;
}

void TestFigureFor::figureFor()
{
    QFETCH(bool, ownTable);
    QFETCH(bool, row);
    QFETCH(QString, number);
    QFETCH(QString, file);
    QFETCH(bool, placed);

    test::PoolFixture pool;
    pool.question(QStringLiteral("T6A06")).question(QStringLiteral("T1A01"));
    {
        auto store = pool.store();
        if (ownTable) {
            CreateFiguresTable(store->db());
            if (row)
                AppendFigures(store->db(), {{Trim(number), QStringLiteral("own.bmp")}});
        }
    }
    // The same answer through the store and through a read-only connection, which changes
    // nothing in the file.
    const QByteArray before = fileDigest(pool.path());
    std::optional<QuestionFigure> readOnly;
    {
        SqliteDb db(pool.path(), SqliteDb::Mode::ReadOnly);
        FiguresTableSource source(db);
        readOnly = FigureFor(source, number);
    }
    QCOMPARE(fileDigest(pool.path()), before);
    auto store = pool.reopen();
    for (const std::optional<QuestionFigure> &figure : {FigureFor(*store, number), readOnly}) {
        QCOMPARE(figure.has_value(), !file.isEmpty());
        if (figure) {
            QCOMPARE(figure->file, file);
            QCOMPARE(figure->placement.has_value(), placed);
        }
    }
}

void TestFigureFor::emptyNumber()
{
    test::PoolFixture pool;
    QVERIFY(!FigureFor(*pool.store(), QStringLiteral("   ")));
}

// A listed file with a folder is no figure the windows load, but the table's source gives it as
// stored, for the check to report.
void TestFigureFor::fileWithAFolder()
{
    test::PoolFixture pool;
    pool.question(QStringLiteral("T1A01"));
    {
        auto store = pool.store();
        CreateFiguresTable(store->db());
        AppendFigures(store->db(), {{QStringLiteral("T1A01"), QStringLiteral("../own.bmp")}});
    }
    QVERIFY(!FigureFor(*pool.reopen(), QStringLiteral("T1A01")));
    SqliteDb db(pool.path(), SqliteDb::Mode::ReadOnly);
    FiguresTableSource source(db);
    const std::optional<QuestionFigure> figure = FigureFor(source, QStringLiteral("T1A01"));
    QVERIFY(figure);
    QCOMPARE(figure->file, QStringLiteral("../own.bmp"));
}

QTEST_GUILESS_MAIN(TestFigureFor)
#include "tst_figurefor.moc"
