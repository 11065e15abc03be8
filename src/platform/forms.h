#pragma once

#include <QColor>
#include <QLabel>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QString>

#include <functional>
#include <optional>

namespace corvane {

// A text box: one class for single- and multi-line boxes. Its Change event fires exactly when
// its text becomes different, whether the student typed or code wrote it.
class TextBox : public QPlainTextEdit
{
    Q_OBJECT
public:
    explicit TextBox(QWidget *parent, bool multiLine = false, bool verticalScrollBar = false);

    QString text() const { return m_text; }
    // Writes the text; raises Change when it differs from the text before.
    void setText(const QString &text);
    // Writes the text without raising Change (the data control raises it itself, later).
    void setTextQuietly(const QString &text);

    QColor foreColor() const;
    void setForeColor(const QColor &color);

Q_SIGNALS:
    void Change();
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void onEdited();
    QString readDocument() const;

    QString m_text;
};

// A label: plain text, optional white box with a single border, and a Click event.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(const QString &caption, QWidget *parent);
    void setBoxed(); // white background, single-line border, word wrap
    QColor foreColor() const;
    void setForeColor(const QColor &color);

Q_SIGNALS:
    void Click();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    void applyBoxStyle();

    bool m_boxed = false;
    QColor m_foreColor{0, 0, 0};
};

// A push button whose caption wraps onto more lines when it is too wide, as a tall, narrow
// button of the design needs.
class WrappingButton : public QPushButton
{
    Q_OBJECT
public:
    WrappingButton(const QString &caption, QWidget *parent);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A font of the design; a family the machine lacks ("MS Sans Serif") falls back to the
// default sans-serif family at the same size.
QFont DesignFont(double points);
// The windows' default font.
QFont DefaultFormFont();

// Lets waiting window events run (repaints, clicks, key presses) and returns.
void DoEvents();

// The screen size in twips.
int ScreenWidth();
int ScreenHeight();

// Loads a bitmap file by name from the working directory; a missing or unreadable file raises
// a RuntimeError that names the file, the folder and the reason.
QPixmap LoadPicture(const QString &fileName);

// Ends the program at once. Tests replace the action so that they can see it happen.
void EndProgram();
void SetEndProgramAction(std::function<void()> action);

// The random source of the answer layout: seeded from the clock; tests may replace it.
void Randomize();
double Rnd(); // 0 <= r < 1
void SetRandomSource(std::function<double()> source);

// Removes leading and trailing space characters (and only spaces).
QString Trim(const QString &text);

// A text read as a number, as the answer check compares it: surrounding spaces allowed,
// anything else that is not a number gives nothing.
std::optional<double> NumberOf(const QString &text);

} // namespace corvane
