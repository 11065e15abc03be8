// Where the study windows open next to the trainer: beside it where the screen has room, else
// below its menu bar, inside the screen's available area, the trainer left where it is. The
// screen is 1024x768 unless CORVANE_TEST_SCREEN gives another ("1920x1080"); CTest runs both.

#include "studywindows/examwindow.h"
#include "studywindows/learnwindow.h"
#include "studywindows/progresswindow.h"
#include "studywindows/windowplacement.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenuBar>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

// Formats a rect as "x,y wxh", for example "92,121 776x647", so a comparison and its failure
// message show position and size as one string.
QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

} // namespace

class TestWindowPlacement : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void frame_data();
    void frame();
    void windows_data();
    void windows();
};

void TestWindowPlacement::frame_data()
{
    // Each row gives the available area, the trainer's frame, the study window's client size and
    // the frame expected back; a frame adds 16 to the width and 40 to the height, so Learn's
    // 760x680 becomes 776x720 before it is cut to fit.
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("trainer");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QRect>("expected");
    // The trainer as it opens: client area at 100,99, 536x398, its menu bar ending at row 120.
    const QRect trainer(92, 67, 552, 438);
    const QSize learn(760, 680), progress(720, 700), exam(720, 600);
    // At 1024 wide neither side has room for 776 (1024-644=380 to the right, 92 to the left), so
    // the frame starts at row 121 and its height is cut to 768-121=647, while the exam's 640 fits
    // whole.
    QTest::newRow("1024x768, Learn below the menu bar")
        << QRect(0, 0, 1024, 768) << trainer << learn << QRect(92, 121, 776, 647);
    QTest::newRow("1024x768, Progress below the menu bar")
        << QRect(0, 0, 1024, 768) << trainer << progress << QRect(92, 121, 736, 647);
    QTest::newRow("1024x768, exam below the menu bar, whole")
        << QRect(0, 0, 1024, 768) << trainer << exam << QRect(92, 121, 736, 640);
    // At 1920 wide the frame starts at column 644, one past the trainer's last column 643, level
    // with the trainer's top at 67.
    QTest::newRow("1920x1080, Learn beside")
        << QRect(0, 0, 1920, 1080) << trainer << learn << QRect(644, 67, 776, 720);
    QTest::newRow("1920x1080, a panel on top, Progress beside")
        << QRect(0, 40, 1920, 1040) << trainer << progress << QRect(644, 67, 736, 740);
    // A trainer at 1300 ends at column 1851, leaving 1920-1852=68 columns on its right, so the
    // frame goes to its left at 1300-776=524.
    QTest::newRow("1920x1080, trainer at the right, Learn left of it")
        << QRect(0, 0, 1920, 1080) << QRect(1300, 67, 552, 438) << learn << QRect(524, 67, 776, 720);
    // With the trainer's top at 700, a 640-high frame would pass row 1080, so it rises to
    // 1080-640=440.
    QTest::newRow("1920x1080, trainer low, exam beside and lifted")
        << QRect(0, 0, 1920, 1080) << QRect(92, 700, 552, 438) << exam << QRect(644, 440, 736, 640);
    // At 800 wide the 776-wide frame moves left to 800-776=24, and its height is cut to
    // 600-121=479.
    QTest::newRow("800x600, Learn narrowed below the menu bar")
        << QRect(0, 0, 800, 600) << trainer << learn << QRect(24, 121, 776, 479);
}

void TestWindowPlacement::frame()
{
    QFETCH(QRect, available);
    QFETCH(QRect, trainer);
    QFETCH(QSize, size);
    QFETCH(QRect, expected);
    // With the trainer's top at 67 this gives 121, the first free row that every
    // below-the-menu-bar row expects.
    const int menuBarBottom = trainer.top() + 54; // the frame's title and the menu bar
    const QRect placed = StudyWindowFrame(available, trainer, menuBarBottom, size);
    QCOMPARE(text(placed), text(expected));
    QVERIFY(available.contains(placed));
    // Either the frame starts at or under that row, or it keeps clear of the trainer altogether.
    QVERIFY(placed.top() >= menuBarBottom || !placed.intersects(trainer));
}

void TestWindowPlacement::windows_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Learn") << "Learn";
    QTest::newRow("Progress") << "Progress";
    QTest::newRow("practice exam") << "Exam";
}

void TestWindowPlacement::windows()
{
    QFETCH(QString, window);
    TrainerFixture t;
    for (const char *number : {"N0A01", "N0B01", "N0C01"})
        t.pool.question(number, "3");
    frmMarro &form = t.start();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect trainer = form.frameGeometry();
    // Every draw through Study->random returns 0, so the run does not depend on chance.
    form.Study->random = [](quint32) { return 0u; };
    QWidget *opened = nullptr;
    if (window == "Learn") {
        form.Study->mnuStudyLearn->trigger();
        opened = form.Study->learnWindow();
    } else if (window == "Progress") {
        form.Study->mnuStudyProgress->trigger();
        opened = form.Study->progressWindow();
    } else {
        form.Study->mnuStudyExam->trigger();
        opened = form.Study->examWindow();
    }
    QVERIFY(opened);
    QVERIFY(QTest::qWaitForWindowExposed(opened));
    // Handles pending events so the geometries read next include the new window's placement.
    QCoreApplication::processEvents();

    QCOMPARE(text(form.frameGeometry()), text(trainer)); // the trainer stays where it is
    const QRect available = form.screen()->availableGeometry();
    // The menu bar in screen coordinates, built from its global origin and its size.
    const QRect bar(form.menuBar()->mapToGlobal(QPoint(0, 0)), form.menuBar()->size());
    const QRect frame = opened->frameGeometry();
    qInfo("%s at %dx%d: %s (window %s), trainer %s, menu bar %s", qPrintable(window), available.width(),
          available.height(), qPrintable(text(frame)), qPrintable(text(opened->geometry())), qPrintable(text(trainer)),
          qPrintable(text(bar)));
    QVERIFY2(available.contains(frame), qPrintable(text(frame)));
    QVERIFY2(!frame.intersects(bar), qPrintable(text(frame) + " covers the menu bar " + text(bar)));
    // Only the room to the trainer's right counts here. With the trainer at 92,67 552x438 on a
    // 1024-wide screen, 1024-643=381 is less than 776, so Learn must start below the bar.
    if (available.width() - trainer.right() > opened->frameGeometry().width())
        QVERIFY2(!frame.intersects(trainer), qPrintable(text(frame) + " is not beside " + text(trainer)));
    else
        QVERIFY2(frame.top() > bar.bottom(), qPrintable(text(frame) + " is not below " + text(bar)));
    // What the window offers stays in reach.
    QWidget *close = window == "Exam" ? static_cast<ExamWindow *>(opened)->finishButton
                                      : opened->findChild<QWidget *>("close");
    // The exam window is checked by its finish button and the others by a child named "close";
    // each must be visible and lie wholly inside the available area.
    QVERIFY(close && close->isVisible());
    const QRect closeAt(close->mapToGlobal(QPoint(0, 0)), close->size());
    QVERIFY2(available.contains(closeAt), qPrintable(text(closeAt)));
}

// The offscreen screen gets the chosen size before QApplication is constructed, because the
// platform and its settings are read then; a size that is not two parts split by 'x', or a file
// that cannot be written, ends the run with 2.
int main(int argc, char **argv)
{
    QByteArray size = qgetenv("CORVANE_TEST_SCREEN");
    if (size.isEmpty())
        size = "1024x768";
    const QList<QByteArray> sides = size.split('x');
    if (sides.size() != 2)
        return 2;
    // The temporary folder lives until main returns, so the config file stays in place while the
    // tests run.
    QTemporaryDir dir;
    QFile config(dir.filePath("screen.json"));
    if (!config.open(QIODevice::WriteOnly))
        return 2;
    // windowFrameMargins gives windows frames, which is why frameGeometry is larger than geometry;
    // the two parts of the size go in as the width and the height.
    config.write(R"({"windowFrameMargins": true, "screens": [{"name": "Screen", "x": 0, "y": 0, "width": )" + sides[0]
                 + R"(, "height": )" + sides[1] + R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    TestWindowPlacement test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowplacement.moc"
