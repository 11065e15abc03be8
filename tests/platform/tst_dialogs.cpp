// The real dialogs where a test can look at them without a student: the editor of long texts.

#include "platform/dialogs.h"

#include <QInputDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace corvane;

class TestDialogs : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void longTextWhole_data();
    void longTextWhole();
};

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
    const std::unique_ptr<QInputDialog> dialog = MakeTextDialog(QStringLiteral("Your note:"));
    dialog->show();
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

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
