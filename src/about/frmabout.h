#pragma once

#include <QWidget>

class QPushButton;

namespace corvane {

class Label;

// The About window: the project's notices in white over a night scene, and OK. It hides as soon
// as another window of the program becomes active.
class frmAbout : public QWidget
{
    Q_OBJECT
public:
    explicit frmAbout(QWidget *parent = nullptr);

    void Form_Activate();
    void Form_Deactivate();
    void Command1_Click();
    void Picture1_Click();

    Label *Picture1 = nullptr;
    QPushButton *Command1 = nullptr;
    Label *Label1 = nullptr, *Label4 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    Label *Label8 = nullptr, *Label13 = nullptr;

protected:
    void changeEvent(QEvent *event) override;
};

} // namespace corvane
