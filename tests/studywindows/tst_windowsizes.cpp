// The study windows on a 1024x768 screen: a large figure, a long question and a small figure
// shown in turn; the window stays inside the screen's available area, keeps its size and
// place, shows its buttons and choices whole, and scales the large figure down (aspect kept)
// without enlarging the small one.

#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"
#include "studywindows/examwindow.h"
#include "studywindows/learnwindow.h"
#include "studywindows/progresswindow.h"
#include "support/trainerfixture.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QScreen>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using corvane::test::TrainerFixture;

namespace {

// Far larger than the 1024x768 screen, so this figure has to be scaled down; kSmall fits with room
// to spare.
const QSize kLarge(2400, 2000);
const QSize kSmall(120, 90);

// Saves a white RGB32 image of the given size with a diagonal and a border; a failed save fails
// the running test.
void writePicture(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setPen(QPen(Qt::black, 5));
    painter.drawLine(0, 0, size.width(), size.height());
    painter.drawRect(QRect(QPoint(0, 0), size).adjusted(2, 2, -3, -3));
    painter.end();
    QVERIFY(image.save(path));
}

// Element N, one question a group: N0A01 with a large figure, N0B01 long in every text, N0C01
// with a small figure. Every answer is C.
void fillPool(TrainerFixture &t)
{
    // A phrase of about sixty characters repeated four times. The question gets two such runs and
    // each choice one, so every text wraps.
    const QString words = QString("with words enough to wrap onto several lines of the window ").repeated(4);
    t.pool.question("N0A01", "3");
    t.pool.record({"N0B01", "q of N0B01 " + words.repeated(2), "A of N0B01 " + words, "B of N0B01 " + words,
                   "C of N0B01 " + words, "D of N0B01 " + words, "3"});
    t.pool.question("N0C01", "3");
    // The figures are files in the pool's folder, linked through a figures table: N0A01 to the
    // large one and N0C01 to the small one, while N0B01 has none.
    writePicture(t.pool.folder() + "/N-1.png", kLarge);
    writePicture(t.pool.folder() + "/N-2.png", kSmall);
    {
        // The braces close this read-write connection before the store reloads its optional
        // tables.
        SqliteDb db(t.pool.path(), SqliteDb::Mode::ReadWrite);
        CreateFiguresTable(db);
        AppendFigures(db, {{"N0A01", "N-1.png"}, {"N0C01", "N-2.png"}});
    }
    t.pool.store()->reloadOptionalTables();
}

// The same "x,y wxh" form, so geometries compare as readable strings.
QString text(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The control is shown whole: inside the screen's available area and clipped by nothing.
void checkWhole(QWidget *control)
{
    QVERIFY2(control->isVisible(), qPrintable(control->objectName()));
    const QRect global(control->mapToGlobal(QPoint(0, 0)), control->size());
    const QRect available = control->screen()->availableGeometry();
    QVERIFY2(available.contains(global), qPrintable(control->objectName() + " at " + text(global)));
    // The bounding rect of the visible region equals the whole rect only if nothing hides part of
    // the control.
    QVERIFY2(control->visibleRegion().boundingRect() == control->rect(),
             qPrintable(control->objectName() + " is cut: " + text(control->visibleRegion().boundingRect())));
}

void checkFigure(const FigureView *figure, const QSize &own)
{
    QVERIFY(figure->isVisible());
    // The loaded picture keeps the file's size; only the size it is drawn at may change.
    QCOMPARE(figure->picture().size(), own);
    const QSize shown = figure->shownSize();
    QVERIFY2(shown.width() <= figure->width() && shown.height() <= figure->height(),
             qPrintable(QStringLiteral("%1x%2 in %3x%4").arg(shown.width()).arg(shown.height())
                            .arg(figure->width()).arg(figure->height())));
    QVERIFY(shown.width() <= own.width() && shown.height() <= own.height());
    // Aspect kept to the pixel.
    QVERIFY(qAbs(shown.width() * own.height() - shown.height() * own.width()) <= std::max(own.width(), own.height()));
    if (own == kSmall)
        QCOMPARE(shown, own); // room enough: never enlarged, never shrunk
    else
        QVERIFY2(shown.height() >= 120, "the large figure keeps a useful size");
}

// The client geometry and the frame geometry together, compared as text to catch any move or
// resize.
struct Placement
{
    QRect geometry;
    QRect frame;
};

Placement placementOf(QWidget *window)
{
    // Pending events are handled first, so a move or resize still in the queue shows in the
    // values.
    QCoreApplication::processEvents();
    return {window->geometry(), window->frameGeometry()};
}

// Fails the test when the window's frame, not only its client area, reaches past the available
// area.
void checkInside(QWidget *window)
{
    const QRect available = window->screen()->availableGeometry();
    QVERIFY2(available.contains(window->frameGeometry()),
             qPrintable(text(window->frameGeometry()) + " outside " + text(available)));
}

} // namespace

class TestWindowSizes : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screen();
    void examWindow();
    void learnWindow();
    void progressWindow();
};

void TestWindowSizes::screen()
{
    // Confirms the offscreen config took effect: with no panel declared, the whole 1024x768 is
    // available.
    QCOMPARE(QGuiApplication::primaryScreen()->availableGeometry().size(), QSize(1024, 768));
}

void TestWindowSizes::examWindow()
{
    TrainerFixture t;
    fillPool(t);
    frmMarro &form = t.start();
    // Random draws return 0, and the loop counts on meeting N0A01, N0B01 and N0C01 in that order:
    // large figure, no figure, small figure.
    form.Study->random = [](quint32) { return 0u; };
    form.Study->mnuStudyExam->trigger();
    ExamWindow *exam = form.Study->examWindow();
    QVERIFY(QTest::qWaitForWindowExposed(exam));
    checkInside(exam);
    const Placement first = placementOf(exam);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(exam->current(), i);
        const Placement now = placementOf(exam);
        // The window must not move or resize between questions of very different heights.
        QCOMPARE(text(now.geometry), text(first.geometry));
        QCOMPARE(text(now.frame), text(first.frame));
        for (QWidget *control : {static_cast<QWidget *>(exam->previousButton), static_cast<QWidget *>(exam->nextButton),
                                 static_cast<QWidget *>(exam->finishButton)})
            checkWhole(control);
        for (ChoiceRadio *choice : exam->choices)
            checkWhole(choice);
        if (i == 0)
            checkFigure(exam->figure, kLarge);
        else if (i == 2)
            checkFigure(exam->figure, kSmall);
        else
            QVERIFY(exam->figure->isHidden());
        // Choice 3 matches the stored answer "3" on the long question, and choice 1 is taken on
        // the other two, so both figure questions end up missed.
        exam->choose(i == 1 ? 3 : 1);
        // There is no Next after the last question; Finish follows the loop.
        if (i < 2)
            QTest::mouseClick(exam->nextButton, Qt::LeftButton);
    }
    // After Finish the result view must fit the same window, with its buttons and result line
    // whole.
    QTest::mouseClick(exam->finishButton, Qt::LeftButton);
    QCOMPARE(text(placementOf(exam).geometry), text(first.geometry));
    checkWhole(exam->studyMissedButton);
    checkWhole(exam->closeButton);
    checkWhole(exam->resultLine);
    // The missed question with the large figure, looked at again.
    exam->review(0);
    // Index 0 of the review is N0A01, so the large figure is checked again beside the Back button.
    QCOMPARE(exam->number->text(), QString("N0A01"));
    QCOMPARE(text(placementOf(exam).geometry), text(first.geometry));
    checkFigure(exam->figure, kLarge);
    checkWhole(exam->backButton);
    for (ChoiceRadio *choice : exam->choices)
        checkWhole(choice);
}

void TestWindowSizes::learnWindow()
{
    TrainerFixture t;
    fillPool(t);
    frmMarro &form = t.start();
    // Random is not overridden here, so the question order may vary; each pass checks by number,
    // and the sort below asks only that each of the three came once.
    form.Study->mnuStudyLearn->trigger();
    LearnWindow *learn = form.Study->learnWindow();
    QVERIFY(QTest::qWaitForWindowExposed(learn));
    checkInside(learn);
    const Placement first = placementOf(learn);
    QStringList seen;
    for (int i = 0; i < 3; ++i) {
        const QString number = learn->shown()->number;
        seen << number;
        QCOMPARE(text(placementOf(learn).geometry), text(first.geometry));
        QCOMPARE(text(placementOf(learn).frame), text(first.frame));
        if (number == "N0A01")
            checkFigure(learn->figure, kLarge);
        else if (number == "N0C01")
            checkFigure(learn->figure, kSmall);
        else
            QVERIFY(learn->figure->isHidden());
        for (ChoiceButton *choice : learn->choices)
            checkWhole(choice);
        learn->choose(1);
        // Marked, a long choice may take another line: still whole, the window still as it was.
        QCOMPARE(text(placementOf(learn).geometry), text(first.geometry));
        for (QWidget *control : {static_cast<QWidget *>(learn->nextButton), static_cast<QWidget *>(learn->closeButton),
                                 static_cast<QWidget *>(learn->readiness)})
            checkWhole(control);
        // Moves to the next question, whose placement is compared on the next pass.
        learn->next();
    }
    seen.sort();
    QCOMPARE(seen, QStringList({"N0A01", "N0B01", "N0C01"}));
}

void TestWindowSizes::progressWindow()
{
    TrainerFixture t;
    fillPool(t);
    frmMarro &form = t.start();
    form.Study->mnuStudyProgress->trigger();
    ProgressWindow *progress = form.Study->progressWindow();
    QVERIFY(QTest::qWaitForWindowExposed(progress));
    checkInside(progress);
    checkWhole(progress->findChild<QWidget *>("close"));
    // The chart is checked through the viewport of its scroll area, the part that is drawn on the
    // screen.
    checkWhole(static_cast<QAbstractScrollArea *>(progress->chart)->viewport());
}

// The offscreen screen is fixed at 1024x768 with window frames; the config is written and
// QT_QPA_PLATFORM is set before QApplication is constructed, and the temporary folder keeps the
// file until main returns.
int main(int argc, char **argv)
{
    // A screen of 1024x768 whose windows have frames.
    QTemporaryDir dir;
    QFile config(dir.filePath("screen.json"));
    if (!config.open(QIODevice::WriteOnly))
        return 2;
    config.write(R"({"windowFrameMargins": true, "screens": [{"name": "Screen", "x": 0, "y": 0, "width": 1024,
                    "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    config.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication app(argc, argv);
    TestWindowSizes test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_windowsizes.moc"
