#include "data/datacontrol.h"
#include "data/sqlite.h"
#include "data/figurecatalogue.h"
#include "figures/frmpicture.h"
#include "figures/frmtable.h"
#include "platform/runtime.h"
#include "platform/twips.h"
#include "support/trainerfixture.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QApplication>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {
QSize bitmapTwips(const QString &name)
{
    const QImage image(QStringLiteral(CORVANE_SAMPLE_BUILD "/") + name);
    return QSize(PxToTwips(image.width()), PxToTwips(image.height()));
}
} // namespace

class TestFigures : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void catalogue();
    void lookup_data();
    void lookup();
    void sizeToImageRightAfterStart();
    void sizeToImageUsesLastBitmap();
    void placeInCorner();
    void noFigureHidesEverything();
    void openWindowIsRefilledInPlace();
    void badBitmap_data();
    void badBitmap();
    void tableWindow();
    void importedFigures();
};

void TestFigures::catalogue()
{
    const auto &rows = FigureCatalogue();
    QCOMPARE(rows.size(), size_t(24));
    int numbers = 0;
    QSet<QString> seen;
    for (const FigureRow &row : rows) {
        numbers += row.numbers.size();
        for (const QString &number : row.numbers)
            seen.insert(number);
    }
    QCOMPARE(numbers, 59);
    QCOMPARE(seen.size(), 59); // no number stands in two rows
    // Every bitmap of the catalogue is in the sample folder.
    for (const FigureRow &row : rows)
        QVERIFY2(!QImage(QStringLiteral(CORVANE_SAMPLE_BUILD "/") + row.bitmap).isNull(), qPrintable(row.bitmap));
}

void TestFigures::lookup_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("bitmap");
    QTest::newRow("E5H01") << "E5H01" << "A5-1.bmp";
    QTest::newRow("E6B12 uses E7-1") << "E6B12" << "E7-1.bmp";
    QTest::newRow("T7B06") << "T7B06" << "T7-3.bmp";
    QTest::newRow("lower case") << "e5h01" << "";
    QTest::newRow("not a figure") << "G1A01" << "";
    QTest::newRow("empty") << "" << "";
}

void TestFigures::lookup()
{
    QFETCH(QString, number);
    QFETCH(QString, bitmap);
    const FigureRow *row = FigureOf(number);
    QCOMPARE(row ? row->bitmap : QString(), bitmap);
}

void TestFigures::sizeToImageRightAfterStart()
{
    TrainerFixture t;
    t.pool.question("G1A01").question("E5H01");
    t.pool.copySample("A5-1.bmp");
    frmMarro &form = t.start();
    const QRect before = TwipsGeometry(&form.Picture());
    form.Data1->MoveNext();
    const QRect after = TwipsGeometry(&form.Picture());
    QCOMPARE(after.size(), QSize(8822 + 200, 5400 + 200));
    QCOMPARE(after.topLeft(), before.topLeft()); // not moved
    QVERIFY(!form.Command11->isHidden());
    QVERIFY(form.Picture().isHidden()); // closed until Show Picture
    QCOMPARE(TwipsGeometry(form.Picture().Image1).size(), bitmapTwips("A5-1.bmp"));
    QVERIFY(form.FigureIsPicture);
}

void TestFigures::sizeToImageUsesLastBitmap()
{
    TrainerFixture t;
    t.pool.question("E5H01").question("E5H02").question("E6B05");
    t.pool.copySample("A5-1.bmp");
    t.pool.copySample("A6-1.bmp");
    frmMarro &form = t.start();
    form.Data1->MoveNext();
    QCOMPARE(TwipsGeometry(&form.Picture()).size(), bitmapTwips("A5-1.bmp") + QSize(200, 200));
    form.Data1->MoveNext(); // A6-1, fitted to A5-1's size, which the image area still had
    QCOMPARE(TwipsGeometry(&form.Picture()).size(), bitmapTwips("A5-1.bmp") + QSize(200, 200));
    QCOMPARE(TwipsGeometry(form.Picture().Image1).size(), bitmapTwips("A6-1.bmp"));
}

void TestFigures::placeInCorner()
{
    TrainerFixture t;
    t.pool.question("G1A01").question("T6A04");
    t.pool.copySample("N6-2.bmp");
    frmMarro &form = t.start();
    form.Data1->MoveNext();
    const QRect placed = TwipsGeometry(&form.Picture());
    QCOMPARE(placed.size(), QSize(8985, 6060)); // the design size, kept
    QCOMPARE(placed.left(), ScreenWidth() - 8985 - 250);
    QCOMPARE(placed.top(), ScreenHeight() - 6060 - 250);
}

void TestFigures::noFigureHidesEverything()
{
    TrainerFixture t;
    t.pool.question("E5C12 ").question("G1A01").question("E5C12").question("e5c12");
    t.pool.copySample("E5-2.bmp");
    frmMarro &form = t.start();
    QVERIFY(!form.Command11->isHidden()); // trailing space trimmed
    form.Command11_Click();
    form.Command11_Click(); // pressing again while open leaves it open
    QVERIFY(form.Picture().isVisible());
    // A picture window covered by the main window comes back to the front.
    form.show();
    form.activateWindow();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&form));
    form.Command11_Click();
    QTRY_COMPARE(QApplication::activeWindow(), static_cast<QWidget *>(&form.Picture()));
    form.Table().show();
    form.Data1->MoveNext();
    QVERIFY(form.Command11->isHidden());
    QVERIFY(form.Picture().isHidden());
    QVERIFY(form.Table().isHidden());
    form.Data1->MoveNext();
    QVERIFY(!form.Command11->isHidden());
    QVERIFY(form.Picture().isHidden()); // back to a figure: the window stays closed
    form.Data1->MoveNext();
    QVERIFY(form.Command11->isHidden()); // lower case finds no row
}

void TestFigures::openWindowIsRefilledInPlace()
{
    TrainerFixture t;
    t.pool.question("T7A07").question("T7A08");
    t.pool.copySample("N7-2.bmp");
    t.pool.copySample("N7-3.bmp");
    frmMarro &form = t.start();
    form.Command11->click();
    QVERIFY(form.Picture().isVisible());
    const qint64 before = form.Picture().Image1->pixmap().cacheKey();
    form.Data1->nextButton()->click();
    QVERIFY(form.Picture().isVisible());
    QVERIFY(form.Picture().Image1->pixmap().cacheKey() != before);
    QCOMPARE(TwipsGeometry(form.Picture().Image1).size(), bitmapTwips("N7-3.bmp"));
}

void TestFigures::badBitmap_data()
{
    QTest::addColumn<QByteArray>("content"); // "missing": no file
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray("missing") << "does not exist";
    QTest::newRow("empty") << QByteArray() << "empty";
    QTest::newRow("not a picture") << QByteArray("this is text, not a bitmap") << "not a readable picture";
    QTest::newRow("truncated") << QByteArray("BM\x36\x10\0\0", 6) << "not a readable picture";
}

void TestFigures::badBitmap()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TrainerFixture t;
    t.pool.question("T6A02").question("T6A04").question("G1A01");
    t.pool.copySample("T6-1.bmp");
    if (content != "missing") {
        QFile file(t.pool.folder() + "/N6-2.bmp");
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    frmMarro &form = t.start();
    const qint64 shown = form.Picture().Image1->pixmap().cacheKey();
    form.Picture().resize(300, 200);
    form.Data1->MoveNext();

    // The placement was done, the previous bitmap stays, the file and reason are named.
    QCOMPARE(TwipsGeometry(&form.Picture()).left(), ScreenWidth() - PxToTwips(300) - 250);
    QCOMPARE(form.Picture().Image1->pixmap().cacheKey(), shown);
    QCOMPARE(t.dialogs.messages.size(), 1);
    QVERIFY2(t.dialogs.messages.first().contains("\"N6-2.bmp\"") && t.dialogs.messages.first().contains(reason),
             qPrintable(t.dialogs.messages.first()));
    // The program goes on.
    form.Data1->MoveNext();
    QCOMPARE(form.Text1->text(), QString("G1A01"));
    QVERIFY(form.Command11->isHidden());
}

void TestFigures::tableWindow()
{
    TrainerFixture t;
    t.pool.question("G1A01").question("T6A02");
    t.pool.copySample("NTO-1.rtf");
    t.pool.copySample("T6-1.bmp");
    frmMarro &form = t.start();
    // Created hidden at the first question without a figure, with its table read.
    QVERIFY(form.hasTable());
    QVERIFY(form.Table().isHidden());
    QVERIFY(!form.FigureIsPicture);
    form.Command11_Click(); // no figure seen yet: the table window
    QVERIFY(form.Table().isVisible());
    form.Table().hide();
    form.Data1->MoveNext();
    form.Command11->click(); // with the catalogue's figures it is always the picture
    QVERIFY(form.Picture().isVisible());
    QVERIFY(form.Table().isHidden());
}

void TestFigures::importedFigures()
{
    TrainerFixture t;
    t.pool.question("T0Z01").question("T0Z02").question("T0Z03");
    {
        SqliteDb db(t.pool.path(), SqliteDb::Mode::ReadWrite);
        db.exec("CREATE TABLE Figures (GNumber TEXT, File TEXT)");
        db.exec("INSERT INTO Figures VALUES ('T0Z01', 'T-1.bmp'), ('T0Z02', '../T-1.bmp')");
    }
    QFile::copy(QStringLiteral(CORVANE_SAMPLE_BUILD "/T7-3.bmp"), t.pool.folder() + "/T-1.bmp");
    frmMarro form;
    QVERIFY(form.Start());
    QVERIFY(!form.Command11->isHidden());
    QCOMPARE(TwipsGeometry(form.Picture().Image1).size(), bitmapTwips("T7-3.bmp"));
    form.Data1->MoveNext(); // a name with a path is not a bitmap of ours
    QVERIFY(form.Command11->isHidden());
}

QTEST_MAIN(TestFigures)
#include "tst_figures.moc"
