// Builds the sample folder from its sources: the question pool from tab-separated text, the
// diagrams from SVG, and the rich-text table copied beside them. The pool's tables are the ones
// compiled into the store (pool/samplepool.h), so that the store recognises exactly this pool.
//
//   corvane-sample-builder SOURCE_DIR OUTPUT_DIR

#include "pool/elementsources.h"
#include "pool/poolstore.h"
#include "pool/samplepool.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <algorithm>
#include <cstdio>

using namespace corvane;

namespace {

[[noreturn]] void fail(const QString &message)
{
    std::fprintf(stderr, "corvane-sample-builder: %s\n", qPrintable(message));
    std::exit(1);
}

// The pools in the order the sample presents them; pool G comes last so that its final
// question, G9D11, ends the table.
int poolRank(const QString &number)
{
    static const QString order = QStringLiteral("TNAEG");
    return static_cast<int>(order.indexOf(number.left(1)));
}

void buildPool(const QDir &output)
{
    QList<QStringList> questions = BundledSample().questions;
    QList<QStringList> hints = BundledSample().hints;
    std::stable_sort(questions.begin(), questions.end(), [](const QStringList &a, const QStringList &b) {
        const int ra = poolRank(a.at(0));
        const int rb = poolRank(b.at(0));
        return ra != rb ? ra < rb : a.at(0) < b.at(0);
    });
    std::stable_sort(hints.begin(), hints.end(),
                     [](const QStringList &a, const QStringList &b) { return a.at(0) < b.at(0); });
    if (questions.isEmpty() || questions.last().at(0) != QStringLiteral("G9D11"))
        fail(QStringLiteral("the sample pool must end with question G9D11"));

    // Written beside the target and moved into place only when whole.
    const QString target = output.filePath(QString::fromLatin1(kPoolFileName));
    const QString partial = target + QStringLiteral(".partial");
    QFile::remove(partial);
    {
        auto store = PoolStore::create(partial);
        Transaction whole(store->db());
        {
            PoolStore::Appender poolRows(*store, PoolTable());
            for (const QStringList &row : questions)
                poolRows.append(row);
            PoolStore::Appender hintRows(*store, HintsTable());
            for (const QStringList &row : hints)
                hintRows.append(row);
        }
        // Each element says it is the sample, so that an official import replaces it.
        QList<QChar> elements;
        for (const QStringList &row : questions) {
            const QChar element = row.at(0).at(0).toUpper();
            if (!elements.contains(element))
                elements << element;
        }
        for (QChar element : elements)
            SetSource(store->db(), ElementSource{element, SourceKind::Sample, QStringLiteral("Corvane's sample"), QString()});
        whole.commit();
    }
    QFile::remove(target);
    if (!QFile::rename(partial, target))
        fail(QStringLiteral("cannot move %1 into place").arg(target));
    std::printf("sample pool: %lld questions, %lld hints\n", static_cast<long long>(questions.size()),
                static_cast<long long>(hints.size()));
}

void renderFigures(const QDir &source, const QDir &output)
{
    const QDir figures(source.filePath(QStringLiteral("figures")));
    int count = 0;
    for (const QString &name : figures.entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name)) {
        QSvgRenderer renderer(figures.filePath(name));
        if (!renderer.isValid())
            fail(QStringLiteral("cannot read the diagram %1").arg(name));
        QImage image(renderer.defaultSize(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter);
        painter.end();
        // 24-bit bitmaps, as the catalogue names them.
        const QString bmp = output.filePath(QFileInfo(name).completeBaseName() + QStringLiteral(".bmp"));
        if (!image.convertToFormat(QImage::Format_RGB888).save(bmp, "BMP"))
            fail(QStringLiteral("cannot write %1").arg(bmp));
        ++count;
    }
    std::printf("sample diagrams: %d\n", count);
}

void copyFile(const QDir &source, const QDir &output, const QString &name)
{
    const QString target = output.filePath(name);
    QFile::remove(target);
    if (!QFile::copy(source.filePath(name), target))
        fail(QStringLiteral("cannot copy %1").arg(name));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        fail(QStringLiteral("usage: corvane-sample-builder SOURCE_DIR OUTPUT_DIR"));
    const QDir source(args.at(1));
    QDir output(args.at(2));
    if (!output.mkpath(QStringLiteral(".")))
        fail(QStringLiteral("cannot create %1").arg(output.path()));
    try {
        buildPool(output);
    } catch (const std::exception &error) {
        fail(QString::fromUtf8(error.what()));
    }
    renderFigures(source, output);
    copyFile(source, output, QStringLiteral("NTO-1.rtf"));
    return 0;
}
