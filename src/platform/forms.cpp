/*
 * Supplies the widgets that raise Click and Change for the windows, along with runtime helpers.
 * These report the screen size in twips, load pictures or throw RuntimeError, end the program
 * through a replaceable action, draw random numbers from a seedable engine that tests can
 * override, trim text and read numbers.
 */
#include "platform/forms.h"

#include "platform/runtimeerror.h"
#include "platform/twips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <chrono>
#include <random>

namespace corvane {

TextBox::TextBox(QWidget *parent, bool multiLine, bool verticalScrollBar)
    : QPlainTextEdit(parent)
{
    // Multi-line boxes wrap at the widget's width, and single-line ones never wrap; there is never
    // a horizontal bar.
    setLineWrapMode(multiLine ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    setVerticalScrollBarPolicy(verticalScrollBar ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Tab moves focus instead of typing a tab character.
    setTabChangesFocus(true);
    connect(this, &QPlainTextEdit::textChanged, this, &TextBox::onEdited);
}

QString TextBox::readDocument() const
{
    QString raw = document()->toRawText();
    // The raw text keeps Unicode paragraph and line separators; turning them into newlines makes
    // the text compare equal with what setPlainText was given.
    raw.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    raw.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return raw;
}

void TextBox::setText(const QString &text)
{
    // The same text does nothing, so Change is not raised.
    if (text == m_text)
        return;
    setPlainText(text); // raises textChanged, which raises Change
}

void TextBox::setTextQuietly(const QString &text)
{
    // With signals blocked onEdited never runs, and m_text is brought up to date here, so the next
    // real edit compares with this text.
    const QSignalBlocker blocker(this);
    setPlainText(text);
    m_text = readDocument();
}

void TextBox::onEdited()
{
    const QString now = readDocument();
    // textChanged also fires when the text stays the same; Change is raised only when the text
    // differs from m_text.
    if (now == m_text)
        return;
    m_text = now;
    Q_EMIT Change();
}

QColor TextBox::foreColor() const
{
    return palette().color(QPalette::Text);
}

void TextBox::setForeColor(const QColor &color)
{
    QPalette p = palette();
    p.setColor(QPalette::Text, color);
    setPalette(p);
}

void TextBox::mouseReleaseEvent(QMouseEvent *event)
{
    QPlainTextEdit::mouseReleaseEvent(event);
    // A left-button release anywhere raises Click, after the base class has handled the release.
    if (event->button() == Qt::LeftButton)
        Q_EMIT Click();
}

Label::Label(const QString &caption, QWidget *parent)
    : QLabel(caption, parent)
{
    setTextFormat(Qt::PlainText);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

void Label::setBoxed()
{
    // Boxing cannot be undone: from here on colours go through the style sheet, not the palette.
    m_boxed = true;
    setWordWrap(true);
    applyBoxStyle();
}

// A boxed label keeps a black border whatever colour its text takes.
void Label::applyBoxStyle()
{
    setStyleSheet(QStringLiteral("QLabel { background-color: rgb(255, 255, 255); border: 1px solid black; "
                                 "padding: 1px; color: %1; }")
                      .arg(m_foreColor.name()));
}

QColor Label::foreColor() const
{
    return m_foreColor;
}

void Label::setForeColor(const QColor &color)
{
    if (color == m_foreColor)
        return; // restyling is costly, and most record changes keep the colours
    m_foreColor = color;
    if (m_boxed) {
        applyBoxStyle();
        return;
    }
    QPalette p = palette();
    p.setColor(QPalette::WindowText, color);
    setPalette(p);
}

void Label::mouseReleaseEvent(QMouseEvent *event)
{
    QLabel::mouseReleaseEvent(event);
    // Releasing outside the label after pressing in it raises no Click.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        Q_EMIT Click();
}

WrappingButton::WrappingButton(const QString &caption, QWidget *parent)
    : QPushButton(caption, parent)
{
}

void WrappingButton::paintEvent(QPaintEvent *)
{
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style draws the button with no text, then the text is drawn wrapped and centred 2 pixels
    // inside the edges.
    option.text.clear();
    painter.drawControl(QStyle::CE_PushButton, option);
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(rect().adjusted(2, 2, -2, -2), Qt::AlignCenter | Qt::TextWordWrap, text());
}

QFont DesignFont(double points)
{
    QFont font(QStringLiteral("MS Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(points);
    return font;
}

QFont DefaultFormFont()
{
    return DesignFont(8.25);
}

void DoEvents()
{
    QCoreApplication::processEvents();
}

static QSize screenSizePx()
{
    // Without a primary screen, 800 by 600 pixels is assumed.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    return QSize(800, 600);
}

int ScreenWidth()
{
    return PxToTwips(screenSizePx().width());
}

int ScreenHeight()
{
    return PxToTwips(screenSizePx().height());
}

QPixmap LoadPicture(const QString &fileName)
{
    const QFileInfo info(fileName);
    const QString where = QDir::toNativeSeparators(info.absolutePath());
    auto fail = [&](const QString &reason) {
        return RuntimeError(QStringLiteral("Cannot load the picture \"%1\" from %2: %3.")
                                .arg(fileName, where, reason));
    };
    // The checks run in order, so the first failing one gives the reason; for example, a missing
    // file yields "Cannot load the picture "x.bmp" from C:\dir: the file does not exist."
    if (!info.exists())
        throw fail(QStringLiteral("the file does not exist"));
    if (!info.isFile())
        throw fail(QStringLiteral("it is not a file"));
    if (info.size() == 0)
        throw fail(QStringLiteral("the file is empty"));
    QImageReader reader(fileName);
    QImage image = reader.read();
    if (image.isNull())
        throw fail(QStringLiteral("it is not a readable picture (%1)").arg(reader.errorString()));
    return QPixmap::fromImage(std::move(image));
}

namespace {
std::function<void()> &endAction()
{
    // The default exits the event loop with code 0, and SetEndProgramAction given an empty
    // function restores it.
    static std::function<void()> action = [] { QCoreApplication::exit(0); };
    return action;
}

struct RandomState
{
    // Seeded with 0, so until Randomize runs every run draws the same sequence.
    std::mt19937_64 engine{0};
    std::function<double()> override;
};

RandomState &randomState()
{
    static RandomState state;
    return state;
}
} // namespace

void EndProgram()
{
    endAction()();
}

void SetEndProgramAction(std::function<void()> action)
{
    endAction() = action ? std::move(action) : [] { QCoreApplication::exit(0); };
}

void Randomize()
{
    std::random_device device;
    // The device's 32 bits fill the upper half, and the steady clock's count is XORed over the
    // whole value.
    randomState().engine.seed((static_cast<std::uint64_t>(device()) << 32)
                              ^ static_cast<std::uint64_t>(
                                  std::chrono::steady_clock::now().time_since_epoch().count()));
}

double Rnd()
{
    RandomState &state = randomState();
    // An override answers instead of the engine, and the engine does not advance.
    if (state.override)
        return state.override();
    // Uniform in [0, 1): 1.0 itself never comes.
    return std::uniform_real_distribution<double>(0.0, 1.0)(state.engine);
}

void SetRandomSource(std::function<double()> source)
{
    randomState().override = std::move(source);
}

QString Trim(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    // Only the space character is removed, never tabs or newlines, and text of spaces alone gives
    // the empty text.
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

std::optional<double> NumberOf(const QString &text)
{
    bool ok = false;
    // The C locale always reads a dot as the decimal point: " 3.5 " gives 3.5, while "3,5" and the
    // empty text give no value.
    const double value = QLocale::c().toDouble(Trim(text), &ok);
    if (!ok)
        return std::nullopt;
    return value;
}

} // namespace corvane
