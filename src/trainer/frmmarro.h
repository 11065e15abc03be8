#pragma once

#include "authoring/pooltextcutter.h"
#include "study/keptfile.h"

#include <QLoggingCategory>
#include <QMainWindow>

#include <array>
#include <chrono>
#include <memory>
#include <optional>

class QAction;
class QComboBox;
class QFrame;
class QGroupBox;
class QListWidget;
class QPushButton;
class QRadioButton;

namespace corvane {

struct ProgressRow;
class DataControl;
class Label;
class PoolStore;
class TextBox;
class TrainerStudy;
class frmAbout;
class frmPicture;
class frmTable;

// What the window shows, on the log when asked (QT_LOGGING_RULES="corvane.trainer.info=true"):
// what a test of the real window waits for.
Q_DECLARE_LOGGING_CATEGORY(lcTrainer)

// The trainer window: the question on screen, its four choices, the topic list, search, hints,
// the Quiz/Drill switch, the Missed list, the navigation bar of the pool and the maker's hidden
// authoring controls. Controls and handlers keep the names of the window's design.
class frmMarro : public QMainWindow
{
    Q_OBJECT
public:
    explicit frmMarro(QWidget *parent = nullptr);
    ~frmMarro() override;

    // Starts the window: Form_Load, then the cursors open on the pool in the working directory
    // (Data2 before Data1) and the first question is shown. A pool that cannot be opened is
    // reported and false is returned; the caller ends the program.
    bool Start();
    // The same on a pool that is already open (tests).
    void Start(std::shared_ptr<PoolStore> store);

    // What the rest of the trainer may ask of the window; nothing else reads its controls.
    // The number of the question shown, without the spaces around it.
    QString currentNumber() const;
    // Moves to the first question of the number (ignoring letter case).
    void showQuestion(const QString &number);
    // Reads the pool again after another program changed it (an import).
    void reloadPool();
    // Reads table Hints again after a hint was stored from elsewhere (a note written in Learn),
    // so that the hint box finds it.
    void hintsChanged();
    // Adds a number to the Missed list; the box keeps reading "Missed".
    void addToMissed(const QString &number);
    // Answers with the choice shown in a row, 0 being the top row.
    void answerRow(int row);

    // How long converting an Access pool at start may take before it is stopped.
    std::chrono::milliseconds AccessConversionLimit{std::chrono::minutes(2)};

    // Ends without asking, as when the desktop session ends or a signal asks the program to stop:
    // a typed hint and kept answers are stored, or kept beside the pool for the next start.
    // False when even that failed.
    bool endSession();
    // What was typed into the hint box and not stored, taken out of it (it is no longer written
    // back by record): the pool file was replaced, and its record may be another's now.
    std::optional<KeptText> takeTypedHint();

    // Handlers, named after their control and event.
    void Form_Load();
    void Form_Unload(int &cancel);
    void mnuFileExit_Click();
    void mnuHelpAbout_Click();
    void mnuHelpHint_Click();

    void Text1_Change();
    void Text4_Change();
    void Text5_Click();
    void Text6_Click();
    void Text7_Click();
    void Text8_Click();
    void Label8_Click();
    void Label9_Click();
    void Label10_Click();
    void Label11_Click();
    void Label12_Click();
    void Option1_Click();
    void Option2_Click();

    void Combo1_Click();
    void Combo1_DblClick();
    void Command7_NewItem(QString number);
    void Command6_Click();
    void Command8_Click();
    void Data1_Validate(int &action, int &save);
    void Command11_Click();

    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void Command9_Click();
    void Command10_Click();

    // Windows that exist once and are created, hidden, on first use.
    frmPicture &Picture();
    frmTable &Table();
    frmAbout &About();
    bool hasPicture() const { return m_frmPicture != nullptr; }
    bool hasTable() const { return m_frmTable != nullptr; }
    bool hasAbout() const { return m_frmAbout != nullptr; }

    // Module state.
    bool FormLoaded = false;
    bool FigureIsPicture = false;
    PoolTextCutter PoolCutter; // PoolText, MarkPos and ReadPos of the pool text import

    // Controls, by the design's names.
    QWidget *Client = nullptr;
    Label *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    Label *Label5 = nullptr, *Label6 = nullptr, *Label7 = nullptr;
    Label *Label8 = nullptr, *Label9 = nullptr, *Label10 = nullptr, *Label11 = nullptr;
    Label *Label12 = nullptr, *Label13 = nullptr;
    TextBox *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr, *Text4 = nullptr;
    TextBox *Text5 = nullptr, *Text6 = nullptr, *Text7 = nullptr, *Text8 = nullptr;
    TextBox *Text9 = nullptr, *Text10 = nullptr, *Text11 = nullptr, *Text12 = nullptr;
    QComboBox *Combo1 = nullptr, *Combo2 = nullptr;
    QFrame *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr;
    QGroupBox *Frame1 = nullptr;
    QRadioButton *Option1 = nullptr, *Option2 = nullptr;
    QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr;
    QPushButton *Command5 = nullptr, *Command6 = nullptr, *Command7 = nullptr, *Command8 = nullptr;
    QPushButton *Command9 = nullptr, *Command10 = nullptr, *Command11 = nullptr;
    QListWidget *List1 = nullptr;
    QWidget *RichTextBox3 = nullptr;
    DataControl *Data1 = nullptr, *Data2 = nullptr;
    QAction *mnuFileExit = nullptr, *mnuHelpHint = nullptr, *mnuHelpAbout = nullptr;
    TrainerStudy *Study = nullptr; // the Study menu, the progress log and its windows

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void createControls();
    void createMenus();
    void connectHandlers();
    void checkAnswer(int choice);
    // The click being judged, as the study log takes it: the first click on a question is a
    // quiz or drill answer, every later one a retry.
    ProgressRow judgedAnswer(bool right);
    void selectFigure();
    // Makes the hint of the question `number` current in Data2, or none, and the box editable
    // only on a hint.
    void findHint(const QString &number);
    void openCursors(std::shared_ptr<PoolStore> store);
    bool convertAccessPool(const QString &path);
    // Stores a typed hint and ends the program; false when the student chose to stay.
    bool exitProgram();
    void nameChoicesForScreenReaders();
    void watchAnswerKeys();
    bool isAnswerKeyInField(QObject *watched, QEvent *event) const;

    std::shared_ptr<PoolStore> m_store;
    // The row (0 = top) of each of the choices A..D, as Form_Load laid them out.
    std::array<int, 4> m_choiceRows{0, 1, 2, 3};
    // Whether a click on the current question was judged already.
    bool m_judgedHere = false;
    frmPicture *m_frmPicture = nullptr;
    frmTable *m_frmTable = nullptr;
    frmAbout *m_frmAbout = nullptr;
};

} // namespace corvane
