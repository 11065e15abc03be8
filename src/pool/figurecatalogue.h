#pragma once

#include <QString>
#include <QStringList>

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

// The figure of a question as every window shows it.
struct QuestionFigure
{
    QString file; // a bitmap in the pool's folder
    // How the catalogue places the picture window; nothing for a pool's own figure, which is
    // shown whole.
    std::optional<Placement> placement;
};

// The one rule for which figure a question has: a pool with its own table Figures decides
// alone (its row, or none: its numbering need not be the catalogue's); any other pool takes
// the built-in catalogue. The number is taken without the spaces around it.
std::optional<QuestionFigure> FigureFor(PoolStore &store, const QString &number);

} // namespace corvane
