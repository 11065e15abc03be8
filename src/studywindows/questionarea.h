#pragma once

#include <QScrollArea>

class QLabel;
class QVBoxLayout;

namespace corvane {

class FigureView;

// The part of a study window that scrolls: the question, its figure and the rows the window puts
// below them (its choices, a verdict). It scrolls when it is longer than the window; the figure
// takes what room is left and shrinks first, so that the buttons below it always show.
class QuestionArea : public QScrollArea
{
    Q_OBJECT
public:
    explicit QuestionArea(QWidget *parent);

    QLabel *question = nullptr;
    FigureView *figure = nullptr;

    // Adds a row below the figure and the rows before.
    void addRow(QWidget *row);
    // The question's figure from its file, or none (an empty name, a file that cannot be read);
    // without one the room left goes below the rows, not between them.
    void setFigure(const QString &file);
    void scrollToTop();

private:
    QVBoxLayout *m_layout = nullptr;
};

} // namespace corvane
