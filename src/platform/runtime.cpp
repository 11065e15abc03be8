/*
 * Wraps Qt services behind plain functions: event pumping, the screen size in twips, picture
 * loading with readable errors, ending the program and a random source. The end action and the
 * random state live in function-local statics, shared by every caller, so tests can swap either
 * one. Rnd uses the override when one is set; otherwise it draws from a 64-bit Mersenne Twister
 * that starts from seed 0 until Randomize reseeds it.
 */
#include "platform/runtime.h"

#include "core/runtimeerror.h"
#include "platform/twips.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>

#include <chrono>
#include <random>

namespace corvane {

void DoEvents()
{
    QCoreApplication::processEvents();
}

static QSize screenSizePx()
{
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        return screen->geometry().size();
    // With no primary screen the size falls back to 800 by 600 pixels, which PxToTwips makes 12000
    // by 9000 twips.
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
    // fail only builds the error, so each check below throws it itself.
    auto fail = [&](const QString &reason) {
        return RuntimeError(QStringLiteral("Cannot load the picture \"%1\" from %2: %3.")
                                .arg(fileName, where, reason));
    };
    // The checks run from the most basic to the most specific, so the reason names the first thing
    // wrong before the reader tries to decode anything.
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
    // The default asks the event loop to leave with code 0.
    static std::function<void()> action = [] { QCoreApplication::exit(0); };
    return action;
}

struct RandomState
{
    // Seed 0 makes the sequence repeat from run to run until Randomize is called.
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
    // An empty function brings back the default, so endAction never holds an empty function.
    endAction() = action ? std::move(action) : [] { QCoreApplication::exit(0); };
}

void Randomize()
{
    std::random_device device;
    // XOR mixes 32 random_device bits, shifted high, with the steady clock's tick count.
    randomState().engine.seed((static_cast<std::uint64_t>(device()) << 32)
                              ^ static_cast<std::uint64_t>(
                                  std::chrono::steady_clock::now().time_since_epoch().count()));
}

double Rnd()
{
    RandomState &state = randomState();
    if (state.override)
        return state.override();
    return std::uniform_real_distribution<double>(0.0, 1.0)(state.engine);
}

void SetRandomSource(std::function<double()> source)
{
    // An empty source clears the override and returns Rnd to the engine.
    randomState().override = std::move(source);
}

} // namespace corvane
