#include "about/frmabout.h"
#include "data/datacontrol.h"
#include "pool/questionnumber.h"
#include "pool/sqlite.h"
#include "platform/appstyle.h"
#include "platform/twips.h"
#include "support/trainerfixture.h"

#include <QAction>
#include <QComboBox>
#include <QToolButton>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

#include <algorithm>

using namespace corvane;
using corvane::test::TrainerFixture;

class TestStartup : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void noImagePluginAtStart(); // first: before any other test reads a picture
    void formLoad();
    void answerLayouts_data();
    void answerLayouts();
    void designOfTheWindow();
    void exitAndCloseBox();
    void unusablePool_data();
    void unusablePool();
};

void TestStartup::noImagePluginAtStart()
{
    // Reading a picture by name makes Qt load every image plugin, Qt Svg among them: the menu bar
    // and the group box must not, so that a start costs what the window needs.
    UseAppStyle();
    TrainerFixture t;
    frmMarro &form = t.start();
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    form.grab();
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly))
        QSKIP("no /proc/self/maps here");
    const QByteArray mapped = maps.readAll();
    QVERIFY2(!mapped.contains("/imageformats/"), "an image plugin was loaded at start");
    QVERIFY2(!mapped.contains("libQt6Svg"), "Qt Svg was loaded at start");
}

void TestStartup::formLoad()
{
    TrainerFixture t;
    t.pool.question("E6A01").hint("E6A01", "hint of E6A01");
    frmMarro &form = t.start();

    QVERIFY(form.FormLoaded);
    QStringList combo;
    for (int i = 0; i < form.Combo1->count(); ++i)
        combo << form.Combo1->itemText(i);
    QStringList list;
    for (int i = 0; i < form.List1->count(); ++i)
        list << form.List1->item(i)->text();
    QCOMPARE(combo, OfferedTopics());
    QCOMPARE(list, OfferedTopics());
    QCOMPARE(form.Combo1->currentText(), QString("Circuit Components")); // the first question's topic
    QVERIFY(form.Option1->isChecked());
    QVERIFY(!form.Option2->isChecked());
    QCOMPARE(form.Text1->text(), QString("E6A01"));
    QCOMPARE(form.Label13->text(), QString("q of E6A01"));
    QCOMPARE(form.Text10->text(), QString("hint of E6A01")); // the first hint lookup works
    QVERIFY(form.mnuHelpHint->isChecked());
    // The window's focus widget, whether or not the window is active yet.
    QCOMPARE(form.focusWidget(), static_cast<QWidget *>(form.Command6));
}

void TestStartup::answerLayouts_data()
{
    QTest::addColumn<int>("layout");
    QTest::addColumn<QString>("letters"); // the choices on screen, from the top
    QTest::newRow("1") << 1 << "ABCD";
    QTest::newRow("2") << 2 << "BCDA";
    QTest::newRow("3") << 3 << "CDAB";
    QTest::newRow("4") << 4 << "DABC";
    QTest::newRow("5") << 5 << "BADC";
    QTest::newRow("6") << 6 << "DCAB";
}

void TestStartup::answerLayouts()
{
    QFETCH(int, layout);
    QFETCH(QString, letters);
    TrainerFixture t(layout);
    t.pool.question("G1A01").question("G1A02");
    frmMarro &form = t.start();
    const auto lettersOnScreen = [&form] {
        QList<Label *> labels = {form.Label8, form.Label9, form.Label10, form.Label11};
        std::sort(labels.begin(), labels.end(),
                  [](Label *a, Label *b) { return a->geometry().top() < b->geometry().top(); });
        QString order;
        for (Label *label : labels) {
            // The first record change laid each choice label over its box: same place, and
            // the letter the label reads is the first of "A of G1A01".
            order += label->text().left(1);
        }
        return order;
    };
    QCOMPARE(lettersOnScreen(), letters);
    TextBox *boxes[] = {form.Text5, form.Text6, form.Text7, form.Text8};
    Label *labels[] = {form.Label8, form.Label9, form.Label10, form.Label11};
    for (int i = 0; i < 4; ++i)
        QCOMPARE(labels[i]->geometry(), boxes[i]->geometry());
    form.Data1->MoveNext(); // the layout holds for the whole run
    QCOMPARE(lettersOnScreen(), letters);
}

void TestStartup::designOfTheWindow()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    QCOMPARE(form.windowTitle(), QString("Vellacor"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(form.Client->mapToGlobal(QPoint(0, 0)), QPoint(TwipsToPx(1500), TwipsToPx(1815)));
    QCOMPARE(form.Client->size(), QSize(TwipsToPx(8040), TwipsToPx(5640)));
    QCOMPARE(TwipsGeometry(form.Data1), QRect(2880, 5040, 2895, 375));
    QCOMPARE(TwipsGeometry(form.Command6), QRect(360, 1920, 1095, 255));
    QCOMPARE(form.Combo2->currentText(), QString("Missed"));
    // The "Missed" text field shows the arrow pointer, not the text cursor.
    QCOMPARE(form.Combo2->lineEdit()->cursor().shape(), Qt::ArrowCursor);

    // Hidden by design, and kept so.
    for (QWidget *hidden : std::initializer_list<QWidget *>{
             form.Text1, form.Text2, form.Text3, form.Text4, form.Text5, form.Text9, form.Text10,
             form.Text11, form.Text12, form.Command1, form.Command2, form.Command3, form.Command4,
             form.Command5, form.Command7, form.Command9, form.Command10, form.Command11,
             form.List1, form.Data2, form.RichTextBox3})
        QVERIFY2(hidden->isHidden(), qPrintable(hidden->objectName()));
    for (QWidget *shown : std::initializer_list<QWidget *>{
             form.Label7, form.Combo1, form.Label5, form.Label12, form.Label13, form.Command6,
             form.Label6, static_cast<QWidget *>(form.Frame1), form.Data1, form.Combo2, form.Command8})
        QVERIFY2(!shown->isHidden(), qPrintable(shown->objectName()));
    QVERIFY(!form.Command2->isEnabled());
    QVERIFY(form.Command1->isEnabled());

    // Focus order of the visible controls that take the focus.
    QCOMPARE(form.Command6->nextInFocusChain(), static_cast<QWidget *>(form.Command11));
    QWidget *afterPicture = form.Command11->nextInFocusChain();
    QVERIFY(afterPicture == form.Combo1 || afterPicture == static_cast<QWidget *>(form.Combo1->lineEdit()));

    // A sizable frame that nothing re-lays: the window may be made smaller than the design.
    form.resize(TwipsToPx(8040) / 2, TwipsToPx(5640) / 2);
    QTRY_VERIFY(form.width() < TwipsToPx(8040));
    QCOMPARE(TwipsGeometry(form.Command6), QRect(360, 1920, 1095, 255));
}

void TestStartup::exitAndCloseBox()
{
    TrainerFixture t;
    t.pool.question("G1A01");
    frmMarro &form = t.start();
    form.show();
    form.mnuHelpAbout_Click();
    form.mnuFileExit->trigger();
    QCOMPARE(t.ended, 1);
    QVERIFY(!form.hasAbout() || form.About().isHidden());
    form.close();
    QCOMPARE(t.ended, 2);
}

void TestStartup::unusablePool_data()
{
    QTest::addColumn<QByteArray>("content"); // "missing" for no file
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << QByteArray("missing") << "the file does not exist";
    QTest::newRow("empty") << QByteArray() << "the file is empty";
    QTest::newRow("text file") << QByteArray("just some text\n") << "not a question pool";
    QTest::newRow("truncated SQLite") << QByteArray("SQLite format 3\0\x10\0", 19) << "";
    QTest::newRow("SQLite without the tables") << QByteArray("sqlite-empty") << "has no table pool";
}

void TestStartup::unusablePool()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    TrainerFixture t; // its folder holds a good pool, replaced here by the case's file
    const QString path = t.pool.folder() + "/tolvin2.mdb";
    QFile::remove(path);
    if (content == "sqlite-empty") {
        SqliteDb db(path, SqliteDb::Mode::Create);
        db.exec("CREATE TABLE other (x TEXT)");
    } else if (content != "missing") {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
    }
    QFile original(path);
    const QByteArray before = original.open(QIODevice::ReadOnly) ? original.readAll() : QByteArray();
    original.close();

    frmMarro form;
    QVERIFY(!form.Start()); // the caller then ends the program with a non-zero status

    QCOMPARE(t.dialogs.messages.size(), 1);
    const QString message = t.dialogs.messages.first();
    QVERIFY2(message.contains("\"tolvin2.mdb\"") && message.contains(QDir::toNativeSeparators(t.pool.folder())),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // A missing pool most often means the wrong folder: the box names the cure.
    QCOMPARE(message.contains("corvane-launch") && message.contains("~/Corvane"), content == "missing");
    // Nothing created, nothing overwritten.
    if (content == "missing") {
        QVERIFY(!QFile::exists(path));
    } else {
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
    }
}

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
