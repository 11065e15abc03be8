/*
 * Reads and replaces one element's questions in a pool database. QuestionsOfElement selects the
 * element's rows, keyed by the upper-case number. ReplaceElement runs inside the caller's
 * transaction. It deletes the element's rows from the pool and from its side tables, then appends
 * the new content. The first time, it also creates Figures, seeded from the built-in catalogue.
 */
#include "pool/elementimport.h"

#include "pool/figurecatalogue.h"
#include "pool/poolschema.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"
#include "pool/tablereader.h"

namespace corvane {

QHash<QString, QStringList> QuestionsOfElement(SqliteDb &db, QChar element)
{
    QHash<QString, QStringList> stored;
    Statement query(db, QStringLiteral("SELECT GNumber, Question, A, B, C, D, answer FROM pool WHERE ")
                            + ElementCondition(QStringLiteral("GNumber")));
    // ElementCondition's parameter 1 takes the element, in upper case.
    query.bind(1, QString(element.toUpper()));
    while (query.step()) {
        QStringList texts;
        for (int i = 1; i <= 6; ++i)
            texts << query.text(i);
        // Columns 1 to 6 hold the texts. Numbers that differ only in case share a key, so the
        // later row replaces the earlier one.
        stored.insert(query.text(0).toUpper(), texts);
    }
    return stored;
}

void ReplaceElement(PoolStore &store, const ElementContent &content,
                    const std::function<void(qsizetype stored)> &progress)
{
    SqliteDb &db = store.db();
    const QChar element = content.element.toUpper();
    // This runs before the delete, so the catalogue lookup also covers the element's old
    // questions. DeleteFiguresOfElement then drops their listings again.
    if (!HasTable(db, FiguresTable().name)) {
        // From now on the table decides the pool's figures: the questions already there keep the
        // pictures the built-in catalogue gave them.
        CreateFiguresTable(db);
        QList<FigureListing> inherited;
        ForEachRecord(db, PoolTable(), [&](std::int64_t, const QStringList &fields) {
            const QString &number = fields.at(FieldIndex(PoolField::GNumber));
            if (const FigureRow *row = FigureOf(number))
                inherited << FigureListing{number, row->bitmap};
        });
        AppendFigures(db, inherited);
    }
    Statement remove(db, QStringLiteral("DELETE FROM pool WHERE ")
                         + ElementCondition(QStringLiteral("GNumber")));
    remove.bind(1, QString(element));
    remove.step();
    // Each side table loses only this element's rows; those of other elements stay.
    DeleteFiguresOfElement(db, element);
    DeleteSyllabusOfElement(db, element);
    DeleteWithdrawnOfElement(db, element);
    DeleteQuestionTextsOfElement(db, element);

    PoolStore::Appender appender(store, PoolTable());
    for (qsizetype i = 0; i < content.questions.size(); ++i) {
        appender.append(content.questions.at(i));
        if (progress)
            progress(i + 1);
    }
    // Without a syllabus, the element keeps no Syllabus or Withdrawn rows, since its old ones were
    // deleted above.
    if (!content.syllabus.isEmpty()) {
        CreateSyllabusTable(db);
        AppendSyllabus(db, content.syllabus);
        // With the syllabus, so that check can tell a withdrawn number from a lost one.
        CreateWithdrawnTable(db);
        AppendWithdrawn(db, content.withdrawn);
    }
    AppendFigures(db, content.figures);
    if (!content.texts.isEmpty())
        AppendQuestionTexts(db, content.texts);
    // Empty rules leave the pool's existing exam rules untouched.
    if (!content.rules.isEmpty())
        WriteExamRules(db, content.rules);
    // The Sources row is written last, once the content is in.
    SetSource(db, content.source);
}

} // namespace corvane
