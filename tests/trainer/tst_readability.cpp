// Every word of the current pools readable in the trainer window: the number, the question and
// the four choices fit their boxes at the design's places and sizes, at no less than 7 points.

#include "core/text.h"
#include "data/datacontrol.h"
#include "platform/twips.h"
#include "support/currentpools.h"
#include "support/scripteddialogs.h"
#include "trainer/frmmarro.h"

#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"

#include <QDir>
#include <QFontMetricsF>
#include <QTest>
#include <QTextLayout>

#include <cmath>
#include <memory>

using namespace corvane;
using corvane::test::CurrentPools;

namespace {

// Lays the text out as a word-wrapping label paints it (Qt's text layout, each line placed on a
// whole pixel after the font's leading) and says whether it stays inside the area.
bool laidOutInside(QString text, const QFont &font, const QRect &area)
{
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(option);
    const qreal leading = QFontMetricsF(font).leading();
    qreal height = -leading;
    qreal width = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(area.width());
        height = std::ceil(height + leading);
        line.setPosition(QPointF(0, height));
        height += line.ascent() + line.descent();
        width = std::max(width, line.naturalTextWidth());
    }
    layout.endLayout();
    return std::ceil(width) <= area.width() && std::ceil(height) <= area.height();
}

} // namespace

class TestReadability : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void everyWordFits_data();
    void everyWordFits();
    void cleanupTestCase();

private:
    // The trainer window on one pool, walked forward record by record as the rows ask.
    frmMarro &windowAt(const QString &folder, int index);

    corvane::test::ScriptedDialogs m_dialogs;
    std::unique_ptr<frmMarro> m_form;
    QString m_folder;
    int m_index = 0;
    QString m_previousDir;
};

void TestReadability::initTestCase()
{
    m_previousDir = QDir::currentPath();
    SetRandomSource([] { return 0.01; }); // the first answer layout
}

void TestReadability::cleanupTestCase()
{
    m_form.reset();
    SetRandomSource(nullptr);
    QDir::setCurrent(m_previousDir);
}

frmMarro &TestReadability::windowAt(const QString &folder, int index)
{
    if (!m_form || m_folder != folder || index < m_index) {
        m_form.reset();
        // The trainer takes the pool, its bitmaps and its table from its working folder.
        QDir::setCurrent(folder);
        m_form = std::make_unique<frmMarro>();
        if (!m_form->Start())
            return *m_form;
        // Shown: a hidden label learns its place and size only when it is shown.
        m_form->show();
        if (!QTest::qWaitForWindowExposed(m_form.get()))
            return *m_form;
        m_folder = folder;
        m_index = 0;
    }
    for (; m_index < index; ++m_index)
        m_form->Data1->MoveNext();
    return *m_form;
}

void TestReadability::everyWordFits_data()
{
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("index");
    QTest::addColumn<QStringList>("record");
    const CurrentPools &current = CurrentPools::instance();
    if (current.pools().empty()) {
        QTest::newRow("no pools") << QString() << -1 << QStringList();
        return;
    }
    for (const corvane::test::CurrentPool &pool : current.pools()) {
        const auto store = PoolStore::open(pool.folder + QStringLiteral("/") + QString::fromLatin1(kPoolFileName));
        int index = 0;
        for (const std::int64_t rowid : store->rowids(PoolTable())) {
            const QStringList record = *store->record(PoolTable(), rowid);
            QTest::addRow("%s %s", qPrintable(pool.name), qPrintable(Field(record, PoolField::GNumber)))
                << pool.folder << index++ << record;
        }
    }
}

void TestReadability::everyWordFits()
{
    QFETCH(QString, folder);
    QFETCH(int, index);
    QFETCH(QStringList, record);
    const CurrentPools &current = CurrentPools::instance();
    if (current.absent())
        QSKIP(qPrintable(current.problem()));
    QVERIFY2(!current.pools().empty(), qPrintable(current.problem()));

    frmMarro &form = windowAt(folder, index);
    QVERIFY(form.isVisible());
    QCOMPARE(form.Text1->text(), Field(record, PoolField::GNumber));
    QCOMPARE(m_dialogs.messages, QStringList());

    const struct
    {
        Label *label;
        TextBox *box;
        PoolField field;
    } shown[] = {{form.Label12, form.Text1, PoolField::GNumber}, {form.Label13, form.Text3, PoolField::Question},
                 {form.Label8, form.Text5, PoolField::A},        {form.Label9, form.Text6, PoolField::B},
                 {form.Label10, form.Text7, PoolField::C},       {form.Label11, form.Text8, PoolField::D}};
    for (const auto &[label, box, field] : shown) {
        const QString what = QStringLiteral("%1 \"%2\" at %3 pt")
                                 .arg(label->objectName(), label->text())
                                 .arg(label->font().pointSizeF());
        QCOMPARE(label->text(), Field(record, field));
        QCOMPARE(TwipsGeometry(label), TwipsGeometry(box)); // the design's place and size
        QVERIFY2(label->font().pointSizeF() >= kMinimumLabelPoints, qPrintable(what));
        QVERIFY2(laidOutInside(label->text(), label->font(), label->textRect(label->font())), qPrintable(what));
    }
}

QTEST_MAIN(TestReadability)
#include "tst_readability.moc"
