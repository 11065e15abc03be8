#pragma once

#include "study/progresslog.h"

#include <QString>

#include <optional>
#include <vector>

namespace corvane {

// A text the student wrote that the pool has not taken yet: the hint typed into the trainer's
// hint box (it replaces the text of the question's hint), or a note written in Learn on a
// question without a hint (it becomes its hint).
struct KeptText
{
    enum class Kind { Hint, Note };
    Kind kind = Kind::Note;
    QString number;
    QString text;
};

// What the pool could not take before Corvane had to close (a logout, a signal, the student's No
// at exit): answers in the order given and texts.
struct KeptWork
{
    std::vector<ProgressRow> answers;
    std::vector<KeptText> texts;
    bool empty() const { return answers.empty() && texts.empty(); }
};

// Kept beside the pool, "tolvin2.mdb.unsaved", until the next start takes it in: the program keeps
// nothing anywhere else.
QString KeptFilePath(const QString &poolPath);
// Adds the work to the file, which is written whole under another name and then takes its name, so
// that a kill while it is written leaves the old file or the new one. A RuntimeError when it cannot
// be written.
void SaveKeptWork(const QString &poolPath, const KeptWork &work);
// The work kept beside the pool; nothing when there is none. A RuntimeError when the file cannot be
// read or is not one Corvane wrote.
std::optional<KeptWork> ReadKeptWork(const QString &poolPath);
// Once its work is stored in the pool, or the student gave it up.
void RemoveKeptWork(const QString &poolPath);
// "3 answers and a hint", for the student.
QString KeptWorkCount(const KeptWork &work);

} // namespace corvane
