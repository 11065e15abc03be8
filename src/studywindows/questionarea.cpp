/*
 * Builds the scrolling part of a study window as one vertical layout: the question label, the
 * figure view with stretch 1, and a trailing stretch. Rows are inserted between the figure and
 * that stretch. setFigure then decides which of the two takes the spare height, depending on
 * whether a picture loaded.
 */
#include "studywindows/questionarea.h"

#include "platform/label.h"

#include "studywindows/figureview.h"

#include <QLabel>
#include <QScrollBar>
#include <QVBoxLayout>

namespace corvane {

QuestionArea::QuestionArea(QWidget *parent)
    : QScrollArea(parent)
{
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget(this);
    m_layout = new QVBoxLayout(content);
    m_layout->setContentsMargins(0, 0, 0, 0);
    question = PlainLabel(content);
    question->setObjectName(QStringLiteral("question"));
    question->setWordWrap(true);
    question->setTextFormat(Qt::PlainText);
    m_layout->addWidget(question);
    figure = new FigureView(content);
    figure->setObjectName(QStringLiteral("figure"));
    figure->hide();
    m_layout->addWidget(figure, 1);
    // The stretch has to stay the last item: addRow inserts before it at count() - 1, and
    // setFigure sets its stretch by that same index.
    m_layout->addStretch(0);
    setWidget(content);
}

void QuestionArea::addRow(QWidget *row)
{
    m_layout->insertWidget(m_layout->count() - 1, row);
}

void QuestionArea::setFigure(const QString &file)
{
    const QPixmap picture = file.isEmpty() ? QPixmap() : QPixmap(file);
    figure->setPicture(picture);
    figure->setVisible(!picture.isNull());
    // With a picture, the figure's stretch of 1 takes the spare height and the trailing stretch
    // gets 0. Without one, the trailing stretch gets 1, so the empty room falls below the rows.
    m_layout->setStretch(m_layout->count() - 1, picture.isNull() ? 1 : 0);
}

void QuestionArea::scrollToTop()
{
    verticalScrollBar()->setValue(0);
}

} // namespace corvane
