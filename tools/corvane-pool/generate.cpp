/*
 * Writes a made-up question pool of N questions, either into a new database through PoolStore
 * appenders or as a pool text in the layout import-text reads. Each record comes from makeRecord,
 * which draws words from a fixed list with a small generator seeded only by the record's index, so
 * record i is the same whatever N is. RunGenerate parses N and picks the output by --text. Both
 * writers refuse a file that already exists and remove the file they started when writing fails.
 * GenerateCommand ties RunGenerate to the command's name, options and help.
 */
#include "commands.h"

#include "cli.h"
#include "command.h"

#include "pool/poolstore.h"
#include "pool/questionnumber.h"
#include "core/runtimeerror.h"

#include <QFile>
#include <QFileInfo>

#include <array>
#include <cstdint>

namespace corvane::tool {

namespace {

const QString kCommand = QStringLiteral("generate");

// Every prefix the trainer knows: G0-G9, A1-A9, E1-E9, N1-N9, T0-T9.
QStringList allPrefixes()
{
    QStringList prefixes;
    // Only the prefixes TopicOfPrefix accepts are kept, in pool-letter then digit order; writePool
    // spreads questions in this order, and RunGenerate's upper bound for N is this list's length
    // times kNumbersPerPrefix.
    for (const char pool : {'G', 'A', 'E', 'N', 'T'}) {
        for (int digit = 0; digit <= 9; ++digit) {
            const QString prefix = QLatin1Char(pool) + QString::number(digit);
            if (TopicOfPrefix(prefix))
                prefixes << prefix;
        }
    }
    return prefixes;
}

// Group letters A-Z times numbers 01-99 under one prefix.
constexpr int kNumbersPerPrefix = 26 * 99;

// Serial 0 gives prefix + "A01", 98 gives "A99", 99 gives "B01" and 2573 gives "Z99"; a serial of
// kNumbersPerPrefix or more would run past Z, so callers keep below it.
QString numberUnder(const QString &prefix, int serial)
{
    const QChar group(static_cast<char16_t>(u'A' + serial / 99));
    const int within = serial % 99 + 1;
    return prefix + group + QLatin1Char(static_cast<char>('0' + within / 10))
           + QLatin1Char(static_cast<char>('0' + within % 10));
}

// No word holds a digit, a full stop or a question mark, so a pool text made of them never
// holds a record or choice marker by accident.
const std::array<const char *, 64> kWords = {
    "antenna",   "feed",      "line",       "coaxial",  "impedance", "frequency", "station",
    "operator",  "signal",    "amplifier",  "filter",   "resonant",  "circuit",   "voltage",
    "current",   "power",     "transmitter", "receiver", "band",     "licence",   "control",
    "propagation", "ionosphere", "layer",   "reflector", "director", "element",   "dipole",
    "vertical",  "ground",    "radial",     "ohms",     "watts",     "meter",     "wavelength",
    "modulation", "sideband", "carrier",    "oscillator", "mixer",   "detector",  "capacitor",
    "inductor",  "resistor",  "transformer", "battery", "supply",    "safety",    "exposure",
    "distance",  "interference", "harmonic", "spurious", "emission", "digital",   "mode",
    "packet",    "repeater",  "offset",     "tone",     "squelch",   "noise",     "gain",
    "loss",
};

// A small deterministic generator: record i reads the same whatever N is.
class Words
{
public:
    // The seed is mixed first, so that neighbouring records do not share a shifted stream.
    explicit Words(std::uint64_t seed) : m_state(seed) { m_state = next(); }

    // Each call adds a fixed constant to the state and scrambles the sum with shifts and
    // multiplications, so the output depends only on the seed and on how many calls came before.
    std::uint64_t next()
    {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // n must be positive; the remainder of the 64-bit value gives 0 to n-1, so below(4) yields 0,
    // 1, 2 or 3.
    int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

    QString phrase(int minWords, int maxWords)
    {
        // The range is inclusive: phrase(4, 12) draws below(9), 0 to 8, so the phrase has 4 to 12
        // words.
        const int count = minWords + below(maxWords - minWords + 1);
        QString text;
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += QLatin1Char(' ');
            text += QLatin1String(kWords[static_cast<size_t>(below(static_cast<int>(kWords.size())))]);
        }
        // The check guards text[0] for a phrase of no words, which only a minWords of 0 allows.
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }

private:
    std::uint64_t m_state;
};

struct Record
{
    QString question; // ends with "?"
    std::array<QString, 4> choices;
    // The right choice as 1 to 4, counted into choices from 1.
    int answer = 1;
    QString hint;
};

// About 500 characters of pool text per record, as a real pool has.
Record makeRecord(qsizetype index)
{
    // The draws come in a fixed order (question, four choices, answer, hint); reordering them
    // changes every generated record for a given index.
    Words words(static_cast<std::uint64_t>(index));
    Record record;
    record.question = words.phrase(16, 34) + QLatin1Char('?');
    for (QString &choice : record.choices)
        choice = words.phrase(4, 12);
    record.answer = 1 + words.below(4);
    record.hint = words.phrase(6, 16);
    return record;
}

// Text that is no whole number ("abc", "1.5"), zero and negatives fail the first check; with most
// 100, "101" fails the second.
qsizetype parseCount(const QString &text, qsizetype most)
{
    bool ok = false;
    const qlonglong count = text.toLongLong(&ok);
    if (!ok || count < 1)
        throw UsageError{kCommand, QStringLiteral("N must be a positive whole number, not \"%1\"").arg(text)};
    if (count > most)
        throw UsageError{kCommand, QStringLiteral("N must be at most %1").arg(most)};
    return static_cast<qsizetype>(count);
}

void refuseExisting(const QString &path)
{
    if (QFileInfo::exists(path))
        throw FileError{QStringLiteral("cannot write %1: the file already exists").arg(path)};
}

void writePool(qsizetype count, const QString &path)
{
    const QStringList prefixes = allPrefixes();
    // The check runs before the try, so a file that already exists is refused without the catch
    // below removing it.
    refuseExisting(path);
    try {
        const std::shared_ptr<PoolStore> store = PoolStore::create(path);
        // One transaction for the whole pool: thousands of commits would take minutes.
        Transaction transaction(store->db());
        PoolStore::Appender questions(*store, PoolTable());
        PoolStore::Appender hints(*store, HintsTable());
        // Spread as evenly as the count allows, prefix after prefix in the order above.
        const qsizetype share = count / prefixes.size();
        const qsizetype extra = count % prefixes.size();
        qsizetype index = 0;
        for (qsizetype p = 0; p < prefixes.size(); ++p) {
            const qsizetype here = share + (p < extra ? 1 : 0);
            // Serial restarts under each prefix, so numbering starts at A01 there, while index
            // runs on across prefixes so every record keeps its own seed. The cap on N keeps here
            // at most kNumbersPerPrefix.
            for (qsizetype serial = 0; serial < here; ++serial, ++index) {
                const QString number = numberUnder(prefixes.at(p), static_cast<int>(serial));
                const Record record = makeRecord(index);
                questions.append({number, record.question, record.choices[0], record.choices[1],
                                  record.choices[2], record.choices[3],
                                  QString::number(record.answer)});
                // Hints go to indices 0, 3, 6, ...; for count 10 that is 0, 3, 6 and 9, the 4 that
                // RunGenerate reports as (10 + 2) / 3.
                if (index % 3 == 0)
                    hints.append({number, record.hint});
            }
        }
        transaction.commit();
    } catch (const RuntimeError &error) {
        // Any RuntimeError from creating, appending or committing removes the half-written file
        // before it leaves as a FileError.
        QFile::remove(path);
        throw FileError{error.message()};
    }
}

void writeText(qsizetype count, const QString &path)
{
    refuseExisting(path);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        throw FileError{QStringLiteral("cannot write %1: %2").arg(path, file.errorString())};
    // The whole text is built in memory and written in one call below.
    QString text = QStringLiteral("Corvane generated pool text: %1 records\n\n").arg(count);
    const QString prefix = QStringLiteral("G9");
    for (qsizetype i = 0; i < count; ++i) {
        // Each record becomes a line such as "G9A01: <question>? 3", then four lines "A. " to "D.
        // " with the choices; the trailing number is the right choice.
        const Record record = makeRecord(i);
        // A pool text's records all start with G9, so past G9Z99 the numbers come round again.
        text += numberUnder(prefix, static_cast<int>(i % kNumbersPerPrefix)) + QStringLiteral(": ")
                + record.question + QLatin1Char(' ') + QString::number(record.answer)
                + QLatin1Char('\n');
        const char letters[] = {'A', 'B', 'C', 'D'};
        for (int c = 0; c < 4; ++c)
            text += QLatin1Char(letters[c]) + QStringLiteral(". ") + record.choices[static_cast<size_t>(c)]
                    + QLatin1Char('\n');
    }
    const QByteArray bytes = text.toUtf8();
    // A short write or a failed flush closes and removes the file, so no partial pool text stays;
    // the reason is read before close.
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        const QString reason = file.errorString();
        file.close();
        QFile::remove(path);
        throw FileError{QStringLiteral("cannot write %1: %2").arg(path, reason)};
    }
}

} // namespace


int RunGenerate(const CommandLine &line)
{
    const bool textGiven = line.has(QStringLiteral("--text"));
    const QString textPath = line.value(QStringLiteral("--text"));
    // The two outputs exclude each other: --text writes a text file, otherwise the --db pool is
    // written.
    if (textGiven && line.has(QStringLiteral("--db")))
        throw UsageError{kCommand, QStringLiteral("--db and --text cannot be given together")};

    if (textGiven) {
        // A text file has no per-prefix limit because its numbers wrap, so only this fixed cap
        // applies.
        const qsizetype count = parseCount(line.arguments.at(0), 10'000'000);
        writeText(count, textPath);
        Print(stdout, QStringLiteral("wrote a pool text of %1 records to %2").arg(count).arg(textPath));
        return 0;
    }
    // This cap keeps every serial within A01 to Z99 under each prefix.
    const qsizetype count = parseCount(line.arguments.at(0), allPrefixes().size() * kNumbersPerPrefix);
    const QString dbPath = line.database();
    writePool(count, dbPath);
    Print(stdout, QStringLiteral("wrote %1 questions and %2 hints to %3")
                      .arg(count)
                      .arg((count + 2) / 3)
                      .arg(dbPath));
    return 0;
}

// Fills the command-table entry for generate; its run function is RunGenerate.
Command GenerateCommand()
{
    Command command;
    command.name = kCommand;
    command.arguments = {QStringLiteral("N")};
    command.options = {DatabaseOption(QStringLiteral("the pool to write; it must not exist yet")),
                       Option{QStringLiteral("--text"), QStringLiteral("FILE"), QStringLiteral("the pool text to write; it must not exist yet")}};
    command.summary = QStringLiteral("write a made-up pool of N questions");
    command.description = QString::fromUtf8(R"(Writes a made-up question pool of N questions into the new file FILE (default:
tolvin2.mdb in the working directory), for trying the trainer and the tool on
large pools. The questions are spread evenly over all 47 topics, G0-G9, A1-A9,
E1-E9, N1-N9 and T0-T9, numbered from A01 under each (at most 2,574 each, so N
is at most 120,978); every third question has a hint. The pool is written in
one transaction.

With --text FILE, writes instead a pool text of N records in the layout that
import-text reads (about 500 characters a record). Its numbers all start with
G9, as import-text requires, and repeat after G9Z99.)");
    command.exitStatus = QString::fromUtf8(R"(Exit status: 0 written; 2 a usage error or a file that cannot be written.)");
    command.run = RunGenerate;
    return command;
}

} // namespace corvane::tool
