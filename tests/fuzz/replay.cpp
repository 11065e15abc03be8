// Replays inputs through a fuzz target's entry point without libFuzzer: every file named on the
// command line, or every file of the folders named. The suite runs each target over its seeds
// and its findings, so an input that once broke the code stays a test. The first argument is the
// seeds: missing or empty, the replay fails, for a replay of nothing passes whatever the code
// does; the findings may not exist yet.

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int *argc, char ***argv);

int main(int argc, char *argv[])
{
    if (LLVMFuzzerInitialize)
        LLVMFuzzerInitialize(&argc, &argv);
    int replayed = 0;
    const auto replay = [&replayed](const QString &path) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read %s\n", qPrintable(path));
            return false;
        }
        const QByteArray bytes = file.readAll();
        std::printf("%s\n", qPrintable(path));
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                               static_cast<std::size_t>(bytes.size()));
        ++replayed;
        return true;
    };
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SEEDS [INPUT...]\n", argv[0]);
        return 1;
    }
    for (int i = 1; i < argc; ++i) {
        const QString path = QFile::decodeName(argv[i]);
        const int before = replayed;
        if (i == 1 && !QFileInfo::exists(path)) {
            std::fprintf(stderr, "the seeds %s are missing\n", qPrintable(path));
            return 1;
        }
        if (QFileInfo(path).isDir()) {
            const QDir dir(path);
            for (const QString &name : dir.entryList(QDir::Files, QDir::Name)) {
                if (!replay(dir.filePath(name)))
                    return 1;
            }
        } else if (QFileInfo::exists(path) && !replay(path)) {
            return 1;
        }
        if (i == 1 && replayed == before) {
            std::fprintf(stderr, "the seeds %s hold no input\n", qPrintable(path));
            return 1;
        }
    }
    std::printf("replayed %d inputs\n", replayed);
    return 0;
}
