#pragma once

#include <QWidget>

#include <vector>

class QLabel;
class QProgressBar;
class QVBoxLayout;

namespace corvane {

class StudyModel;

// Where the student stands: per element the readiness and a bar per subelement, and the
// readiness over time, one point per local calendar day with answers.
class ProgressWindow : public QWidget
{
    Q_OBJECT
public:
    explicit ProgressWindow(QWidget *parent = nullptr);

    // Shows the model as it is now.
    void show(const StudyModel &model);
    using QWidget::show;

    std::vector<QLabel *> summaries;  // one per element
    std::vector<QProgressBar *> bars; // one per subelement, elements in order
    QWidget *chart = nullptr;

private:
    QWidget *m_chartHolder = nullptr;
    QWidget *m_content = nullptr;
    QVBoxLayout *m_layout = nullptr;
};

} // namespace corvane
