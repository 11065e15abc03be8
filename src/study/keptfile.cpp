/*
 * Keeps the work the pool could not take in a JSON file beside the pool, holding a format tag, an
 * "answers" array and a "texts" array. SaveKeptWork first reads any file already there and appends
 * the new work after it, then writes the whole document again, so the file only grows until
 * RemoveKeptWork deletes it. ReadKeptWork gives nothing when there is no file, throws a
 * RuntimeError for an unreadable, oversized or foreign one, and quietly drops single entries it
 * cannot parse. KeptWorkCount turns the counts into a phrase for the student.
 */
#include "study/keptfile.h"

#include "core/runtimeerror.h"
#include "core/text.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace corvane {

namespace {

// ReadKeptWork checks this tag before it takes anything, and a file with any other value is
// refused whole.
constexpr const char *kFormat = "corvane-unsaved-1";

QJsonObject answerObject(const ProgressRow &row)
{
    // The time and mode go through LogTimestamp and ModeName so that ReadKeptWork can parse them
    // back with LogSeconds and ModeOf. An entry those cannot parse is skipped when the file is
    // read.
    return {{QStringLiteral("number"), row.number},
            {QStringLiteral("at"), LogTimestamp(row.at)},
            {QStringLiteral("mode"), ModeName(row.mode)},
            {QStringLiteral("correct"), row.correct},
            {QStringLiteral("digest"), row.digest}};
}

QJsonObject textObject(const KeptText &text)
{
    // Only two kinds are written. On reading, any kind other than "hint" becomes a note.
    return {{QStringLiteral("kind"), text.kind == KeptText::Kind::Hint ? QStringLiteral("hint") : QStringLiteral("note")},
            {QStringLiteral("number"), text.number},
            {QStringLiteral("text"), text.text}};
}

RuntimeError fileError(const QString &path, const QString &doing, const QString &reason)
{
    // The file name and its folder are shown apart, the folder in native separators. The path and
    // reason also travel in the error itself.
    return RuntimeError(QStringLiteral("Cannot %1 \"%2\" in %3: %4.")
                            .arg(doing, QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()), reason),
                        path, reason);
}

} // namespace

QString KeptFilePath(const QString &poolPath)
{
    // Absolute, so a relative pool path still names one file: "x.mdb" becomes "<its
    // folder>/x.mdb.unsaved".
    return QFileInfo(poolPath).absoluteFilePath() + QStringLiteral(".unsaved");
}

std::optional<KeptWork> ReadKeptWork(const QString &poolPath)
{
    const QString path = KeptFilePath(poolPath);
    QFile file(path);
    // A missing file means no kept work, not an error.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly))
        throw fileError(path, QStringLiteral("read"), file.errorString());
    // Written by Corvane, yet anyone may have put a file there: a bounded size.
    if (file.size() > 64 * 1024 * 1024)
        throw fileError(path, QStringLiteral("read"), QStringLiteral("it is larger than Corvane ever writes it"));
    QJsonParseError parsed;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parsed);
    const QJsonObject top = document.object();
    // A parse failure or a top value that is not an object yields an empty object, and its missing
    // "format" fails the comparison too.
    if (parsed.error != QJsonParseError::NoError || top.value(QStringLiteral("format")).toString() != QLatin1String(kFormat))
        throw fileError(path, QStringLiteral("read"), QStringLiteral("it is not a file of answers Corvane kept"));
    KeptWork work;
    for (const QJsonValue &value : top.value(QStringLiteral("answers")).toArray()) {
        const QJsonObject answer = value.toObject();
        const std::optional<AnswerMode> mode = ModeOf(answer.value(QStringLiteral("mode")).toString().toUtf8());
        const std::optional<qint64> at = LogSeconds(answer.value(QStringLiteral("at")).toString().toUtf8());
        const QString number = answer.value(QStringLiteral("number")).toString();
        // A missing "correct" reads as false and a missing "digest" as empty; only the mode, time
        // and number are required.
        if (!mode || !at || number.isEmpty())
            continue; // not an answer Corvane wrote
        work.answers.push_back({number, *at, *mode, answer.value(QStringLiteral("correct")).toBool(),
                                answer.value(QStringLiteral("digest")).toString()});
    }
    for (const QJsonValue &value : top.value(QStringLiteral("texts")).toArray()) {
        const QJsonObject text = value.toObject();
        KeptText kept;
        kept.kind = text.value(QStringLiteral("kind")).toString() == QLatin1String("hint") ? KeptText::Kind::Hint
                                                                                           : KeptText::Kind::Note;
        kept.number = text.value(QStringLiteral("number")).toString();
        kept.text = text.value(QStringLiteral("text")).toString();
        // A text without a number is dropped, while an empty text is kept.
        if (!kept.number.isEmpty())
            work.texts.push_back(kept);
    }
    return work;
}

void SaveKeptWork(const QString &poolPath, const KeptWork &work)
{
    // With empty work no file is created or rewritten.
    if (work.empty())
        return;
    const QString path = KeptFilePath(poolPath);
    KeptWork all;
    // Work an earlier end left and no start took in yet comes first; a file that cannot be read
    // is not overwritten.
    if (std::optional<KeptWork> earlier = ReadKeptWork(poolPath))
        all = std::move(*earlier);
    // Earlier entries stay first and new ones follow in their own order, keeping all answers in
    // the order they were given.
    all.answers.insert(all.answers.end(), work.answers.begin(), work.answers.end());
    all.texts.insert(all.texts.end(), work.texts.begin(), work.texts.end());
    QJsonArray answers, texts;
    for (const ProgressRow &row : all.answers)
        answers.append(answerObject(row));
    for (const KeptText &text : all.texts)
        texts.append(textObject(text));
    const QJsonObject top{{QStringLiteral("format"), QLatin1String(kFormat)},
                          {QStringLiteral("answers"), answers},
                          {QStringLiteral("texts"), texts}};
    // QSaveFile writes to a temporary file and only replaces the old one on commit. A failed
    // commit throws and leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw fileError(path, QStringLiteral("write"), file.errorString());
    file.write(QJsonDocument(top).toJson(QJsonDocument::Indented));
    if (!file.commit())
        throw fileError(path, QStringLiteral("write"), file.errorString());
}

void RemoveKeptWork(const QString &poolPath)
{
    // The result is ignored, since a file that is already gone needs no removal.
    QFile::remove(KeptFilePath(poolPath));
}

QString KeptWorkCount(const KeptWork &work)
{
    int hints = 0, notes = 0;
    for (const KeptText &text : work.texts)
        ++(text.kind == KeptText::Kind::Hint ? hints : notes);
    QStringList parts;
    if (!work.answers.empty())
        parts << (work.answers.size() == 1 ? QStringLiteral("an answer") : Plural(qint64(work.answers.size()), "answer"));
    if (hints)
        parts << (hints == 1 ? QStringLiteral("a hint") : Plural(hints, "hint"));
    if (notes)
        parts << (notes == 1 ? QStringLiteral("a note") : Plural(notes, "note"));
    // No parts gives an empty string, and a single part is returned as it is.
    if (parts.size() <= 1)
        return parts.join(QString());
    // With three parts, the first two are joined by a comma and the last by "and": "A, B and C".
    const QString last = parts.takeLast();
    return parts.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

} // namespace corvane
