#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

namespace corvane {

// The picture window: a diagram in an image area that takes the bitmap's size, and "OK".
class frmPicture : public QWidget
{
    Q_OBJECT
public:
    explicit frmPicture(QWidget *parent = nullptr);

    void Command1_Click();

    QLabel *Image1 = nullptr;
    QPushButton *Command1 = nullptr;
};

} // namespace corvane
