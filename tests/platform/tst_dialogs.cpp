// The real boxes of the dialog service with buttons of their own and with a day to choose,
// answered by the keys and clicks a student uses: the default on Enter, the named one on Escape,
// and no day before the first allowed; and the editor of long texts.

#include "platform/dialogs.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCalendarWidget>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <functional>

using namespace corvane;

namespace {

// Acts on the modal box once it is open: `act` gets it. A box still open a while later is
// closed, so that a test that fails does not hang.
void whenOpen(const std::function<void(QWidget *)> &act)
{
    QTimer::singleShot(0, [act] {
        QWidget *box = QApplication::activeModalWidget();
        QVERIFY(box);
        act(box);
        QTimer::singleShot(5000, box, &QWidget::close);
    });
}

// Keys to the widget that has the focus in the box, as the keyboard sends them.
void press(QWidget *box, const QList<int> &keys)
{
    for (int key : keys) {
        QWidget *target = box->focusWidget() ? box->focusWidget() : box;
        QTest::keyClick(target, Qt::Key(key));
    }
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void buttons_data();
    void buttons();
    void day_data();
    void day();
    void longTextWhole_data();
    void longTextWhole();
    void choice_data();
    void choice();
};

void TestDialogs::buttons_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QString>("clicked"); // a button clicked instead of keys
    QTest::addColumn<int>("answer");
    QTest::newRow("Enter: the first, the default") << QList<int>{Qt::Key_Return} << QString() << 0;
    QTest::newRow("Escape: the one named for it") << QList<int>{Qt::Key_Escape} << QString() << 2;
    QTest::newRow("a click on the second") << QList<int>{} << QString("Drop Answers") << 1;
    QTest::newRow("its letter") << QList<int>{Qt::Key_D} << QString() << 1;
}

void TestDialogs::buttons()
{
    QFETCH(QList<int>, keys);
    QFETCH(QString, clicked);
    QFETCH(int, answer);
    QStringList shown;
    whenOpen([&](QWidget *box) {
        QCOMPARE(box->windowTitle(), QString("Corvane"));
        for (QAbstractButton *button : box->findChildren<QAbstractButton *>()) {
            shown << button->text();
            if (!clicked.isEmpty() && button->text().remove('&') == clicked)
                QTest::mouseClick(button, Qt::LeftButton);
        }
        press(box, keys);
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.buttonsBox("Keep them?", {"&Keep Answers", "&Drop Answers", "&Cancel"}, 2), answer);
    shown.sort();
    QCOMPARE(shown, (QStringList{"&Cancel", "&Drop Answers", "&Keep Answers"}));
}

void TestDialogs::day_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<QDate>("chosen"); // invalid for Cancel
    const QDate first(2026, 12, 14);
    QTest::newRow("Enter: the first day") << QList<int>{Qt::Key_Return} << first;
    QTest::newRow("a day later") << QList<int>{Qt::Key_Right, Qt::Key_Return} << first.addDays(1);
    QTest::newRow("a week later") << QList<int>{Qt::Key_Down, Qt::Key_Return} << first.addDays(7);
    QTest::newRow("a month later") << QList<int>{Qt::Key_PageDown, Qt::Key_Return} << first.addMonths(1);
    QTest::newRow("none before the first") << QList<int>{Qt::Key_Left, Qt::Key_Up, Qt::Key_Return} << first;
    QTest::newRow("Escape") << QList<int>{Qt::Key_Right, Qt::Key_Escape} << QDate();
}

void TestDialogs::day()
{
    QFETCH(QList<int>, keys);
    QFETCH(QDate, chosen);
    QString prompt;
    whenOpen([&](QWidget *box) {
        QCOMPARE(box->windowTitle(), QString("Corvane"));
        auto *calendar = box->findChild<QCalendarWidget *>();
        QVERIFY(calendar);
        prompt = calendar->accessibleName();
        press(box, keys);
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.dateBox("On which day is your exam?", QDate(2026, 12, 14)), chosen);
    QCOMPARE(prompt, QString("On which day is your exam?"));
}

void TestDialogs::longTextWhole_data()
{
    // A note pasted whole: no line field's 32,767 characters, lines kept.
    QTest::addColumn<QString>("text");
    QTest::newRow("a million characters") << QString(1000000, QLatin1Char('x'));
    QTest::newRow("several lines") << QStringLiteral("first\nsecond\n\tthird");
}

void TestDialogs::longTextWhole()
{
    QFETCH(QString, text);
    const std::unique_ptr<QInputDialog> dialog = MakeTextDialog(QStringLiteral("Your note on T0B01 <b>CHANGED</b>:"));
    dialog->show();
    for (QLabel *label : dialog->findChildren<QLabel *>())
        QCOMPARE(label->textFormat(), Qt::PlainText);
    QVERIFY(dialog->findChild<QPlainTextEdit *>());
    QVERIFY(!dialog->findChild<QLineEdit *>() || !dialog->findChild<QLineEdit *>()->isVisible());
    auto *editor = dialog->findChild<QPlainTextEdit *>();
    editor->setPlainText(text);
    QCOMPARE(dialog->textValue().size(), text.size());
    QCOMPARE(dialog->textValue(), text);
    QTest::keyClick(editor, Qt::Key_Return); // a new line, not OK
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->textValue().size(), text.size() + 1);
}

void TestDialogs::choice_data()
{
    QTest::addColumn<QList<int>>("keys");
    QTest::addColumn<int>("chosen");
    QTest::newRow("Enter: the one offered") << QList<int>{Qt::Key_Return} << 1;
    QTest::newRow("the next one") << QList<int>{Qt::Key_Down, Qt::Key_Return} << 2;
    QTest::newRow("Escape") << QList<int>{Qt::Key_Escape} << -1;
}

void TestDialogs::choice()
{
    // The prompt may name pool text: shown as written.
    QFETCH(QList<int>, keys);
    QFETCH(int, chosen);
    QList<Qt::TextFormat> formats;
    whenOpen([&](QWidget *box) {
        for (QLabel *label : box->findChildren<QLabel *>())
            formats << label->textFormat();
        press(box, keys);
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.choose("Which exam, <b>T0B01</b>?", {"Technician", "General", "Amateur Extra"}, 1), chosen);
    QVERIFY(!formats.isEmpty());
    for (const Qt::TextFormat format : formats)
        QCOMPARE(format, Qt::PlainText);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
