// import-official on release documents: the five published documents, --replace over an earlier
// edition, --dry-run, the figure files, and documents it must refuse.

#include "authoring/officialpool.h"
#include "pool/optionaltables.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "pool/poolwriter.h"

#include "../documents/docxfixture.h"
#include "../documents/pdffixture.h"
#include "toolrun.h"

// No use of QPDF's old pointer holder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace corvane;
using namespace corvane::test;

namespace {

// Puts the subcommand in front of the arguments and runs the tool in `workDir`, so the default
// pool and its bitmaps land there.
Run importOfficial(const QStringList &args, const QString &workDir)
{
    return runTool(QStringList{QStringLiteral("import-official")} + args, workDir);
}

// Ends in a slash, so callers append "originals/..." or a reference path directly.
QString poolsDir()
{
    return QStringLiteral(CORVANE_SHARED_DATA "/pools/");
}

// Tests that need the published release documents skip when the originals folder is absent.
bool documentsPresent()
{
    return QFile::exists(poolsDir() + QStringLiteral("originals"));
}

// True only when every byte was written.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An unreadable file gives an empty array, so comparing it to earlier bytes still fails when the
// pool vanished.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Each call opens its own read-only connection and closes it on return, so no connection stays
// open while the tool runs. Every column is read as text, and `columns` must not exceed what the
// query selects.
QList<QStringList> rowsOf(const QString &db, const QString &sql, int columns)
{
    SqliteDb connection(db, SqliteDb::Mode::ReadOnly);
    Statement query(connection, sql);
    QList<QStringList> rows;
    while (query.step()) {
        QStringList row;
        for (int i = 0; i < columns; ++i)
            row << query.text(i);
        rows << row;
    }
    return rows;
}

// First column of the first row as an int. With no rows, value() yields empty defaults and the
// result is 0.
int countOf(const QString &db, const QString &sql)
{
    return rowsOf(db, sql, 1).value(0).value(0).toInt();
}

QString joined(const QStringList &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// A small greyscale thumbnail on white: pictures that are the same drawing at another size give
// nearly the same thumbnail.
QImage thumbnail(const QImage &image)
{
    // Painted onto white, so transparent areas count as white, like a drawing on an opaque white
    // background.
    QImage flat(image.size(), QImage::Format_RGB32);
    flat.fill(Qt::white);
    QPainter painter(&flat);
    painter.drawImage(0, 0, image);
    painter.end();
    // Scaled to a fixed 60x40 regardless of aspect, so two sizes of one drawing map onto the same
    // grid; aspect is checked on its own by aspect().
    return flat.scaled(60, 40, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_Grayscale8);
}

// Mean absolute grey difference over the 2,400 thumbnail pixels, from 0 for identical to 255 for
// black against white. releaseDocuments wants below 2 for the same drawing and above 5 for one
// drawn anew.
double difference(const QImage &a, const QImage &b)
{
    const QImage x = thumbnail(a);
    const QImage y = thumbnail(b);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int column = 0; column < x.width(); ++column)
            sum += qAbs(int(x.constScanLine(row)[column]) - int(y.constScanLine(row)[column]));
    }
    return sum / (x.width() * x.height());
}

// Width over height, e.g. 1.0 for a 120x120 square. releaseDocuments allows the stored bitmap to
// differ from the reference by less than 0.02.
double aspect(const QImage &image)
{
    return double(image.width()) / image.height();
}

// One page of text, as a word processor would print it.
QByteArray textPdf(const QStringList &lines)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.setFont(QFont(QStringLiteral("DejaVu Sans"), 11));
    int y = 400;
    for (const QString &line : lines) {
        painter.drawText(400, y, line);
        y += 300;
    }
    // end() finishes the PDF into `bytes`; before that the buffer is incomplete.
    painter.end();
    return bytes;
}

// Rewrites a PDF with R6 (AES-256) encryption. The plain document passed in holds a real question,
// so the refusal must come from the encryption and not from a missing pool.
QByteArray encryptedPdf(const QByteArray &plain)
{
    QPDF pdf;
    pdf.processMemoryFile("plain.pdf", plain.constData(), static_cast<size_t>(plain.size()));
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setR6EncryptionParameters("secret", "owner", true, true, true, true, true, true,
                                     qpdf_r3p_full, true);
    writer.write();
    // The writer's buffer is copied into the QByteArray before the writer and the shared pointer
    // go out of scope.
    std::shared_ptr<Buffer> out = writer.getBufferSharedPointer();
    return QByteArray(reinterpret_cast<const char *>(out->getBuffer()), static_cast<qsizetype>(out->getSize()));
}

// A solid square. Its default side of 120 is the "(120x120)" the report lines show, and the centre
// pixel checks read its colour.
QImage square(QColor colour, int side = 120)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Three questions of element X, the second naming figure X-1.
QStringList figurePool()
{
    // Only X1A02 gets the suffix, so the pool names exactly one figure, X-1. A document built from
    // it must hold exactly one picture, as the "two pictures" row of badInput shows.
    QStringList lines = poolParagraphs({"X1A01"});
    lines << poolParagraphs({"X1A02"}, QStringLiteral(" in figure X-1")) << poolParagraphs({"X1A03"});
    return lines;
}

} // namespace

// Each slot makes its own QTemporaryDir as working folder, so the default pool and bitmaps of one
// test never reach another.
class TestImportDocuments : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void releaseDocuments_data();
    void releaseDocuments();
    void replaceEarlierEdition();
    void dryRunWritesNothing();
    void badInput_data();
    void badInput();
    void bitmapsNeverOverwritten();
    void catalogueFiguresKept();
    void figuresFolderFirst();
    void logoBeforeSyllabus();
    void figuresTableAlways();
    void progressLines();
    void missingQuestions_data();
    void missingQuestions();
    void lostPagesRefused();
    void pictureBeyondPixelLimit_data();
    void pictureBeyondPixelLimit();
    void newPoolStoppedWhileWriting();
    void leftoversOfStoppedImport_data();
    void leftoversOfStoppedImport();
    void figureOnFullDisk_data();
    void figureOnFullDisk();
};

void TestImportDocuments::releaseDocuments_data()
{
    // Each row names a document under originals/, with its question count, its group count, and
    // reference pictures written "figure=path under poolsDir()".
    QTest::addColumn<QString>("document");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("groups");
    QTest::addColumn<QStringList>("references"); // figure=reference picture, in the pools' folders
    QTest::addColumn<QStringList>("otherDrawings"); // figures drawn anew in later editions

    QTest::newRow("Technician 2026-2030 PDF")
        << "technician-2026-2030-errata-2026-02-19.pdf" << 409 << 35
        << QStringList{"T-1=technician-2026-2030/t-1.png", "T-2=technician-2026-2030/t-2.png",
                       "T-3=technician-2026-2030/t-3.png"}
        << QStringList();
    QTest::newRow("General 2023-2027 PDF, 6th errata")
        << "general-2023-2027-errata6-2026-02-04.pdf" << 423 << 35
        << QStringList{"G7-1=general-2023-2027/g7-1.png"} << QStringList();
    QTest::newRow("Technician 2022-2026 .docx")
        << "technician-2022-2026-errata-2022-03-07.docx" << 411 << 35
        << QStringList{"T-1=technician-2022-2026/T1.jpg", "T-2=technician-2022-2026/T2.jpg",
                       "T-3=technician-2022-2026/T3.jpg"}
        << QStringList();
    QTest::newRow("General 2023-2027 .docx, 3rd errata")
        << "general-2023-2027-errata3-2023-12-01.docx" << 427 << 35
        << QStringList{"G7-1=general-2023-2027/g7-1.png"} << QStringList();
    // Builds entries such as "E5-1=extra-2024-2028/e5-1.png", with the file name in lower case.
    QStringList extra;
    for (const char *figure : {"E5-1", "E6-1", "E6-2", "E6-3", "E7-1", "E7-2", "E7-3", "E9-1", "E9-2", "E9-3"})
        extra << QStringLiteral("%1=extra-2024-2028/%2.png").arg(QLatin1String(figure), QString::fromLatin1(figure).toLower());
    // E9-3 is also listed in otherDrawings: its stored bitmap must differ from the reference
    // rather than match it.
    QTest::newRow("Extra 2024-2028 .docx, first edition")
        << "extra-2024-2028-release-2023-12-07.docx" << 603 << 50 << extra << QStringList{"E9-3"};
}

void TestImportDocuments::releaseDocuments()
{
    QFETCH(QString, document);
    QFETCH(int, count);
    QFETCH(int, groups);
    QFETCH(QStringList, references);
    QFETCH(QStringList, otherDrawings);
    if (!documentsPresent())
        QSKIP("the release documents are absent (" CORVANE_SHARED_DATA "/pools/originals)");
    QTemporaryDir dir;
    // The document is given by absolute path and the pool by a relative --db name, so it is
    // created in the temporary folder.
    const Run run = importOfficial({poolsDir() + QStringLiteral("originals/") + document,
                                    QStringLiteral("--db"), QStringLiteral("pool.db")},
                                   dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    const QString db = dir.filePath(QStringLiteral("pool.db"));
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM pool")), count);

    // Ten subelements with their exam questions, one per group.
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM Syllabus WHERE length(Code) = 2 "
                                        "AND ExamQuestions > 0")),
             10);
    // Three-character codes are groups such as T1A, with no count of their own and a non-empty
    // title.
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM Syllabus WHERE length(Code) = 3 "
                                        "AND ExamQuestions IS NULL AND Title <> ''")),
             groups);
    // SQL sum() skips the groups' NULLs, so this totals the subelement counts; it must equal the
    // number of groups, one exam question per group.
    QCOMPARE(countOf(db, QStringLiteral("SELECT sum(ExamQuestions) FROM Syllabus")), groups);

    // Every question that names a figure is listed with the bitmap of that figure.
    const QList<QStringList> questions =
        rowsOf(db, QStringLiteral("SELECT GNumber, Question FROM pool ORDER BY rowid"), 2);
    QMap<QString, QString> bitmapOf;
    const QList<QStringList> listed =
        rowsOf(db, QStringLiteral("SELECT GNumber, File FROM Figures ORDER BY rowid"), 2);
    // GNumber to bitmap file. insert() keeps the last file if a number were listed twice.
    QMap<QString, QString> listedFile;
    for (const QStringList &row : listed)
        listedFile.insert(row.at(0), row.at(1));
    int naming = 0;
    for (const QStringList &question : questions) {
        // FigureNamedIn gives empty for a question that names no figure; those are skipped.
        const QString figure = FigureNamedIn(question.at(1));
        if (figure.isEmpty())
            continue;
        ++naming;
        // A question naming figure T-1 must be listed with "T-1.bmp".
        QCOMPARE(listedFile.value(question.at(0)), figure + QStringLiteral(".bmp"));
    }
    // Together with the loop, no Figures row exists beyond the questions that name a figure.
    QCOMPARE(listed.size(), naming);

    for (const QString &reference : references) {
        const QString figure = reference.section(QLatin1Char('='), 0, 0);
        // The bitmap is looked for in the working folder, under the figure's name.
        const QImage stored(dir.filePath(figure + QStringLiteral(".bmp")));
        const QImage wanted(poolsDir() + reference.section(QLatin1Char('='), 1));
        QVERIFY2(!stored.isNull() && !wanted.isNull(), qPrintable(reference));
        const double unlike = difference(stored, wanted);
        if (otherDrawings.contains(figure)) {
            QVERIFY2(unlike > 5, qPrintable(QStringLiteral("%1: %2").arg(figure).arg(unlike)));
            continue;
        }
        // thumbnail() ignores aspect, so a squashed picture could match; the aspect test rules
        // that out before the difference test.
        QVERIFY2(qAbs(aspect(stored) - aspect(wanted)) < 0.02, qPrintable(figure));
        QVERIFY2(unlike < 2, qPrintable(QStringLiteral("%1: %2").arg(figure).arg(unlike)));
    }
}

void TestImportDocuments::replaceEarlierEdition()
{
    if (!documentsPresent())
        QSKIP("the release documents are absent (" CORVANE_SHARED_DATA "/pools/originals)");
    QTemporaryDir dir;
    const QString originals = poolsDir() + QStringLiteral("originals/");
    // Technician 2022-2026 (411 questions) and General go into the default pool of the same
    // folder.
    QCOMPARE(importOfficial({originals + QStringLiteral("technician-2022-2026-errata-2022-03-07.docx")},
                            dir.path()).exitCode, 0);
    QCOMPARE(importOfficial({originals + QStringLiteral("general-2023-2027-errata6-2026-02-04.pdf")},
                            dir.path()).exitCode, 0);
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    {
        SqliteDb connection(db, SqliteDb::Mode::ReadWrite);
        // Hints go in directly. T7D05 is not in the newer Technician edition, so its hint tests
        // that --replace keeps hints of gone questions.
        connection.exec("INSERT INTO Hints (GN, hints) VALUES ('T1A01', 'my hint'), ('T7D05', 'kept "
                        "though withdrawn'), ('G1A01', 'general hint')");
    }
    const QString query = QStringLiteral("SELECT GNumber, Question, A, B, C, D, answer FROM pool "
                                         "WHERE GNumber LIKE 'G%' ORDER BY rowid");
    // A snapshot of every General row, compared again after the Technician replacement.
    const QList<QStringList> general = rowsOf(db, query, 7);
    const QString newer = originals + QStringLiteral("technician-2026-2030-errata-2026-02-19.pdf");

    // Without --replace the newer edition of an element already there is refused: exit 2, one
    // error line naming --replace, and the 411 Technician questions still in place.
    const Run refused = importOfficial({newer}, dir.path());
    QCOMPARE(refused.exitCode, 2);
    QCOMPARE(refused.err.size(), 1);
    QVERIFY2(refused.err.first().contains(QLatin1String("--replace")), qPrintable(refused.err.first()));
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM pool WHERE GNumber LIKE 'T%'")), 411);

    const Run run = importOfficial({newer, QStringLiteral("--replace")}, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    // 411 old questions, 7 gone and 5 new leave 411 - 7 + 5 = 409, which is the count checked
    // next.
    QCOMPARE(run.out.last(), QStringLiteral("replaced 411 questions: 5 new, 181 changed, 7 gone"));
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM pool WHERE GNumber LIKE 'T%'")), 409);
    // 45 is the 10 subelements plus the 35 groups of the edition.
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM Syllabus WHERE Code LIKE 'T%'")), 45);
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM Figures WHERE GNumber LIKE 'T%'")), 12);
    // The other element and every hint stay as they were.
    QCOMPARE(rowsOf(db, query, 7), general);
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM Syllabus WHERE Code LIKE 'G%'")), 45);
    QCOMPARE(countOf(db, QStringLiteral("SELECT count(*) FROM Figures WHERE GNumber LIKE 'G%'")), 5);
    // Every hint survives in its order, including the one whose question is gone.
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT GN, hints FROM Hints ORDER BY rowid"), 2),
             (QList<QStringList>{{"T1A01", "my hint"}, {"T7D05", "kept though withdrawn"},
                                 {"G1A01", "general hint"}}));
}

void TestImportDocuments::dryRunWritesNothing()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    QVERIFY(writeFile(document, makeDocx(figurePool(), {square(Qt::black)})));

    // A dry run into an empty folder prints only the summary and writes neither a pool nor a
    // bitmap.
    Run run = importOfficial({document, QStringLiteral("--dry-run")}, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(run.out, QStringList{"element X; 3 questions; 1 figure; 0 groups"});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"pool.docx"});

    QCOMPARE(importOfficial({document}, dir.path()).exitCode, 0);
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    // Raw pool bytes and the file list after a real import: the second dry run must leave both
    // exactly so.
    const QByteArray before = readFile(db);
    const QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // One question gone, one changed, one new.
    QStringList changed = poolParagraphs({"X1A01"}, QStringLiteral(" now"));
    changed << poolParagraphs({"X1A02"}, QStringLiteral(" in figure X-1")) << poolParagraphs({"X1B01"});
    QVERIFY(writeFile(document, makeDocx(changed, {square(Qt::black)})));
    run = importOfficial({document, QStringLiteral("--dry-run")}, dir.path());
    QCOMPARE(run.exitCode, 0);
    // The summary says "0 groups" because these documents carry no syllabus.
    QCOMPARE(run.out, (QStringList{"element X; 3 questions; 1 figure; 0 groups",
                                   "replaces 3 questions: 1 new, 1 changed, 1 gone"}));
    QCOMPARE(readFile(db), before);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), files);
}

void TestImportDocuments::badInput_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    // A text PDF whose words form no question.
    QTest::newRow("PDF without a pool")
        << textPdf({"Minutes of the committee meeting", "Nothing was decided."}) << "no question could be read";
    QTest::newRow("encrypted PDF")
        << encryptedPdf(textPdf(poolParagraphs({"X1A01"}))) << "encrypted";
    // A PDF header followed by an object and garbage.
    QTest::newRow("damaged PDF") << QByteArray("%PDF-1.7\n1 0 obj << /Type /Catalog >>\ngarbage\n")
                                 << "damaged PDF";
    // A valid zip that lacks the parts of a Word document.
    QTest::newRow("zip archive, not Word")
        << makeZip({{QStringLiteral("notes.txt"), "T1A01 (A)\nWhat?\n"}}) << "not a Word document";
    // Zeros pack a thousandfold: a 65 MB member in a file of about 65 kB.
    QTest::newRow("zip bomb")
        << makeZip({{QStringLiteral("[Content_Types].xml"), "<Types/>"},
                    {QStringLiteral("word/document.xml"), QByteArray(65 * 1024 * 1024, ' ')}})
        << "zip bomb";
    // The explicit length of 12 is needed because the bytes contain NULs, which would end a plain
    // C-string constructor early.
    QTest::newRow("old Word document")
        << QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1\0\0\0\0", 12) << "save it as .docx or PDF";
    QTest::newRow("two pictures for one figure")
        << makeDocx(figurePool(), {square(Qt::black), square(Qt::red)})
        << "holds 2 pictures but its questions name 1 figure (X-1)";
    // 100,000 nested elements inside one w:t; the tool refuses at its depth limit of 256 and names
    // that limit.
    QTest::newRow("elements nested 100,000 deep")
        << makeDocx({QStringLiteral("<w:r><w:t>") + QStringLiteral("<x>").repeated(100000)
                     + QStringLiteral("</x>").repeated(100000) + QStringLiteral("</w:t></w:r>")})
        << "nests elements more than 256 deep";
    QTest::newRow("a number twice")
        << makeDocx(poolParagraphs({"X1A01", "X1A02", "X1A01"})) << "X1A01 comes twice, on lines 1 and 15; nothing was stored";
}

// Each row must fail with exit 1 or 2, exactly one error line holding the reason, and no file
// created beside the document.
void TestImportDocuments::badInput()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);
    // Guards against a fixture that produced nothing, which would test an empty file instead of
    // the row's input.
    QVERIFY(!bytes.isEmpty());
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("document"));
    QVERIFY(writeFile(document, bytes));
    const Run run = importOfficial({document}, dir.path());
    QVERIFY2(run.exitCode == 1 || run.exitCode == 2, qPrintable(QString::number(run.exitCode)));
    QVERIFY2(joined(run.err).contains(reason), qPrintable(joined(run.err)));
    QVERIFY2(run.err.size() == 1, qPrintable(joined(run.err)));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"document"});
}

void TestImportDocuments::bitmapsNeverOverwritten()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    QVERIFY(writeFile(document, makeDocx(figurePool(), {square(Qt::black)})));
    // A picture of another pool (or of the built-in catalogue) under the same name.
    QVERIFY(writeFile(dir.filePath(QStringLiteral("X-1.bmp")), "another picture"));

    Run run = importOfficial({document}, dir.path());
    QCOMPARE(run.exitCode, 0);
    // X-1.bmp is taken, so the new bitmap gets X-1~2.bmp. The report line names the document
    // member it came from and its size.
    QCOMPARE(run.out.first(), QStringLiteral("figure X-1: word/media/image1.png -> X-1~2.bmp (120x120)"));
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT GNumber, File FROM Figures"), 2),
             (QList<QStringList>{{"X1A02", "X-1~2.bmp"}}));
    // The existing file keeps its bytes, and the Figures row points at the new name.
    QCOMPARE(readFile(dir.filePath(QStringLiteral("X-1.bmp"))), QByteArray("another picture"));
    // The centre pixel of the 120x120 square shows the new bitmap holds the document's black
    // picture.
    QCOMPARE(QImage(dir.filePath(QStringLiteral("X-1~2.bmp"))).pixel(60, 60), QColor(Qt::black).rgb());

    // The same document again: the file with the same picture serves, no third one is made.
    run = importOfficial({document, QStringLiteral("--replace")}, dir.path());
    QCOMPARE(run.exitCode, 0);
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT GNumber, File FROM Figures"), 2),
             (QList<QStringList>{{"X1A02", "X-1~2.bmp"}}));
    // Still two bitmaps: the earlier X-1~2.bmp is reused and no X-1~3.bmp appears.
    QCOMPARE(QDir(dir.path()).entryList({"*.bmp"}), (QStringList{"X-1.bmp", "X-1~2.bmp"}));
}

void TestImportDocuments::catalogueFiguresKept()
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    {
        // The block closes the store before the tool opens the pool.
        const std::shared_ptr<PoolStore> store = PoolStore::create(db);
        // E6B12 has a diagram in the built-in catalogue; X9Z99 has none.
        store->insert(PoolTable(), {"E6B12", "Which diagram?", "a", "b", "c", "d", "1"});
        store->insert(PoolTable(), {"X9Z99", "No diagram?", "a", "b", "c", "d", "2"});
    }
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    // A document of an unrelated element T, naming no figure.
    QVERIFY(writeFile(document, makeDocx(poolParagraphs({"T1A01"}))));
    const Run run = importOfficial({document}, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    // Importing element T adds E6B12's catalogue figure, E7-1.bmp, to Figures; X9Z99 gets no row.
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT GNumber, File FROM Figures"), 2),
             (QList<QStringList>{{"E6B12", "E7-1.bmp"}}));
}

void TestImportDocuments::figuresFolderFirst()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    QVERIFY(writeFile(document, makeDocx(figurePool(), {square(Qt::black)})));
    // A folder given by --figures, holding a red 50x50 picture under a lower-case name.
    QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("mine")));
    QVERIFY(square(Qt::red, 50).save(dir.filePath(QStringLiteral("mine/x-1.png"))));
    const Run run = importOfficial({document, QStringLiteral("--figures"), QStringLiteral("mine")}, dir.path());
    QCOMPARE(run.exitCode, 0);
    // The folder's x-1.png is taken for figure X-1 instead of the document's black picture, and
    // the report shows the folder file and its size.
    QCOMPARE(run.out.first(), QStringLiteral("figure X-1: x-1.png -> X-1.bmp (50x50)"));
    // Centre of the 50x50 picture.
    QCOMPARE(QImage(dir.filePath(QStringLiteral("X-1.bmp"))).pixel(25, 25), QColor(Qt::red).rgb());
}

void TestImportDocuments::logoBeforeSyllabus()
{
    // The errata and title pages may carry a logo: the figures are the pictures after them.
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    // Errata and syllabus lines come before the pool, with a blue picture then a black one.
    const QStringList text = QStringList{"Errata", "FCC Element 9 Question Pool Syllabus"} + figurePool();
    QVERIFY(writeFile(document, makeDocx(text, {square(Qt::blue), square(Qt::black)}, 1)));
    const Run run = importOfficial({document}, dir.path());
    QCOMPARE(run.err, QStringList());
    QCOMPARE(run.exitCode, 0);
    // The second picture, the black one, becomes X-1; the first is taken as the logo.
    QCOMPARE(run.out.first(), QStringLiteral("figure X-1: word/media/image2.png -> X-1.bmp (120x120)"));
    // Without the syllabus line there are no errata to tell apart: two pictures, one figure.
    QVERIFY(writeFile(document, makeDocx(figurePool(), {square(Qt::blue), square(Qt::black)}, 1)));
    // The same two pictures without those lines are refused with exit 1, even as a dry run.
    QCOMPARE(importOfficial({document, QStringLiteral("--dry-run")}, dir.path()).exitCode, 1);
}

void TestImportDocuments::figuresTableAlways()
{
    // The pool text layout too: the table, empty, says that this pool decides its figures.
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("pool.txt"));
    // The pool text layout, one question naming figure X-1, with no picture and no syllabus.
    QVERIFY(writeFile(text, poolParagraphs({"X1A01"}, QStringLiteral(" in figure X-1")).join(QLatin1Char('\n')).toUtf8()));
    const Run run = importOfficial({text}, dir.path());
    QCOMPARE(run.exitCode, 0);
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    SqliteDb connection(db, SqliteDb::Mode::ReadOnly);
    // The Figures table exists but is empty, and no Syllabus table is made.
    QVERIFY(HasTable(connection, QStringLiteral("Figures")));
    QCOMPARE(ReadFigures(connection).size(), 0);
    QVERIFY(!HasTable(connection, QStringLiteral("Syllabus")));
}

void TestImportDocuments::progressLines()
{
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    QVERIFY(writeFile(document, makeDocx(figurePool(), {square(Qt::black)})));
    const Run run = importOfficial({document, QStringLiteral("--progress")}, dir.path());
    QCOMPARE(run.exitCode, 0);
    int last = -1;
    qsizetype lines = 0;
    for (const QString &line : run.out) {
        if (!line.startsWith(QLatin1String("progress ")))
            continue;
        // indexOf finds a line's first occurrence. Since the values strictly increase, each
        // progress line is unique, and its index equaling the count so far means all progress
        // lines come first.
        QCOMPARE(lines, run.out.indexOf(line)); // before the report
        ++lines;
        const QStringList parts = line.split(QLatin1Char(' '));
        QCOMPARE(parts.size(), 3);
        // Each line reads "progress N 100", with N rising and the last N exactly 100.
        QCOMPARE(parts.at(2), QStringLiteral("100"));
        QVERIFY(parts.at(1).toInt() > last);
        last = parts.at(1).toInt();
    }
    QCOMPARE(last, 100);
    // The sentence for people, then the typed line for the trainer.
    QVERIFY(run.out.at(run.out.size() - 2).startsWith(QLatin1String("imported 3 questions")));
    QVERIFY2(run.out.last().startsWith(QLatin1String("imported element=X questions=3 figures=1 ")),
             qPrintable(run.out.last()));
}

void TestImportDocuments::missingQuestions_data()
{
    // A plain number becomes a full question; "... withdrawn" becomes a withdrawal marker in the
    // document.
    QTest::addColumn<QStringList>("records"); // "T1A01", or "T1A02 withdrawn"
    QTest::addColumn<QString>("refusal");     // empty: imported

    // T1A02 is a hole, and group T1B has no question. Both are named in one refusal that ends with
    // nothing stored.
    QTest::newRow("a group without questions, a hole in another")
        << QStringList{"T1A01", "T1A03"}
        << "group T1B of its syllabus has no question; T1A02 is missing from the numbering and not "
           "marked withdrawn; pages may have lost their text; nothing was stored";
    // A hole at a group's start is reported as the range T1B01-T1B02.
    QTest::newRow("the start of a group lost")
        << QStringList{"T1A01", "T1B03", "T1B04"}
        << "T1B01-T1B02 are missing from the numbering and not marked withdrawn";
    // The withdrawal fills T1A02's place and T1B01 covers T1B, so this row imports.
    QTest::newRow("the hole is a withdrawn question")
        << QStringList{"T1A01", "T1A02 withdrawn", "T1A03", "T1B01"} << "";
}

// A release document names its groups in the syllabus and marks what it withdraws: questions
// missing besides those mean lost pages, and nothing is stored.
void TestImportDocuments::missingQuestions()
{
    QFETCH(QStringList, records);
    QFETCH(QString, refusal);
    // The syllabus declares subelement T1 with two groups, T1A and T1B, which the numbering is
    // checked against.
    QStringList text = {"Errata: none", "FCC Element 2 Question Pool Syllabus",
                        "SUBELEMENT T1 - RULES [2 Exam Questions - 2 Groups]", "T1A - Licences",
                        "T1B - Stations"};
    for (const QString &record : records) {
        // The first five characters are the number, e.g. "T1A02 withdrawn" becomes "T1A02 (A)
        // Question withdrawn" followed by "~~".
        if (record.endsWith(QLatin1String(" withdrawn")))
            text << record.left(5) + QStringLiteral(" (A) Question withdrawn") << QStringLiteral("~~");
        else
            text << poolParagraphs({record});
    }
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    QVERIFY(writeFile(document, makeDocx(text)));
    // The dry run writes nothing, so in the accepted row the --progress run is the first real
    // import and needs no --replace. A refused row must fail both runs alike.
    for (const QString &option : {QStringLiteral("--dry-run"), QStringLiteral("--progress")}) {
        const Run run = importOfficial({document, option}, dir.path());
        if (!refusal.isEmpty()) {
            QCOMPARE(run.exitCode, 1);
            QCOMPARE(run.err.size(), 1);
            QVERIFY2(run.err.first().contains(refusal), qPrintable(run.err.first()));
            // A refusal leaves only the document: no pool, no partial file.
            QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"pool.docx"});
        } else {
            QCOMPARE(run.err, QStringList());
            QCOMPARE(run.exitCode, 0);
        }
    }
    if (!refusal.isEmpty())
        return;
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    // The withdrawn number is recorded in the Withdrawn table.
    QCOMPARE(rowsOf(db, QStringLiteral("SELECT GNumber FROM Withdrawn"), 1), QList<QStringList>{{"T1A02"}});
    // The pool passes the check; without its last group, it does not.
    const Run clean = runTool({QStringLiteral("check")}, dir.path());
    QVERIFY2(clean.exitCode == 0, qPrintable(joined(clean.out)));
    {
        SqliteDb connection(db, SqliteDb::Mode::ReadWrite);
        // Deleting T1B01 leaves group T1B empty, which check then reports with exit 1.
        connection.exec("DELETE FROM pool WHERE GNumber = 'T1B01'");
    }
    const Run check = runTool({QStringLiteral("check")}, dir.path());
    QCOMPARE(check.exitCode, 1);
    QCOMPARE(check.out.first(), QStringLiteral("Syllabus group T1B: no question of the pool is in it"));
}

// The Technician PDF with a few pages' text gone, as a damaged download has it: refused, also
// over the whole pool with --replace, which stays as it was.
void TestImportDocuments::lostPagesRefused()
{
    const QString original = poolsDir() + QStringLiteral("originals/technician-2026-2030-errata-2026-02-19.pdf");
    if (!QFile::exists(original))
        QSKIP("the release documents are absent (" CORVANE_SHARED_DATA "/pools/originals)");
    QTemporaryDir dir;
    const QString damaged = dir.filePath(QStringLiteral("damaged.pdf"));
    {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(original).constData());
        std::vector<QPDFObjectHandle> pages = pdf.getAllPages();
        // Starts 60 % of the way in; for a 100-page document that is page 60, so pages 60-62 get
        // empty content.
        const size_t first = pages.size() * 60 / 100;
        for (size_t page = first; page < first + 3; ++page)
            pages.at(page).replaceKey("/Contents", QPDFObjectHandle::newStream(&pdf, std::string()));
        // QPDFWriter keeps the name's pointer until write(): the bytes must outlive it.
        const QByteArray damagedName = QFile::encodeName(damaged);
        QPDFWriter writer(pdf, damagedName.constData());
        writer.write();
    }
    // The intact document first, so there is a pool whose bytes both refused runs must leave as
    // they were.
    QCOMPARE(importOfficial({original}, dir.path()).exitCode, 0);
    const QString db = dir.filePath(QString::fromLatin1(kPoolFileName));
    const QByteArray whole = readFile(db);

    // The error list may hold several lines; the last one holds the missing-questions summary and
    // the nothing-stored ending.
    for (const QStringList &args : {QStringList{damaged, "--dry-run"}, QStringList{damaged, "--replace"}}) {
        const Run run = importOfficial(args, dir.path());
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.err.last().contains(QLatin1String("questions are missing: "))
                     && run.err.last().endsWith(QLatin1String("; nothing was stored")),
                 qPrintable(joined(run.err)));
        QCOMPARE(readFile(db), whole);
    }
}

void TestImportDocuments::pictureBeyondPixelLimit_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("said");

    // 9000 x 9000 is 81 million pixels, more than the 40 million the message states.
    QTest::newRow("Word") << makeDocxWithPictures(figurePool(), {pngDeclaring(9000, 9000)})
                          << "refused: the picture word/media/image1.png has 9000 x 9000 pixels, more than "
                             "the 40 million a picture may have";
    // The same figure pool on one PDF page carrying a 9000 x 9000 picture.
    PdfPage page{figurePool(), QByteArray(), 9000, 9000, QByteArray(64, 0)};
    QTest::newRow("PDF") << makePdf({page})
                         << "refused: the picture on page 1 has 9000 x 9000 pixels, more than the 40 "
                            "million a picture may have";
}

// A figure's picture beyond the pixel limit is refused before it takes memory, and the reason
// is said once, in the tool's words: none of Qt's own lines reach the terminal.
void TestImportDocuments::pictureBeyondPixelLimit()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, said);
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("document"));
    QVERIFY(writeFile(document, bytes));
    const Run run = importOfficial({document}, dir.path());
    // Exit 2, with exactly one stderr line: "corvane-pool: cannot read <path>: " followed by the
    // row's reason. No file is left beside the document.
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err, QStringList{QStringLiteral("corvane-pool: cannot read %1: %2").arg(document, said)});
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"document"});
}

// A new pool is written under a temporary name: an import stopped before its commit leaves no
// pool, and no picture, under their names.
void TestImportDocuments::newPoolStoppedWhileWriting()
{
    QTemporaryDir dir;
    QStringList text = figurePool();
    QStringList numbers;
    // X1A04 to X1A99, zero-padded to two digits (4 becomes "04"), giving 99 questions so the store
    // step runs long enough to be caught at progress 90.
    for (int i = 4; i <= 99; ++i)
        numbers << QStringLiteral("X1A%1").arg(i, 2, 10, QLatin1Char('0'));
    text << poolParagraphs(numbers);
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    QVERIFY(writeFile(document, makeDocx(text, {square(Qt::black)})));
    QProcess tool;
    tool.setWorkingDirectory(dir.path());
    tool.start(QStringLiteral(CORVANE_TOOL_BINARY), {QStringLiteral("import-official"), document, QStringLiteral("--progress")});
    QByteArray out;
    // Killed while it stores the questions, in its transaction.
    while (!out.contains("progress 90 100") && tool.waitForReadyRead(30000))
        out += tool.readAllStandardOutput();
    QVERIFY2(out.contains("progress 90 100"), out.constData());
    // Killed at progress 90, while the questions are being stored.
    tool.kill();
    tool.waitForFinished();
    // No pool and no bitmap under their final names.
    QVERIFY(!QFile::exists(dir.filePath(QString::fromLatin1(kPoolFileName))));
    QCOMPARE(QDir(dir.path()).entryList({"*.bmp"}, QDir::Files), QStringList());
    // The next import goes through. What was killed stays under its temporary name, which the
    // trainer clears away when it starts.
    QCOMPARE(importOfficial({document}, dir.path()).exitCode, 0);
    QStringList files = QDir(dir.path()).entryList(QDir::Files);
    // Files left by the killed run start with the pool's name plus ".partial-" and are left out
    // before comparing.
    files.removeIf([](const QString &name) { return name.startsWith(QLatin1String("tolvin2.mdb.partial-")); });
    files.sort();
    QCOMPARE(files, (QStringList{"X-1.bmp", "pool.docx", "tolvin2.mdb"}));
}

void TestImportDocuments::leftoversOfStoppedImport_data()
{
    QTest::addColumn<QString>("leftover"); // what a stopped import left of X-1.bmp
    QTest::addColumn<QStringList>("files"); // the bitmaps after the next import

    // Stopped while it wrote the picture, before its commit: the pool does not list it.
    QTest::newRow("cut short before the commit") << "cut short" << QStringList{"X-1.bmp"};
    // Stopped after its commit, before the rename: the pool lists X-1.bmp, which is missing.
    QTest::newRow("whole, after the commit") << "whole" << QStringList{"X-1.bmp"};
}

// What an import stopped midway left of its pictures is put right by the next: a picture the
// pool lists takes its name, the others are removed; no "X-1~2.bmp" piles up.
void TestImportDocuments::leftoversOfStoppedImport()
{
    QFETCH(QString, leftover);
    QFETCH(QStringList, files);
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    QVERIFY(writeFile(document, makeDocx(figurePool(), {square(Qt::black)})));
    // The first import makes the real X-1.bmp, whose bytes serve both rows.
    QCOMPARE(importOfficial({document}, dir.path()).exitCode, 0);
    const QByteArray picture = readFile(dir.filePath(QStringLiteral("X-1.bmp")));
    QVERIFY(QFile::remove(dir.filePath(QStringLiteral("X-1.bmp"))));
    if (leftover == QLatin1String("cut short")) {
        // The bitmap of the committed import stays; a later one was stopped writing its own.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("X-1.bmp")), picture));
        // Half of the picture under a second name with a partial suffix.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("X-1~2.bmp.partial-0badc0de")), picture.left(picture.size() / 2)));
    } else {
        // The whole picture, but only under its partial name; X-1.bmp itself stays missing.
        QVERIFY(writeFile(dir.filePath(QStringLiteral("X-1.bmp.partial-00c0ffee")), picture));
    }

    // Another element's import, without figures, puts the folder right.
    const QString other = dir.filePath(QStringLiteral("other.docx"));
    QVERIFY(writeFile(other, makeDocx(poolParagraphs({"Y1A01"}))));
    QCOMPARE(importOfficial({other}, dir.path()).exitCode, 0);
    // The "*.bmp*" pattern also catches partial names. Only X-1.bmp remains, holding the first
    // import's bytes.
    QCOMPARE(QDir(dir.path()).entryList({"*.bmp*"}, QDir::Files), files);
    QCOMPARE(readFile(dir.filePath(QStringLiteral("X-1.bmp"))), picture);
    // And the same document again uses the picture that is there.
    QCOMPARE(importOfficial({document, QStringLiteral("--replace")}, dir.path()).exitCode, 0);
    QCOMPARE(QDir(dir.path()).entryList({"*.bmp*"}, QDir::Files), files);
}

void TestImportDocuments::figureOnFullDisk_data()
{
    // Both rows cap writes at 1024 x 1024 = 1,048,576 bytes: one by file size, one by disk size.
    QTest::addColumn<bool>("smallDisk"); // a 1 MB file system; else each file held to 1 MB
    QTest::addColumn<QString>("reason");
    QTest::newRow("files held to 1 MB") << false << "File too large";
    QTest::newRow("a 1 MB disk") << true << "No space left on device";
}

// A bitmap that does not fit: the reason is named (a write cut short gave none), nothing is
// stored, and no file is left.
void TestImportDocuments::figureOnFullDisk()
{
    QFETCH(bool, smallDisk);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString document = dir.filePath(QStringLiteral("pool.docx"));
    // Drawn, so that it packs small in the document; as an 800x600 bitmap it takes 1.4 MB.
    QImage drawing(800, 600, QImage::Format_RGB32);
    drawing.fill(Qt::white);
    QVERIFY(writeFile(document, makeDocx(figurePool(), {drawing})));
    // The pool goes under --db pool.mdb; neither it nor a bitmap may remain afterwards.
    const QStringList args = {QStringLiteral("import-official"), document, QStringLiteral("--db"), QStringLiteral("pool.mdb")};
    Run run;
    QString result = dir.path();
    if (smallDisk) {
        // Returns no value when the small disk cannot be mounted here, and the row is then
        // skipped.
        const std::optional<Run> ran = runToolOnSmallDisk(args, dir.path(), 1024 * 1024);
        if (!ran)
            QSKIP("No mount namespace can be made here (unshare needs privileges or user namespaces), "
                  "so no small disk can be mounted.");
        run = *ran;
        // The small-disk run leaves its files in a "result" folder, which is where leftovers are
        // looked for.
        result = dir.filePath(QStringLiteral("result"));
    } else {
        run = runToolWithFileLimit(args, dir.path(), 1024 * 1024);
    }
    QCOMPARE(run.exitCode, 2);
    QCOMPARE(run.err.size(), 1);
    // The one error names the partial bitmap and ends with the system's reason text.
    QVERIFY2(run.err.first().contains(QLatin1String("X-1.bmp.partial-")) && run.err.first().endsWith(reason),
             qPrintable(run.err.first()));
    QStringList left = QDir(result).entryList(QDir::Files);
    // Beside the document nothing remains: no pool.mdb and no partial bitmap.
    left.removeOne(QStringLiteral("pool.docx"));
    QCOMPARE(left, QStringList());
}

QTEST_MAIN(TestImportDocuments)
#include "tst_importdocuments.moc"
