#include "platform/fonts.h"
#include "platform/label.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QImage>
#include <QTest>
#include <QTextDocument>

using corvane::DefaultFormFont;
using corvane::kMinimumLabelPoints;
using corvane::Label;

namespace {

const QString kLong = QStringLiteral(
    "When the communication is related to the sale of amateur equipment by the control operator's "
    "employer, and only when the employer is not a dealer in such equipment");
const QString kTooLong = kLong + kLong + kLong;

// A boxed label of a choice's size (6135 x 495 twips) on a window with the design's font.
struct BoxFixture
{
    BoxFixture()
    {
        window.setFont(DefaultFormFont());
        label = new Label(QStringLiteral("Lab8"), &window);
        label->setGeometry(10, 10, 409, 33);
        label->setBoxed();
        label->setAccessibleDescription(QStringLiteral("Choice"));
        window.resize(430, 60);
        window.show();
    }
    QWidget window;
    Label *label = nullptr;
};

} // namespace

class TestLabel : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void standInFont();
    void fitting_data();
    void fitting();
    void shortTextAfterLong();
    void newColourKeepsFittedSize();
    void hiddenLabelFitsWhenShown();
    void textRectIsWherePainted_data();
    void textRectIsWherePainted();
    void markupShownAsWritten_data();
    void markupShownAsWritten();
};

void TestLabel::standInFont()
{
    // The design's "MS Sans Serif" and the default form font: Liberation Sans, whose metrics are
    // close to the design font's, at the design's sizes.
    QVERIFY2(QFontDatabase::hasFamily(QStringLiteral("Liberation Sans")),
             "Liberation Sans is missing: scripts/setup installs fonts-liberation2");
    QCOMPARE(QFontInfo(DefaultFormFont()).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(DefaultFormFont().pointSizeF(), 8.25);
    QCOMPARE(QFontInfo(corvane::DesignFont(12)).family(), QStringLiteral("Liberation Sans"));
    QCOMPARE(corvane::DesignFont(12).pointSizeF(), 12.0);
}

void TestLabel::fitting_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("shrunk");
    QTest::addColumn<bool>("offeredWhole"); // as tooltip and accessible description
    QTest::newRow("one line: the design's size") << QStringLiteral("Only when provided") << false << false;
    QTest::newRow("three lines at 8.25 points, two when smaller") << kLong << true << false;
    QTest::newRow("too long even at 7 points: offered whole") << kTooLong << true << true;
    QTest::newRow("one word wider than the box: smaller")
        << QStringLiteral("Pneumonoultramicroscopicsilicovolcanoconiosisandaverylongwordafteritagainandagain")
        << true << false;
}

void TestLabel::fitting()
{
    QFETCH(QString, text);
    QFETCH(bool, shrunk);
    QFETCH(bool, offeredWhole);
    BoxFixture box;
    QVERIFY(QTest::qWaitForWindowExposed(&box.window));
    box.label->setText(text);
    const QFont font = box.label->font();
    QCOMPARE(font.pointSizeF() < DefaultFormFont().pointSizeF(), shrunk);
    QVERIFY(font.pointSizeF() >= kMinimumLabelPoints);
    QCOMPARE(font.family(), DefaultFormFont().family());
    QCOMPARE(box.label->text(), text);
    QCOMPARE(box.label->geometry(), QRect(10, 10, 409, 33)); // the box keeps its place and size
    QCOMPARE(box.label->toolTip(), offeredWhole ? text : QString());
    QCOMPARE(box.label->accessibleDescription(), offeredWhole ? text : QStringLiteral("Choice"));
    if (!offeredWhole) {
        const QRect area = box.label->textRect(font);
        const QRect needed = QFontMetrics(font).boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text);
        QVERIFY(area.contains(needed));
        // The largest size that fits: a quarter point more would not.
        QFont larger = font;
        larger.setPointSizeF(font.pointSizeF() + 0.25);
        if (shrunk) {
            const QRect largerArea = box.label->textRect(larger);
            QVERIFY(!largerArea.contains(QFontMetrics(larger).boundingRect(
                largerArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, text)));
        }
    }
}

void TestLabel::shortTextAfterLong()
{
    BoxFixture box;
    box.label->setText(kTooLong);
    box.label->setText(QStringLiteral("Short"));
    QCOMPARE(box.label->font().pointSizeF(), DefaultFormFont().pointSizeF());
    QCOMPARE(box.label->toolTip(), QString());
    QCOMPARE(box.label->accessibleDescription(), QStringLiteral("Choice"));
}

void TestLabel::newColourKeepsFittedSize()
{
    // A new colour restyles the box, which hands it its parent's font again.
    BoxFixture box;
    box.label->setText(kLong);
    const double fitted = box.label->font().pointSizeF();
    QVERIFY(fitted < DefaultFormFont().pointSizeF());
    box.label->setForeColor(QColor(0, 0, 255));
    QCOMPARE(box.label->font().pointSizeF(), fitted);
}

void TestLabel::hiddenLabelFitsWhenShown()
{
    // A hidden window's label learns a new size only when shown: the text is fitted again then.
    QWidget window;
    window.setFont(DefaultFormFont());
    Label *label = new Label(QString(), &window);
    label->setGeometry(0, 0, 233, 33);
    label->setBoxed();
    label->setText(kLong);
    QCOMPARE(label->toolTip(), kLong); // too long for the small box
    label->setGeometry(0, 0, 409, 33);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(label->toolTip(), QString());
    QVERIFY(label->font().pointSizeF() > kMinimumLabelPoints);
}

void TestLabel::textRectIsWherePainted_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("design size") << QStringLiteral("W");
    QTest::newRow("7 points") << kLong + QStringLiteral(" W");
}

void TestLabel::textRectIsWherePainted()
{
    // The fitting measures in the rectangle QLabel paints in; the ink must start at its left.
    QFETCH(QString, text);
    BoxFixture box;
    QVERIFY(QTest::qWaitForWindowExposed(&box.window));
    box.label->setText(text);
    const QRect area = box.label->textRect(box.label->font());
    const QImage image = box.label->grab().toImage();
    int inkLeft = image.width();
    int inkTop = image.height();
    // Inside the border and padding only (2 pixels each side).
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            if (qGray(image.pixel(x, y)) < 128) {
                inkLeft = std::min(inkLeft, x);
                inkTop = std::min(inkTop, y);
            }
        }
    }
    QVERIFY2(inkLeft >= area.left() && inkLeft <= area.left() + 1,
             qPrintable(QStringLiteral("ink at %1, text rectangle from %2").arg(inkLeft).arg(area.left())));
    QVERIFY(inkTop >= area.top());
}

void TestLabel::markupShownAsWritten_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("font markup") << QStringLiteral("T0B01 <font color=red size=7>CHANGED</font> ") + kTooLong;
    QTest::newRow("a whole page") << QStringLiteral("<html><body><h1>BIG</h1></body></html>") + kTooLong;
    QTest::newRow("plain text stays as it is") << kTooLong;
}

void TestLabel::markupShownAsWritten()
{
    // Pool text in a label and in the tip that offers it whole reads as written, markup and all.
    QFETCH(QString, text);
    BoxFixture box;
    box.label->setText(text);
    QCOMPARE(box.label->textFormat(), Qt::PlainText);
    const QString tip = box.label->toolTip();
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    QCOMPARE(shown.toPlainText().simplified(), text.simplified());
    QLabel *plain = corvane::PlainLabel(text, &box.window);
    QCOMPARE(plain->textFormat(), Qt::PlainText);
    QCOMPARE(corvane::PlainToolTip(kLong), kLong);
}

QTEST_MAIN(TestLabel)
#include "tst_label.moc"
