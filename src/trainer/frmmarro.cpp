/*
 * Builds and runs the trainer's main window. The constructor places every control at fixed twips
 * positions, adds the menus and the Study object, wires each signal to its handler and watches
 * text fields for answer keys. Start() clears leftover partial conversions, converts an Access
 * pool through the tool child process, opens the PoolStore and binds the two data controls, Data2
 * for hints and Data1 for questions, to the boxes and labels; Form_Load always runs before the
 * cursors open. Closing, the File menu's Exit and a session end all try to store a typed hint
 * first, then defer to Study.
 */
#include "trainer/frmmarro.h"

#include "study/answerrules.h"

#include "about/frmabout.h"
#include "core/text.h"
#include "data/datacontrol.h"
#include "pool/poolstore.h"
#include "pool/poolswap.h"
#include "pool/poolwriter.h"
#include "pool/questionnumber.h"
#include "pool/sqlite.h"
#include "figures/frmpicture.h"
#include "figures/frmtable.h"
#include "platform/dialogs.h"
#include "platform/fonts.h"
#include "platform/guarded.h"
#include "platform/label.h"
#include "platform/runtime.h"
#include "platform/textbox.h"
#include "platform/twips.h"
#include "platform/wrappingbutton.h"
#include "study/keptfile.h"
#include "trainer/toolprocess.h"
#include "trainer/trainerstudy.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <optional>

namespace corvane {

// Messages below warning level are off by default, so the info line logged on each repositioning
// only appears when logging rules enable this category.
Q_LOGGING_CATEGORY(lcTrainer, "corvane.trainer", QtWarningMsg)

namespace {

// Names the widget, sets its geometry from twips and its visibility, and returns the same pointer
// so a new control can be created and placed in one expression.
template <typename Widget>
Widget *place(Widget *widget, const char *name, int left, int top, int width, int height,
              bool shown = true)
{
    widget->setObjectName(QString::fromLatin1(name));
    SetTwipsGeometry(widget, left, top, width, height);
    widget->setVisible(shown);
    return widget;
}

// A plain box outline whose colour comes from the WindowText palette entry; it lets mouse events
// through, so clicks reach whatever lies beneath it.
QFrame *shape(QWidget *parent, const char *name, int left, int top, int width, int height,
              const QColor &border)
{
    auto *frame = place(new QFrame(parent), name, left, top, width, height);
    frame->setFrameShape(QFrame::Box);
    frame->setLineWidth(1);
    QPalette p = frame->palette();
    p.setColor(QPalette::WindowText, border);
    frame->setPalette(p);
    frame->setAttribute(Qt::WA_TransparentForMouseEvents);
    return frame;
}

} // namespace

// createControls must run first, since the menus, the connections and the answer-key filters all
// use the controls it creates; watchAnswerKeys comes last because it scans the children that exist
// by then.
frmMarro::frmMarro(QWidget *parent)
    : QMainWindow(parent)
{
    setObjectName(QStringLiteral("frmMarro"));
    setWindowTitle(QStringLiteral("Vellacor"));
    setFont(DefaultFormFont());
    createControls();
    createMenus();
    connectHandlers();
    watchAnswerKeys();
    // The client area below the menu bar opens at its design place and size.
    const int menuHeight = menuBar()->sizeHint().height();
    setGeometry(TwipsToPx(1500), TwipsToPx(1815) - menuHeight, TwipsToPx(8040),
                TwipsToPx(5640) + menuHeight);
}

// Each of these pointers stays null until Picture(), Table() or About() first creates its window,
// and deleting a null pointer does nothing.
frmMarro::~frmMarro()
{
    // The figure and About windows have no owner; they end with the trainer window.
    delete m_frmPicture;
    delete m_frmTable;
    delete m_frmAbout;
}

void frmMarro::createControls()
{
    // Every control below is a child of Client, which is what the focus and stacking loops at the
    // end search.
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    setCentralWidget(Client);
    // The frame is sizable and nothing re-lays: a smaller window shows less of the client area.
    QWidget *c = Client;

    // This outline takes the window's own text colour; the other two are drawn blue and red.
    Shape3 = shape(c, "Shape3", 120, 360, 7815, 615, palette().color(QPalette::WindowText));
    Label7 = place(new Label(QStringLiteral("Choose Current Topics:"), c), "Label7", 240, 480, 3015, 255);
    Label7->setFont(DesignFont(9.75));
    // NoInsert keeps text typed into the editable topic box from ever being added as a new entry.
    Combo1 = place(new QComboBox(c), "Combo1", 3480, 480, 3855, 315);
    Combo1->setEditable(true);
    Combo1->setInsertPolicy(QComboBox::NoInsert);
    Combo1->setAccessibleName(QStringLiteral("Choose Current Topics"));
    Label7->setBuddy(Combo1);
    // Typing into the topic field runs nothing: Enter must not choose an entry.
    Combo1->lineEdit()->installEventFilter(this);
    // Qt turns a wheel step over a combo box into a choice; the topic jumps only on a real one.
    Combo1->installEventFilter(this);

    Shape2 = shape(c, "Shape2", 120, 1080, 7815, 1215, QColor(0, 0, 255));
    Label5 = place(new Label(QStringLiteral("Question number"), c), "Label5", 240, 1200, 1455, 255);
    Label5->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    // Text1 is hidden but bound to GNumber; the trainer reads the current question number from it,
    // while Label12 shows the same field to the student.
    Text1 = place(new TextBox(c), "Text1", 360, 1560, 615, 285, false);
    // The placeholder caption is replaced by the bound GNumber value once openCursors binds Data1.
    Label12 = place(new Label(QStringLiteral("Lab12"), c), "Label12", 120, 720, 3495, 495);
    Label12->setBoxed();
    Label12->setAccessibleDescription(QStringLiteral("Question number"));
    // It looks like a field: a click on it looks a question up, as Search does, so that a
    // number typed after it is never taken for answer keys.
    Label12->setCursor(Qt::PointingHandCursor);
    Label12->setToolTip(QStringLiteral("Click to look up a question by its number"));
    Text3 = place(new TextBox(c, true, true), "Text3", 2520, 1200, 5175, 975, false);
    Label13 = place(new Label(QStringLiteral("Lab13"), c), "Label13", 120, 720, 3495, 495);
    Label13->setBoxed();
    Label13->setAccessibleDescription(QStringLiteral("Question"));
    Command6 = place(new QPushButton(QStringLiteral("Search"), c), "Command6", 360, 1920, 1095, 255);
    Command11 = place(new WrappingButton(QStringLiteral("Show Picture"), c), "Command11", 1560, 1440, 855, 615, false);
    Command11->setStyleSheet(QStringLiteral("QPushButton { background-color: rgb(255, 0, 0); }"));

    Shape1 = shape(c, "Shape1", 120, 2400, 7815, 2535, QColor(255, 0, 0));
    // The loop names the letter labels Label1..Label4 in order, so Label1..Label4 are rows 0..3;
    // nameChoicesForScreenReaders reads a row's letter through them.
    const char *letters[] = {"A", "B", "C", "D"};
    const int letterTops[] = {2640, 3240, 3840, 4320};
    Label *letterLabels[4];
    for (int i = 0; i < 4; ++i) {
        const QByteArray name = "Label" + QByteArray::number(i + 1);
        letterLabels[i] = place(new Label(QString::fromLatin1(letters[i]), c), name.constData(),
                                1080, letterTops[i], 375, 375);
        letterLabels[i]->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        letterLabels[i]->setFont(DesignFont(12));
    }
    Label1 = letterLabels[0];
    Label2 = letterLabels[1];
    Label3 = letterLabels[2];
    Label4 = letterLabels[3];

    // Text4 is hidden and bound to the answer field; its Change drives the drill-mode colouring of
    // the choices.
    Text4 = place(new TextBox(c), "Text4", 480, 2520, 495, 375, false);
    // The tops given here are replaced in Form_Load by the randomly chosen layout.
    Text5 = place(new TextBox(c, true), "Text5", 1560, 2520, 6135, 495, false);
    Text6 = place(new TextBox(c, true), "Text6", 1560, 3120, 6135, 495, false);
    Text7 = place(new TextBox(c, true), "Text7", 1560, 3720, 6135, 495, false);
    Text8 = place(new TextBox(c, true), "Text8", 1560, 4320, 6135, 495, false);
    // An arrow rather than a text cursor, since a click on a choice answers the question.
    for (TextBox *box : {Text5, Text6, Text7, Text8})
        box->viewport()->setCursor(Qt::ArrowCursor);
    Label8 = place(new Label(QStringLiteral("Lab8"), c), "Label8", 120, 720, 3495, 495);
    Label9 = place(new Label(QStringLiteral("Lab9"), c), "Label9", 120, 0, 3495, 495);
    Label10 = place(new Label(QStringLiteral("Lab10"), c), "Label10", 0, 0, 3495, 495);
    Label11 = place(new Label(QStringLiteral("Lab11"), c), "Label11", 0, 0, 3495, 495);
    for (Label *choice : {Label8, Label9, Label10, Label11})
        choice->setBoxed();

    Label6 = place(new Label(QStringLiteral("Click The Answer"), c), "Label6", 240, 3000, 855, 1095);
    Label6->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    Label6->setWordWrap(true);
    Label6->setFont(DesignFont(12));
    Frame1 = place(new QGroupBox(QStringLiteral("Mode"), c), "Frame1", 240, 3960, 855, 855);
    Option1 = place(new QRadioButton(QStringLiteral("Quiz"), Frame1), "Option1", 120, 240, 615, 255);
    Option2 = place(new QRadioButton(QStringLiteral("Drill"), Frame1), "Option2", 120, 480, 615, 255);
    // The design's narrow buttons need the indicator close to the caption to show it whole.
    Frame1->setStyleSheet(QStringLiteral("QRadioButton { spacing: 1px; }"));

    // Data2 is hidden and serves the hints; Data1 is the visible browse control for the questions.
    Data2 = place(new DataControl(QStringLiteral("Data2"), c), "Data2", 2520, 480, 1140, 300, false);
    Data1 = place(new DataControl(QStringLiteral("Click Here To Browse"), c), "Data1", 2880, 5040, 2895, 375);
    // The edit text "Missed" works as the box's caption; addToMissed restores whatever text was
    // shown after adding a number.
    Combo2 = place(new QComboBox(c), "Combo2", 6000, 5040, 1095, 315);
    Combo2->setEditable(true);
    Combo2->setInsertPolicy(QComboBox::NoInsert);
    Combo2->setEditText(QStringLiteral("Missed"));
    Combo2->setAccessibleName(QStringLiteral("Missed"));
    Combo2->view()->setCursor(Qt::ArrowCursor);
    Combo2->lineEdit()->setCursor(Qt::ArrowCursor);
    Command8 = place(new QPushButton(QStringLiteral("Hint"), c), "Command8", 7200, 0, 735, 255);
    Text10 = place(new TextBox(c, true, true), "Text10", 120, 5040, 2535, 375, false);
    Text10->setAccessibleName(QStringLiteral("Hint"));
    Text11 = place(new TextBox(c), "Text11", 6240, 240, 1335, 285, false);
    Text12 = place(new TextBox(c), "Text12", 240, 5040, 975, 285, false);
    // List1 sits hidden to the right and is filled with the same topics as Combo1 in Form_Load.
    List1 = place(new QListWidget(c), "List1", 8760, 480, 375, 255, false);

    // The maker's authoring controls: hidden in the delivered window, and nothing shows them.
    Command1 = place(new QPushButton(QStringLiteral("New"), c), "Command1", 120, 0, 1095, 255, false);
    Command2 = place(new QPushButton(QStringLiteral("Update"), c), "Command2", 1320, 0, 975, 255, false);
    // Update starts disabled and is only enabled by New.
    Command2->setEnabled(false);
    Command5 = place(new QPushButton(QStringLiteral("Delete"), c), "Command5", 2400, 0, 975, 255, false);
    Command9 = place(new QPushButton(QStringLiteral("Transfer"), c), "Command9", 6360, 0, 735, 255, false);
    Command10 = place(new QPushButton(QStringLiteral("New"), c), "Command10", 1200, 4800, 1575, 255, false);
    Command3 = place(new QPushButton(QStringLiteral("Next G9"), c), "Command3", 0, 4560, 1455, 375, false);
    Command4 = place(new QPushButton(QStringLiteral("Accept"), c), "Command4", 1680, 5040, 375, 375, false);
    Text2 = place(new TextBox(c, true, true), "Text2", 8640, 840, 495, 285, false);
    Text9 = place(new TextBox(c), "Text9", 2400, 5040, 255, 375, false);
    Command7 = place(new QPushButton(c), "Command7", 240, 1440, 135, 255, false);
    auto *richText = PlainLabel(QStringLiteral("RichText"), c);
    RichTextBox3 = place(richText, "RichTextBox3", 4080, 0, 1455, 375, false);

    // Focus order of the visible controls; the focus starts on "Search".
    for (QWidget *widget : c->findChildren<QWidget *>())
        widget->setFocusPolicy(Qt::NoFocus);
    // Only these controls, and the two combo line edits, can take the focus.
    for (QWidget *widget : std::initializer_list<QWidget *>{Command6, Command11, Combo1, Combo2, Command8, Option1, Option2, Text10})
        widget->setFocusPolicy(Qt::StrongFocus);
    Combo1->lineEdit()->setFocusPolicy(Qt::StrongFocus);
    Combo2->lineEdit()->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(Command6, Command11);
    setTabOrder(Command11, Combo1);
    setTabOrder(Combo1, Combo2);
    setTabOrder(Combo2, Command8);
    setTabOrder(Command8, Option1);
    setTabOrder(Option1, Option2);
    setTabOrder(Option2, Text10);

    // Raise the student's controls over the frames drawn behind them.
    for (QWidget *widget : c->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        // QLabel derives from QFrame, hence its exception; other QFrame subclasses, such as the
        // QListWidget, keep their stacking order.
        if (!qobject_cast<QFrame *>(widget) || qobject_cast<QLabel *>(widget))
            widget->raise();
    }
}

void frmMarro::createMenus()
{
    QMenu *file = menuBar()->addMenu(QStringLiteral("&File"));
    mnuFileExit = file->addAction(QStringLiteral("E&xit"));
    mnuFileExit->setObjectName(QStringLiteral("mnuFileExit"));
    // Study gets the menu bar while only File is on it; Help is added afterwards.
    Study = new TrainerStudy(*this, menuBar());
    QMenu *help = menuBar()->addMenu(QStringLiteral("&Help"));
    mnuHelpHint = help->addAction(QStringLiteral("H&ints"));
    mnuHelpHint->setObjectName(QStringLiteral("mnuHelpHint"));
    // The check mark is toggled by the handler itself.
    mnuHelpHint->setCheckable(true);
    // The Hints item starts checked.
    mnuHelpHint->setChecked(true);
    mnuHelpAbout = help->addAction(QStringLiteral("&About"));
    mnuHelpAbout->setObjectName(QStringLiteral("mnuHelpAbout"));
}

void frmMarro::connectHandlers()
{
    connect(mnuFileExit, &QAction::triggered, this, Guarded([this](bool) { mnuFileExit_Click(); }));
    // Qt turns a checkable item's mark by itself; the handler turns it, as designed, so undo Qt's.
    connect(mnuHelpHint, &QAction::triggered, this, Guarded([this](bool checked) {
        // A click on the checked item makes Qt emit triggered(false); setChecked(!false) restores
        // the mark, and mnuHelpHint_Click then toggles it itself.
        mnuHelpHint->setChecked(!checked);
        mnuHelpHint_Click();
    }));
    connect(mnuHelpAbout, &QAction::triggered, this, Guarded([this](bool) { mnuHelpAbout_Click(); }));

    connect(Text1, &TextBox::Change, this, Guarded([this] { Text1_Change(); }));
    connect(Text4, &TextBox::Change, this, Guarded([this] { Text4_Change(); }));
    connect(Text5, &TextBox::Click, this, Guarded([this] { Text5_Click(); }));
    connect(Text6, &TextBox::Click, this, Guarded([this] { Text6_Click(); }));
    connect(Text7, &TextBox::Click, this, Guarded([this] { Text7_Click(); }));
    connect(Text8, &TextBox::Click, this, Guarded([this] { Text8_Click(); }));
    connect(Label8, &Label::Click, this, Guarded([this] { Label8_Click(); }));
    connect(Label12, &Label::Click, this, Guarded([this] { Label12_Click(); }));
    connect(Label9, &Label::Click, this, Guarded([this] { Label9_Click(); }));
    connect(Label10, &Label::Click, this, Guarded([this] { Label10_Click(); }));
    connect(Label11, &Label::Click, this, Guarded([this] { Label11_Click(); }));
    // An option button's Click runs when it becomes selected, by the student or by code.
    connect(Option1, &QRadioButton::toggled, this, Guarded([this](bool on) { if (on) Option1_Click(); }));
    connect(Option2, &QRadioButton::toggled, this, Guarded([this](bool on) { if (on) Option2_Click(); }));

    // activated is only emitted for a choice made by the user, so filling the list or setting its
    // edit text in Form_Load does not run Combo1_Click.
    connect(Combo1, &QComboBox::activated, this, Guarded([this](int) { Combo1_Click(); }));
    connect(Command6, &QPushButton::clicked, this, Guarded([this](bool) { Command6_Click(); }));
    connect(Command8, &QPushButton::clicked, this, Guarded([this](bool) { Command8_Click(); }));
    connect(Command11, &QPushButton::clicked, this, Guarded([this](bool) { Command11_Click(); }));
    connect(Data1, &DataControl::Validate, this, [this](int &action, int &save) { Data1_Validate(action, save); });
    // Three slots run on each Reposition, in the order connected: the choices are renamed, the
    // judged flag is reset, and the new number is logged.
    connect(Data1, &DataControl::Reposition, this, &frmMarro::nameChoicesForScreenReaders);
    // Another question became current: its first judged click counts again.
    connect(Data1, &DataControl::Reposition, this, [this] { m_judgedHere = false; });
    connect(Data1, &DataControl::Reposition, this,
            [this] { qCInfo(lcTrainer, "trainer: showing %s", qUtf8Printable(Trim(Text1->text()))); });

    connect(Command1, &QPushButton::clicked, this, Guarded([this](bool) { Command1_Click(); }));
    connect(Command2, &QPushButton::clicked, this, Guarded([this](bool) { Command2_Click(); }));
    connect(Command3, &QPushButton::clicked, this, Guarded([this](bool) { Command3_Click(); }));
    connect(Command4, &QPushButton::clicked, this, Guarded([this](bool) { Command4_Click(); }));
    connect(Command5, &QPushButton::clicked, this, Guarded([this](bool) { Command5_Click(); }));
    connect(Command9, &QPushButton::clicked, this, Guarded([this](bool) { Command9_Click(); }));
    connect(Command10, &QPushButton::clicked, this, Guarded([this](bool) { Command10_Click(); }));
}

// A screen reader names each choice by the row letter beside it, which depends on the layout.
void frmMarro::nameChoicesForScreenReaders()
{
    // m_choiceRows[i] is the row that choice i sits on. With m_choiceRows {3, 0, 1, 2}, Label8
    // takes its letter from Label4, so it is named "Answer D: " followed by its text.
    const Label *rowLetters[] = {Label1, Label2, Label3, Label4};
    Label *choices[] = {Label8, Label9, Label10, Label11};
    for (size_t i = 0; i < 4; ++i) {
        Label *choice = choices[i];
        const QString letter = rowLetters[m_choiceRows[i]]->text();
        // An empty letter label leaves the choice named by its own text alone.
        choice->setAccessibleName(letter.isEmpty() ? choice->text()
                                                   : QStringLiteral("Answer %1: %2").arg(letter, choice->text()));
    }
}

bool frmMarro::eventFilter(QObject *watched, QEvent *event)
{
    // Returning true swallows the event: an answer key in a read-only field, a wheel step over the
    // topic box and Enter in its line edit never reach their usual handlers.
    if (isAnswerKeyInField(watched, event))
        return true;
    if (watched == Combo1 && event->type() == QEvent::Wheel)
        return true;
    if (watched == Combo1->lineEdit() && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
            return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {
// Added to the open error only when the pool file does not exist in the current folder.
const QString kStartInStudyFolder = QStringLiteral(
    "\n\nCorvane reads the question pool of the folder it is started in. Start it from its menu "
    "entry, or run corvane-launch, which opens your study folder ~/Corvane.");
} // namespace

// Returns false when the pool cannot be converted or opened, with the reason already shown to the
// student; true once both cursors are open.
bool frmMarro::Start()
{
    Form_Load();
    const QString path = QString::fromLatin1(kPoolFileName);
    std::shared_ptr<PoolStore> store;
    // What a conversion stopped half-way left behind is of no use to anyone. Compared by hand:
    // a name filter would compile a regular expression at every start.
    const QDir here = QDir::current();
    // Only names beginning with the pool name and ".partial-", in any case, and accepted by
    // IsPartialName are removed; QDir::Hidden includes hidden files in the listing.
    const QString partial = path + QStringLiteral(".partial-");
    for (const QString &name : here.entryList(QDir::Files | QDir::Hidden)) {
        if (name.startsWith(partial, Qt::CaseInsensitive) && IsPartialName(name))
            RemoveDatabaseFiles(here.filePath(name)); // with the journal of a writer that was killed
    }
    // A successful conversion replaces the file at path with the converted pool, so the open below
    // reads the new one.
    if (KindOfFile(path) == FileKind::Access && !convertAccessPool(path))
        return false;
    try {
        store = PoolStore::open(path);
    } catch (const RuntimeError &error) {
        // Most often the program was started in another folder than the student's.
        MsgBox(QFileInfo::exists(path) ? error.message() : error.message() + kStartInStudyFolder);
        return false;
    }
    try {
        // A pool damaged past its first page shows it only when the first records are read.
        openCursors(std::move(store));
    } catch (const RuntimeError &error) {
        const QFileInfo info(path);
        MsgBox(QStringLiteral("Cannot open the question pool \"%1\" in %2: %3.")
                   .arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()), error.reason()));
        return false;
    }
    // Once the window shows: a study folder the launcher made with the sample greets the student.
    QTimer::singleShot(0, this, Guarded([this] { Study->greetFirstStart(); }));
    // Work the last session could not store waits beside the pool.
    QTimer::singleShot(0, this, Guarded([this] { Study->offerKeptWork(); }));
    return true;
}

// An older trainer's Access pool becomes ours once; the original stays beside it. mdbtools can
// loop for ever on a damaged file, so the maker's tool converts it in a child process that a
// time limit or Cancel can stop.
bool frmMarro::convertAccessPool(const QString &path)
{
    const QFileInfo info(path);
    const QString where = QStringLiteral("\"%1\" in %2").arg(info.fileName(), QDir::toNativeSeparators(info.absolutePath()));
    // The tool writes to this partial name first; the pool file itself is only replaced after a
    // clean finish.
    const QString partial = PartialName(info.absoluteFilePath());
    ToolProcess tool(QStringLiteral("Converting the Microsoft Access question pool %1 for Corvane...").arg(where),
                     AccessConversionLimit);
    const ToolResult run = tool.run({QStringLiteral("import-access"), info.absoluteFilePath(),
                                     QStringLiteral("--db"), partial},
                                    this);
    // Every failure path removes the partial database files, tells the student the original is
    // unchanged and returns false, so Start stops.
    const auto fail = [&](const QString &reason) {
        RemoveDatabaseFiles(partial);
        MsgBox(QStringLiteral("Cannot convert the Microsoft Access question pool %1: %2. The original "
                              "is unchanged.")
                   .arg(where, reason));
        return false;
    };
    switch (run.end) {
    case ToolResult::End::TimedOut:
        // duration_cast truncates, so a limit of 90500 ms is reported as 90 seconds.
        return fail(QStringLiteral("the conversion took longer than %1 and was stopped; the file may "
                                   "be damaged")
                        .arg(Plural(std::chrono::duration_cast<std::chrono::seconds>(AccessConversionLimit).count(),
                                    "second")));
    case ToolResult::End::Cancelled:
        return fail(QStringLiteral("the conversion was cancelled"));
    case ToolResult::End::FailedToStart:
    case ToolResult::End::Crashed:
        return fail(run.reason());
    case ToolResult::End::Finished:
        break;
    }
    // A Finished run with a non-zero status lands here; reason() gives the tool's own failure text
    // when it reported one.
    if (!run.succeeded())
        return fail(run.reason());
    // A clean exit that left no file at the partial name still counts as a failure.
    if (!QFileInfo::exists(partial))
        return fail(QStringLiteral("the converter wrote no pool"));
    QString kept;
    try {
        // The returned name is where the original was kept, quoted to the student below.
        kept = ReplaceKeepingOriginal(info.absoluteFilePath(), partial);
    } catch (const RuntimeError &error) {
        return fail(error.reason());
    }
    QString counts;
    // The counts are only added when the tool reported a conversion.
    if (run.report.converted) {
        counts = QStringLiteral(" (%1, %2)").arg(Plural(run.report.converted->questions, "question"),
                                                 Plural(run.report.converted->hints, "hint"));
    }
    MsgBox(QStringLiteral("\"%1\" was a Microsoft Access question pool. It has been converted for "
                          "Corvane%2. The original is kept as \"%3\".")
               .arg(path, counts, QFileInfo(kept).fileName()));
    return true;
}

// This overload takes an already opened store: no leftover cleanup, no conversion, and errors from
// openCursors reach the caller.
void frmMarro::Start(std::shared_ptr<PoolStore> store)
{
    Form_Load();
    openCursors(std::move(store));
}

void frmMarro::openCursors(std::shared_ptr<PoolStore> store)
{
    // The store is shared by Study and both data controls, so every one of them reads the same
    // pool.
    m_store = std::move(store);
    Study->setStore(m_store);
    Data2->setSource(m_store, HintsTable());
    Data2->bind(Text10, QStringLiteral("hints"));
    // Text11 and Text12 both carry the hint's GN; Text11 keys a hint kept beside the pool on exit.
    Data2->bind(Text11, QStringLiteral("GN"));
    Data2->bind(Text12, QStringLiteral("GN"));
    Data1->setSource(m_store, PoolTable());
    Data1->bind(Text1, QStringLiteral("GNumber"));
    Data1->bind(Label12, QStringLiteral("GNumber"));
    Data1->bind(Text3, QStringLiteral("Question"));
    Data1->bind(Label13, QStringLiteral("Question"));
    Data1->bind(Text4, QStringLiteral("answer"));
    const char *choiceFields[] = {"A", "B", "C", "D"};
    TextBox *choiceBoxes[] = {Text5, Text6, Text7, Text8};
    Label *choiceLabels[] = {Label8, Label9, Label10, Label11};
    for (int i = 0; i < 4; ++i) {
        Data1->bind(choiceBoxes[i], QString::fromLatin1(choiceFields[i]));
        Data1->bind(choiceLabels[i], QString::fromLatin1(choiceFields[i]));
    }
    // The first question's hint is looked up through Data2, so Data2 opens first.
    Data2->open();
    Data1->open();
    if (m_store->isReadOnly())
        MsgBox(m_store->readOnlyNotice());
    // The hint box only takes typing when a hint record is current and the store can be written.
    Text10->setReadOnly(!Data2->hasCurrentRecord() || m_store->isReadOnly());
    // The window opens with the focus on "Search".
    Command6->setFocus();
}

void frmMarro::Form_Load()
{
    // Filled in the same order into the hidden list and the topic box; the edit text is then set
    // as the shown topic.
    FormLoaded = true;
    const QStringList topics = OfferedTopics();
    for (const QString &topic : topics)
        List1->addItem(topic);
    for (const QString &topic : topics)
        Combo1->addItem(topic);
    Combo1->setEditText(QStringLiteral("Commission's Rules"));
    // Checking Option1 emits toggled(true), which runs Option1_Click and recolours the choices for
    // Quiz mode.
    Option1->setChecked(true);
    Option2->setChecked(false);
    Randomize();
    // One layout number chooses both the row of each choice in m_choiceRows and the tops of
    // Text5..Text8, so the two always agree.
    const int layout = AnswerLayoutFor(Rnd());
    m_choiceRows = AnswerLayoutRows(layout);
    const std::array<int, 4> tops = AnswerLayoutTops(layout);
    SetTwipsTop(Text5, tops[0]);
    SetTwipsTop(Text6, tops[1]);
    SetTwipsTop(Text7, tops[2]);
    SetTwipsTop(Text8, tops[3]);
}

void frmMarro::closeEvent(QCloseEvent *event)
{
    // Form_Unload sets cancel to a non-zero value when the exit was refused; ignoring the event
    // then keeps the window open.
    int cancel = 0;
    Form_Unload(cancel);
    if (cancel)
        event->ignore();
    else
        event->accept();
}

void frmMarro::Form_Unload(int &cancel)
{
    if (!exitProgram())
        cancel = 1;
}

void frmMarro::mnuFileExit_Click()
{
    // The result is not needed: a successful exitProgram has already ended the program, and a
    // refused one leaves everything as it was.
    exitProgram();
}

// Returns false, leaving the program running, when the student declines to exit without the hint
// or Study refuses.
bool frmMarro::exitProgram()
{
    // A hint typed into the open box is the one piece of the student's work on screen, so it is
    // stored first; when it cannot be, the student decides whether to leave without it.
    if (Data2 && Data2->hasCurrentRecord()) {
        try {
            Data2->SaveEdits();
        } catch (const RuntimeError &error) {
            const QString question = Trim(Text1->text());
            if (!AskYesNo(QStringLiteral("The hint you typed for question %1 cannot be stored: %2. "
                                         "Exit anyway? It is kept beside the pool and offered at the next start.")
                              .arg(question.isEmpty() ? QStringLiteral("(none)") : question, error.reason())))
                return false;
            try {
                // The unsaved hint is written beside the pool under its question's GN, for
                // offerKeptWork to offer at the next start.
                SaveKeptWork(m_store->path(), {{}, {{KeptText::Kind::Hint, Trim(Text11->text()), Text10->text()}}});
            } catch (const RuntimeError &kept) {
                // Even when the hint cannot be kept, the exit goes on.
                MsgBox(QStringLiteral("The hint cannot be kept beside the pool either: %1. It is lost.").arg(kept.reason()));
            }
        }
    }
    // The figure and About windows are only hidden once Study has agreed to the exit.
    if (Study && !Study->mayExit())
        return false;
    for (QWidget *window : {static_cast<QWidget *>(m_frmPicture), static_cast<QWidget *>(m_frmTable), static_cast<QWidget *>(m_frmAbout)}) {
        if (window)
            window->hide();
    }
    EndProgram();
    return true;
}

bool frmMarro::endSession()
{
    // A logout waits a few seconds at most before it kills: no long wait for another program's
    // lock, the file beside the pool takes what the pool does not.
    std::optional<ShortBusyWait> shortWait;
    // The wait object lives until this function returns, covering both the hint save and Study's
    // own session end.
    if (m_store)
        shortWait.emplace(m_store->db(), 500);
    std::optional<KeptText> typedHint;
    if (Data2 && Data2->hasCurrentRecord()) {
        try {
            Data2->SaveEdits();
        } catch (const RuntimeError &) {
            // Unlike exitProgram, nothing is asked here: a hint that cannot be stored is handed to
            // Study, which decides what becomes of it.
            typedHint = KeptText{KeptText::Kind::Hint, Trim(Text11->text()), Text10->text()};
        }
    }
    // Without a Study object the session end is always allowed.
    return !Study || Study->endSession(typedHint);
}

std::optional<KeptText> frmMarro::takeTypedHint()
{
    // Only a current hint record with unsaved edits yields text.
    if (!Data2 || !Data2->hasCurrentRecord() || !Data2->hasEdits())
        return std::nullopt;
    // The edits are forgotten in Data2, so a later SaveEdits does not store them a second time;
    // the caller now holds the only copy.
    Data2->forgetEdits();
    return KeptText{KeptText::Kind::Hint, Trim(Text11->text()), Text10->text()};
}

void frmMarro::mnuHelpAbout_Click()
{
    // Showing, raising and activating bring an already open About window to the front as well.
    About().show();
    About().raise();
    About().activateWindow();
}

frmPicture &frmMarro::Picture()
{
    // Created on first use with no parent, and deleted by the destructor.
    if (!m_frmPicture) {
        m_frmPicture = new frmPicture();
        m_frmPicture->setWindowIcon(windowIcon());
    }
    return *m_frmPicture;
}

frmTable &frmMarro::Table()
{
    if (!m_frmTable)
        m_frmTable = new frmTable();
    return *m_frmTable;
}

frmAbout &frmMarro::About()
{
    if (!m_frmAbout)
        m_frmAbout = new frmAbout();
    return *m_frmAbout;
}

} // namespace corvane
