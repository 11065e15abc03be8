/*
 * Tests the About window: its twips layout and fixed size, that its picture matches the night SVG
 * drawn by Qt's renderer, and how the trainer's Help menu shows it. The trainer tests build a
 * trainer through TrainerFixture with one question in the pool before start(), then open the
 * window by triggering the menu action or calling its click handler directly. They expect repeated
 * openings to reuse a single window, OK to hide it so that it reopens in the same place,
 * activating the main window to hide it, and clicks on the picture or labels to leave it open.
 */
#include "about/frmabout.h"
#include "platform/label.h"
#include "platform/twips.h"
#include "support/trainerfixture.h"

#include <QAction>
#include <QApplication>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void design();
    void pictureAsTheSvgRendererDrawsIt();
    void oneWindowAfterTwoOpenings();
    void okHidesAndShowsAgainInPlace();
    void activatingTheMainWindowHidesIt();
    void clicksOnPictureAndLabelsDoNothing();
};

void TestAbout::design()
{
    frmAbout about;
    QCOMPARE(about.windowTitle(), QString(" About Pennock"));
    QCOMPARE(TwipsGeometry(&about), QRect(1530, 1545, 5910, 3690));
    // Equal minimum and maximum sizes are how the fixed border shows: the window cannot be
    // resized.
    QCOMPARE(about.minimumSize(), about.maximumSize()); // fixed border
    QCOMPARE(TwipsGeometry(about.Picture1), QRect(0, 0, 6735, 5295));
    // The night scene at its own size, not stretched.
    QCOMPARE(about.Picture1->pixmap().size(), QSize(537, 306));
    for (Label *label : {about.Label1, about.Label4, about.Label6, about.Label7, about.Label8, about.Label13}) {
        QCOMPARE(label->foreColor(), QColor(255, 255, 255));
        QVERIFY(!label->text().isEmpty());
    }
    QCOMPARE(about.Label4->font().pointSizeF(), 6.0);
    QCOMPARE(about.Command1->text(), QString("OK"));
}

void TestAbout::pictureAsTheSvgRendererDrawsIt()
{
    // The night scene drawn over the night's blue at its own size, antialiased: the same pixels
    // whichever way the program reaches Qt's SVG renderer.
    QImage expected(QSize(537, 306), QImage::Format_RGB32);
    // The SVG's transparent areas take this fill, so the comparison also checks the colour behind
    // the picture, not just the drawing.
    expected.fill(QColor(8, 12, 40));
    QSvgRenderer renderer(QString(CORVANE_SAMPLE_SOURCE "/art/about-night.svg"));
    QVERIFY(renderer.isValid());
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    renderer.render(&painter, QRectF(0, 0, 537, 306));
    painter.end();

    frmAbout about;
    // Converted to the expected image's format so that QImage equality compares pixels and not
    // just formats.
    const QImage shown = about.Picture1->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, expected);
}

void TestAbout::oneWindowAfterTwoOpenings()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    form.show();
    form.mnuHelpAbout->trigger();
    frmAbout *first = &form.About();
    form.mnuHelpAbout->trigger();
    // The second opening must hand back the same object, not build a new window.
    QCOMPARE(&form.About(), first);
    // Counting every top-level frmAbout also catches a second window that About() would not
    // return.
    const QWidgetList windows = QApplication::topLevelWidgets();
    QCOMPARE(std::count_if(windows.begin(), windows.end(),
                           [](QWidget *w) { return qobject_cast<frmAbout *>(w) != nullptr; }),
             1);
    QVERIFY(first->isVisible());
}

void TestAbout::okHidesAndShowsAgainInPlace()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    form.mnuHelpAbout_Click();
    // The place is taken in twips while the window is open, so reopening after OK must restore
    // exactly this rectangle.
    const QRect place = TwipsGeometry(&form.About());
    form.About().Command1->click();
    QVERIFY(form.About().isHidden());
    form.mnuHelpAbout_Click();
    QVERIFY(form.About().isVisible());
    QCOMPARE(TwipsGeometry(&form.About()), place);
}

void TestAbout::activatingTheMainWindowHidesIt()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    form.show();
    // Activation only works on a window that is really shown, so the test waits for exposure
    // first, and then for the About window to become active.
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.mnuHelpAbout_Click();
    QVERIFY(QTest::qWaitForWindowActive(&form.About()));
    QApplication::setActiveWindow(&form);
    // QTRY_VERIFY polls, because the hiding follows an activation event that arrives
    // asynchronously.
    QTRY_VERIFY(form.About().isHidden());
}

void TestAbout::clicksOnPictureAndLabelsDoNothing()
{
    frmAbout about;
    about.show();
    // A click near the corner of the picture and one on a label; neither may close or hide the
    // window.
    QTest::mouseClick(about.Picture1, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(about.Label1, Qt::LeftButton);
    QVERIFY(about.isVisible());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
