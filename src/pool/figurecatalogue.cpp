/*
 * Decides which bitmap, if any, a question number shows, from one of two places: a built-in
 * catalogue of number lists with their bitmaps and window placements, or a pool's own table
 * Figures. FigureFor trims the number and asks a FigureSource whether the pool has that table;
 * when it does, only the table's answer counts and it carries no placement, otherwise FigureOf
 * scans the catalogue. FiguresTableSource prepares its lookup once, in its constructor, and reuses
 * it for every number, while the PoolStore overload wraps the store's own lookup in a local
 * adapter.
 */
#include "pool/figurecatalogue.h"

#include "core/text.h"
#include "pool/optionaltables.h"
#include "pool/poolschema.h"
#include "pool/poolstore.h"
#include "pool/sqlite.h"

namespace corvane {

namespace {

// Builds one catalogue row from Latin-1 literals; a row given no numbers could never be matched by
// FigureOf.
FigureRow row(std::initializer_list<const char *> numbers, const char *bitmap, Placement placement)
{
    FigureRow figure;
    for (const char *number : numbers)
        figure.numbers << QString::fromLatin1(number);
    figure.bitmap = QString::fromLatin1(bitmap);
    figure.placement = placement;
    return figure;
}

} // namespace

const std::vector<FigureRow> &FigureCatalogue()
{
    using enum Placement;
    // A function-local static, built on the first call and kept for the program's life, so the
    // pointers FigureOf returns into it stay valid.
    static const std::vector<FigureRow> catalogue = {
        row({"E5H01", "E5H02", "E5H03", "E5H04", "E5H05", "E5H06", "E5H07", "E5H08", "E5H09", "E5H10"},
            "A5-1.bmp", SizeToImage),
        row({"E6B05", "E6B10"}, "A6-1.bmp", SizeToImage),
        row({"E6A07", "E6A09"}, "A6-2.bmp", PlaceInCorner),
        row({"E7B09", "E7B10", "E7B11"}, "A7-1.bmp", PlaceInCorner),
        row({"E7B12", "E7B13"}, "A7-2.bmp", PlaceInCorner),
        row({"E7B14", "E7B15", "E7B16"}, "A7-3.bmp", PlaceInCorner),
        row({"E9B02", "E9B03", "E9B04", "E9B11"}, "A9-1.bmp", PlaceInCorner),
        row({"E9C11", "E9C14", "E9C15"}, "A9-2.bmp", PlaceInCorner),
        row({"E5C05", "E5C06", "E5C07"}, "E5-1.bmp", PlaceInCorner),
        row({"E5C12"}, "E5-2.bmp", PlaceInCorner),
        row({"E6A13", "E6A14"}, "E6-1.bmp", PlaceInCorner),
        row({"E6C07", "E6C08", "E6C09", "E6C10", "E6C11"}, "E6-2.bmp", PlaceInCorner),
        row({"E6B12", "E6B15"}, "E7-1.bmp", PlaceInCorner),
        row({"T6A06", "T6A08", "T6B04"}, "N6-1.bmp", PlaceInCorner),
        row({"T6A04"}, "N6-2.bmp", PlaceInCorner),
        row({"T6B05"}, "N6-3.bmp", PlaceInCorner),
        row({"T7A05", "T7A06"}, "N7-1.bmp", PlaceInCorner),
        row({"T7A07"}, "N7-2.bmp", PlaceInCorner),
        row({"T7A08"}, "N7-3.bmp", PlaceInCorner),
        row({"T6A02"}, "T6-1.bmp", PlaceInCorner),
        row({"T6B06", "T6B07"}, "T6-2.bmp", PlaceInCorner),
        row({"T7B02", "T7B03"}, "T7-1.bmp", PlaceInCorner),
        row({"T7B04", "T7B05"}, "T7-2.bmp", PlaceInCorner),
        row({"T7B06"}, "T7-3.bmp", PlaceInCorner),
    };
    return catalogue;
}

const FigureRow *FigureOf(const QString &number)
{
    // A linear scan in catalogue order, so were a number listed in two rows the earlier row would
    // win; "E6B05", for example, stops at the second row.
    for (const FigureRow &figure : FigureCatalogue()) {
        if (figure.numbers.contains(number, Qt::CaseSensitive))
            return &figure;
    }
    return nullptr;
}

FiguresTableSource::FiguresTableSource(SqliteDb &db)
{
    // This is the TableSpec overload of HasTable, so a Figures table lacking GNumber or File
    // counts as missing; m_query then stays null, hasFiguresTable reports false and figureFile
    // gives nothing.
    if (HasTable(db, FiguresTable()))
        m_query = std::make_unique<Statement>(db, FigureFileQuery());
}

FiguresTableSource::~FiguresTableSource() = default;

std::optional<QString> FiguresTableSource::figureFile(const QString &number)
{
    if (!m_query)
        return std::nullopt;
    // Resetting before the bind clears whatever a previous lookup left; the reset after the read
    // ends the statement's read, so nothing stays open between lookups.
    m_query->reset();
    m_query->bind(1, number);
    std::optional<QString> file;
    // At most one row comes back, since FigureFileQuery orders by rowid and limits to one.
    if (m_query->step())
        file = m_query->text(0);
    m_query->reset();
    return file;
}

std::optional<QuestionFigure> FigureFor(FigureSource &source, const QString &number)
{
    // Trimming comes before either lookup, so " T6A04 " finds the catalogue row of "T6A04"; a
    // blank number gives nothing without touching the pool.
    const QString key = Trim(number);
    if (key.isEmpty())
        return std::nullopt;
    if (source.hasFiguresTable()) {
        if (std::optional<QString> file = source.figureFile(key))
            return QuestionFigure{*file, std::nullopt};
        // No fallback to the catalogue: a pool with its own table and no row for the number has no
        // figure.
        return std::nullopt;
    }
    if (const FigureRow *row = FigureOf(key))
        return QuestionFigure{row->bitmap, row->placement};
    return std::nullopt;
}

namespace {

// The store's own connection, whose figure files are those the windows can load.
class StoreFigures final : public FigureSource
{
public:
    // Holds only a reference, so the store must outlive the adapter; FigureFor(PoolStore&) keeps
    // it on its own stack for one call.
    explicit StoreFigures(PoolStore &store)
        : m_store(store)
    {
    }
    bool hasFiguresTable() override { return m_store.hasFiguresTable(); }
    std::optional<QString> figureFile(const QString &number) override
    {
        return m_store.figureFile(number);
    }

private:
    PoolStore &m_store;
};

} // namespace

// Trimming and the choice between table and catalogue stay in the FigureSource overload; only
// where the table's answer comes from changes.
std::optional<QuestionFigure> FigureFor(PoolStore &store, const QString &number)
{
    StoreFigures source(store);
    return FigureFor(source, number);
}

} // namespace corvane
