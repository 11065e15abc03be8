#include "core/text.h"
#include "pool/figurecatalogue.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "support/poolfixture.h"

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
};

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
    auto store = pool.reopen();
    const std::optional<QuestionFigure> figure = FigureFor(*store, number);
    QCOMPARE(figure.has_value(), !file.isEmpty());
    if (figure) {
        QCOMPARE(figure->file, file);
        QCOMPARE(figure->placement.has_value(), placed);
    }
}

void TestFigureFor::emptyNumber()
{
    test::PoolFixture pool;
    QVERIFY(!FigureFor(*pool.store(), QStringLiteral("   ")));
}

QTEST_GUILESS_MAIN(TestFigureFor)
#include "tst_figurefor.moc"
