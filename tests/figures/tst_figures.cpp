#include "data/datacontrol.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"
#include "pool/figurecatalogue.h"
#include "figures/frmpicture.h"
#include "figures/frmtable.h"
#include "platform/runtime.h"
#include "platform/twips.h"
#include "support/currentpools.h"
#include "support/trainerfixture.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>
#include <QScreen>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>

#include <cmath>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {
QSize bitmapTwips(const QString &name)
{
    const QImage image(QStringLiteral(CORVANE_SAMPLE_BUILD "/") + name);
    return QSize(PxToTwips(image.width()), PxToTwips(image.height()));
}

// Gives the pool its own table Figures with the rows given as SQL values.
void addFigures(const QString &pool, const char *rows)
{
    SqliteDb db(pool, SqliteDb::Mode::ReadWrite);
    CreateFiguresTable(db);
    const QByteArray sql = QByteArray("INSERT INTO Figures VALUES ") + rows;
    db.exec(sql.constData());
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
    void ownTableOnly_data();
    void ownTableOnly();
    void ownTableWins();
    void wholePictureLayout_data();
    void wholePictureLayout();
    void currentPoolFigures_data();
    void currentPoolFigures();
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

void TestFigures::ownTableOnly_data()
{
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("bitmap"); // the catalogue's, present in the folder
    for (const FigureRow &row : FigureCatalogue()) {
        for (const QString &number : row.numbers)
            QTest::newRow(qPrintable(number)) << number << row.bitmap;
    }
}

void TestFigures::ownTableOnly()
{
    // A pool with table Figures numbers its questions its own way: a number that the catalogue
    // knows but the table does not list has no figure, and no catalogue bitmap is asked for.
    QFETCH(QString, number);
    QFETCH(QString, bitmap);
    TrainerFixture t;
    t.pool.question("T0Z01").question(number);
    addFigures(t.pool.path(), "('T0Z01', 'T-1.bmp')");
    QFile::copy(QStringLiteral(CORVANE_SAMPLE_BUILD "/T7-3.bmp"), t.pool.folder() + "/T-1.bmp");
    t.pool.copySample(bitmap);
    frmMarro form;
    QVERIFY(form.Start());
    QVERIFY(!form.Command11->isHidden()); // the table's own figure of T0Z01
    form.Data1->MoveNext();
    QCOMPARE(form.Text1->text(), number);
    QVERIFY(form.Command11->isHidden());
    QVERIFY(form.Picture().isHidden());
    QCOMPARE(t.dialogs.messages, QStringList());
}

void TestFigures::ownTableWins()
{
    // E6B12 is the catalogue's E7-1.bmp; the pool's table gives it another bitmap, and only
    // that one is loaded (the catalogue's is absent).
    TrainerFixture t;
    t.pool.question("E6B12");
    addFigures(t.pool.path(), "('E6B12', 'E6-3.bmp')");
    QFile::copy(QStringLiteral(CORVANE_SAMPLE_BUILD "/N6-2.bmp"), t.pool.folder() + "/E6-3.bmp");
    frmMarro form;
    QVERIFY(form.Start());
    QVERIFY(!form.Command11->isHidden());
    QCOMPARE(t.dialogs.messages, QStringList());
    QCOMPARE(form.Picture().Image1->pixmap().size(), QImage(t.pool.folder() + "/E6-3.bmp").size());
}

void TestFigures::wholePictureLayout_data()
{
    QTest::addColumn<QSize>("bitmap"); // pixels
    QTest::addColumn<QSize>("screen"); // twips
    QTest::addColumn<QSize>("picture"); // twips
    const QSize fullHd(1920 * 15, 1080 * 15);
    QTest::newRow("800x533 on 1920x1080: as it is") << QSize(800, 533) << fullHd << QSize(12000, 7995);
    QTest::newRow("760x600 on 1920x1080: as it is") << QSize(760, 600) << fullHd << QSize(11400, 9000);
    QTest::newRow("800x533 on 800x600: narrower")
        << QSize(800, 533) << QSize(12000, 9000) << QSize(11295, 7515); // 753x501
    QTest::newRow("608x600 on 1024x600: lower")
        << QSize(608, 600) << QSize(15360, 9000) << QSize(7965, 7860); // 531x524
    QTest::newRow("tiny bitmap: OK still fits beside the margin") << QSize(20, 10) << fullHd << QSize(300, 150);
}

void TestFigures::wholePictureLayout()
{
    QFETCH(QSize, bitmap);
    QFETCH(QSize, screen);
    QFETCH(QSize, picture);
    const WholePictureLayout layout = LayOutWholePicture(bitmap, screen);
    QCOMPARE(layout.picture, picture);
    // Whole pixels, the bitmap's aspect to the pixel, never enlarged.
    QCOMPARE(layout.picture.width() % 15, 0);
    QCOMPARE(layout.picture.height() % 15, 0);
    const QSize px = layout.picture / 15;
    QVERIFY(px.width() <= bitmap.width() && px.height() <= bitmap.height());
    QVERIFY(std::abs(px.width() * bitmap.height() - px.height() * bitmap.width())
            <= std::max(bitmap.width(), bitmap.height()));
    // The window: the picture plus 200 twips to the right, OK below the picture and 200 below
    // OK, 250 twips in from the screen's bottom-right corner and clear of its other edges.
    const QRect window = layout.window;
    QCOMPARE(window.width(), std::max(layout.picture.width() + 200, layout.button.width() + 400));
    QCOMPARE(window.height(), layout.picture.height() + 120 + layout.button.height() + 200);
    QCOMPARE(window.left() + window.width(), screen.width() - 250);
    QCOMPARE(window.top() + window.height(), screen.height() - 250);
    QVERIFY(window.left() >= 250 && window.top() >= 250);
    QCOMPARE(layout.button.size(), QSize(735, 315));
    QCOMPARE(layout.button.top(), layout.picture.height() + 120);
    QVERIFY(QRect(QPoint(0, 0), window.size()).contains(layout.button));
}

void TestFigures::currentPoolFigures_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("number");
    QTest::addColumn<QString>("bitmap");
    const auto &current = corvane::test::CurrentPools::instance();
    if (current.pools().empty()) {
        QTest::newRow("no pools") << QString() << QString() << QString();
        return;
    }
    for (const corvane::test::CurrentPool &pool : current.pools()) {
        SqliteDb db(pool.folder + "/" + kPoolFileName, SqliteDb::Mode::ReadOnly);
        Statement rows(db, QStringLiteral("SELECT GNumber, File FROM Figures ORDER BY rowid"));
        while (rows.step()) {
            QTest::addRow("%s %s (%s)", qPrintable(pool.name), qPrintable(rows.text(0)), qPrintable(rows.text(1)))
                << pool.folder << rows.text(0) << rows.text(1);
        }
    }
}

void TestFigures::currentPoolFigures()
{
    QFETCH(QString, folder);
    QFETCH(QString, number);
    QFETCH(QString, bitmap);
    const auto &current = corvane::test::CurrentPools::instance();
    if (current.absent())
        QSKIP(qPrintable(current.problem()));
    QVERIFY2(!current.pools().empty(), qPrintable(current.problem()));

    corvane::test::ScriptedDialogs dialogs;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder);
    auto back = qScopeGuard([&] { QDir::setCurrent(previous); });
    frmMarro form;
    QVERIFY(form.Start());
    form.Data1->FindFirst(QStringLiteral("GNumber"), number);
    QCOMPARE(form.Text1->text(), number);
    QCOMPARE(dialogs.messages, QStringList());
    QVERIFY(!form.Command11->isHidden());
    form.Command11->click();
    frmPicture &picture = form.Picture();
    QVERIFY(picture.isVisible());

    // The whole bitmap: the image area is the shown pixmap's size, which is the bitmap's, or
    // the bitmap scaled down (aspect kept) because the screen is too small for it.
    const QSize file = QImage(bitmap).size();
    const QSize shown = picture.Image1->pixmap().size();
    QCOMPARE(picture.Image1->size(), shown);
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    if (shown != file) {
        QVERIFY(shown.width() < file.width() && shown.height() < file.height());
        QVERIFY(file.width() + TwipsToPx(200 + 500) > screen.width()
                || file.height() + TwipsToPx(635 + 500) > screen.height());
    }
    QVERIFY(std::abs(shown.width() * file.height() - shown.height() * file.width())
            <= std::max(file.width(), file.height()));
    // Picture and OK inside the window, OK below the picture; the window on the screen, in
    // the corner.
    QVERIFY(picture.rect().contains(picture.Image1->geometry()));
    QVERIFY(picture.rect().contains(picture.Command1->geometry()));
    QVERIFY(picture.Command1->geometry().top() > picture.Image1->geometry().bottom());
    QVERIFY(QRect(QPoint(0, 0), screen).contains(picture.geometry()));
    const QRect placed = TwipsGeometry(&picture);
    QCOMPARE(placed.left() + placed.width(), ScreenWidth() - 250);
    QCOMPARE(placed.top() + placed.height(), ScreenHeight() - 250);
}

QTEST_MAIN(TestFigures)
#include "tst_figures.moc"
