/*
 * Recognises the bundled sample questions in a pool and removes them. BundledSample parses the
 * embedded tab-separated tables once, in file-name order. SampleElements counts an element as
 * sample when Sources records it with kind Sample. An element with no recorded source counts when
 * its questions match the sample exactly. RemoveSampleElements deletes an element's questions,
 * figures, syllabus and source, but only those hints whose number and text both equal a sample
 * hint.
 */
#include "pool/samplepool.h"

#include "core/runtimeerror.h"
#include "pool/elementsources.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/sqlite.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace corvane {

namespace {

QChar elementOf(const QString &number)
{
    // An empty number gives a null QChar, which equals no element letter.
    return number.isEmpty() ? QChar() : number.at(0).toUpper();
}

// The sample's question fields (Question, A, B, C, D, answer) by number.
QHash<QString, QStringList> sampleQuestionsOf(QChar element)
{
    QHash<QString, QStringList> questions;
    for (const QStringList &row : BundledSample().questions) {
        // row.mid(1) keeps Question through answer in the order holdsExactlyTheSample reads them.
        if (elementOf(row.at(0)) == element)
            questions.insert(row.at(0), row.mid(1));
    }
    return questions;
}

// A hint as the sample wrote it: its number (in upper case) and text.
QString hintKey(const QString &number, const QString &text)
{
    // The number is upper-cased, so "g1a01" matches "G1A01"; the text must match exactly.
    // Character 0x1f separates the two parts, so "A"+"BC" and "AB"+"C" give different keys when
    // neither part contains it.
    return number.toUpper() + QChar(0x1f) + text;
}

const QSet<QString> &sampleHints()
{
    // Built on first use and kept for the rest of the run.
    static const QSet<QString> hints = [] {
        QSet<QString> keys;
        for (const QStringList &row : BundledSample().hints)
            keys.insert(hintKey(row.at(0), row.at(1)));
        return keys;
    }();
    return hints;
}

QList<QChar> elementsInPool(SqliteDb &db)
{
    QList<QChar> elements;
    Statement query(db, QStringLiteral("SELECT DISTINCT %1 FROM pool")
                            .arg(ElementOfField(QStringLiteral("GNumber"))));
    // Empty letters are skipped; the sort gives a stable order to the caller.
    while (query.step()) {
        const QString letter = query.text(0);
        if (!letter.isEmpty())
            elements << letter.at(0);
    }
    std::sort(elements.begin(), elements.end());
    return elements;
}

qsizetype questionCount(SqliteDb &db, QChar element)
{
    Statement count(db, QStringLiteral("SELECT count(*) FROM pool WHERE ")
                        + ElementCondition(QStringLiteral("GNumber")));
    count.bind(1, QString(element));
    count.step();
    // The count is read from the single result row after its one step.
    return static_cast<qsizetype>(count.integer(0));
}

bool holdsExactlyTheSample(SqliteDb &db, QChar element)
{
    QHash<QString, QStringList> expected = sampleQuestionsOf(element);
    // The count first: a real pool of the same letter is told apart without reading its texts.
    if (expected.isEmpty() || questionCount(db, element) != expected.size())
        return false;
    Statement query(db, QStringLiteral("SELECT GNumber, Question, A, B, C, D, answer FROM pool WHERE ")
                            + ElementCondition(QStringLiteral("GNumber")));
    query.bind(1, QString(element));
    while (query.step()) {
        QStringList fields;
        for (int i = 1; i <= 6; ++i)
            fields << query.text(i);
        // Each matched question is taken out, so a number that comes twice fails.
        const auto it = expected.constFind(query.text(0));
        if (it == expected.constEnd() || *it != fields)
            return false;
        expected.erase(it);
    }
    // For example, if the sample has three G questions and the pool three G rows with one answer
    // changed, the loop returns false before this point.
    return expected.isEmpty();
}

// Removes the hints of an element's numbers whose text is the sample's; returns how many.
qsizetype removeSampleHints(SqliteDb &db, QChar element)
{
    QList<std::int64_t> rowids;
    {
        Statement query(db, QStringLiteral("SELECT rowid, GN, hints FROM Hints WHERE ")
                                + ElementCondition(QStringLiteral("GN")));
        query.bind(1, QString(element));
        while (query.step()) {
            if (sampleHints().contains(hintKey(query.text(1), query.text(2))))
                rowids << query.integer(0);
        }
    }
    Statement remove(db, QStringLiteral("DELETE FROM Hints WHERE rowid = ?1"));
    for (std::int64_t rowid : rowids) {
        remove.bind(1, rowid);
        remove.step();
        // Reset after each step so the next rowid can be bound.
        remove.reset();
    }
    return rowids.size();
}

} // namespace

// Skips the header, strips a trailing carriage return, skips blank lines and splits each line on
// tabs. A two-character "\n" in a field becomes a newline. The count check reports the 1-based
// file line, so the third line (i = 2) is reported as ":3:".
QList<QStringList> ReadSampleTable(const SampleTableFile &file, int columns)
{
    QList<QStringList> rows;
    const QStringList lines = QString::fromUtf8(file.text).split(QLatin1Char('\n'));
    // The first line is the header.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        QString text = lines.at(i);
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (text.trimmed().isEmpty())
            continue;
        QStringList fields = text.split(QLatin1Char('\t'));
        if (fields.size() != columns)
            throw RuntimeError::reasonOnly(QStringLiteral("%1:%2: %3 fields, expected %4")
                                               .arg(file.name)
                                               .arg(i + 1)
                                               .arg(fields.size())
                                               .arg(columns));
        for (QString &field : fields)
            field.replace(QStringLiteral("\\n"), QStringLiteral("\n"));
        rows << fields;
    }
    return rows;
}

const SampleRecords &BundledSample()
{
    static const SampleRecords sample = [] {
        SampleRecords records;
        QList<SampleTableFile> files = SampleTableFiles();
        // Sorting by name makes the row order independent of the order in which SampleTableFiles
        // lists the files.
        std::sort(files.begin(), files.end(),
                  [](const SampleTableFile &a, const SampleTableFile &b) { return a.name < b.name; });
        for (const SampleTableFile &file : files) {
            if (file.name.startsWith(QLatin1String("questions-")))
                records.questions << ReadSampleTable(file, 7);
            else if (file.name.startsWith(QLatin1String("hints-")))
                records.hints << ReadSampleTable(file, 2);
        }
        return records;
    }();
    return sample;
}

QList<QChar> SampleElements(SqliteDb &db)
{
    QHash<QChar, SourceKind> recorded;
    for (const ElementSource &source : ReadSources(db))
        recorded.insert(source.element, source.kind);
    QList<QChar> elements;
    for (QChar element : elementsInPool(db)) {
        const auto it = recorded.constFind(element);
        // A recorded source decides on its own, so an element recorded with another kind is never
        // taken as sample, even when its questions are identical. Only elements with no recorded
        // source are compared field by field.
        if (it != recorded.constEnd() ? *it == SourceKind::Sample : holdsExactlyTheSample(db, element))
            elements << element;
    }
    return elements;
}

SampleRemoval RemoveSampleElements(SqliteDb &db, const QList<QChar> &elements, QChar imported)
{
    SampleRemoval removal;
    for (QChar given : elements) {
        // Upper-cased to match the letters stored in the pool.
        const QChar element = given.toUpper();
        removal.hints += removeSampleHints(db, element);
        // Counted before the delete, so this is the number of questions removed.
        removal.questions += questionCount(db, element);
        Statement remove(db, QStringLiteral("DELETE FROM pool WHERE ")
                             + ElementCondition(QStringLiteral("GNumber")));
        remove.bind(1, QString(element));
        remove.step();
        DeleteFiguresOfElement(db, element);
        DeleteSyllabusOfElement(db, element);
        DeleteSource(db, element);
        removal.elements << element;
    }
    // An imported element that was not removed above loses only its sample hints; its questions
    // stay.
    if (!imported.isNull() && !removal.elements.contains(imported.toUpper()))
        removal.hints += removeSampleHints(db, imported.toUpper());
    return removal;
}

} // namespace corvane
