#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace corvane {

// How the picture window is placed for a figure.
enum class Placement {
    SizeToImage,   // window size = image area size + 200 twips each way; not moved
    PlaceInCorner, // bottom-right corner 250 twips in from the screen's; size kept
};

struct FigureRow
{
    QStringList numbers;
    QString bitmap;
    Placement placement;
};

// The built-in catalogue of questions that refer to a diagram, rows in the order they are tested.
const std::vector<FigureRow> &FigureCatalogue();

// The first row that holds the number (exact, letter case counts), if any.
const FigureRow *FigureOf(const QString &number);

class PoolStore;
class SqliteDb;
class Statement;

// The figure of a question as every window shows it.
struct QuestionFigure
{
    QString file; // a bitmap in the pool's folder
    // How the catalogue places the picture window; nothing for a pool's own figure, which is
    // shown whole.
    std::optional<Placement> placement;
};

// What FigureFor reads of a pool: whether it has its own table Figures, and the file of that
// table's first row for a number (exact, letter case counts).
class FigureSource
{
public:
    virtual ~FigureSource() = default;
    virtual bool hasFiguresTable() = 0;
    virtual std::optional<QString> figureFile(const QString &number) = 0;
};

// A pool's table Figures read through a connection of its own, which may be read-only: nothing
// is written, no index added. Files come as stored, a name with a folder too, so that the check
// can report what the windows would pass over.
class FiguresTableSource final : public FigureSource
{
public:
    explicit FiguresTableSource(SqliteDb &db);
    ~FiguresTableSource() override;
    FiguresTableSource(const FiguresTableSource &) = delete;
    FiguresTableSource &operator=(const FiguresTableSource &) = delete;

    bool hasFiguresTable() override { return m_query != nullptr; }
    std::optional<QString> figureFile(const QString &number) override;

private:
    std::unique_ptr<Statement> m_query; // none without the table
};

// The one rule for which figure a question has: a pool with its own table Figures decides
// alone (its row, or none: its numbering need not be the catalogue's); any other pool takes
// the built-in catalogue. The number is taken without the spaces around it.
std::optional<QuestionFigure> FigureFor(FigureSource &source, const QString &number);
// The same for the windows: a file that is no plain name in the pool's folder is no figure.
std::optional<QuestionFigure> FigureFor(PoolStore &store, const QString &number);

} // namespace corvane
