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

} // namespace corvane
