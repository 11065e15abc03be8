// PDF release documents: Poppler lays out the text of each page; QPDF hands out the image objects
// each page draws, which Poppler's Qt interface does not. Both run in a child process with a
// memory limit: a small file may make either of them take gigabytes (millions of saved graphics
// states, a content stream that unpacks without end), and Poppler ends the process when memory
// runs out. The child sends the text and the list of images; a picture is decoded here, by QPDF,
// when it is needed.

#include "documents/officialdocument.h"

#include "core/runtimeerror.h"

#include <poppler/qt6/poppler-qt6.h>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QFile>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <future>
#include <memory>
#include <new>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace corvane {

namespace {

// Smaller pictures are rules, bullets or spacers, never a figure.
constexpr int kMinFigureSide = 32;

RuntimeError tooLarge(const QString &name, qint64 width, qint64 height)
{
    return RuntimeError(QStringLiteral("refused: the picture on %1 has %2 x %3 pixels, more than the %4 "
                                       "million a picture may have")
                            .arg(name)
                            .arg(width)
                            .arg(height)
                            .arg(kMaxPicturePixels / 1'000'000));
}

// The colour model of an image's samples.
struct ColorSpace
{
    int components = 0;  // 1 gray, 3 RGB, 4 CMYK; 0 when not understood
    bool indexed = false;
    int baseComponents = 0;
    int highest = 0;     // highest index of the palette
    QByteArray palette;  // baseComponents bytes per entry
};

int componentsOfName(const std::string &name)
{
    if (name == "/DeviceGray" || name == "/CalGray" || name == "/G")
        return 1;
    if (name == "/DeviceRGB" || name == "/CalRGB" || name == "/RGB" || name == "/Lab")
        return 3;
    if (name == "/DeviceCMYK" || name == "/CMYK")
        return 4;
    return 0;
}

ColorSpace colorSpaceOf(QPDFObjectHandle cs, int depth = 0)
{
    ColorSpace space;
    if (depth > 4)
        return space;
    if (cs.isName()) {
        space.components = componentsOfName(cs.getName());
        return space;
    }
    if (!cs.isArray() || cs.getArrayNItems() < 1 || !cs.getArrayItem(0).isName())
        return space;
    const std::string family = cs.getArrayItem(0).getName();
    if (family == "/ICCBased" && cs.getArrayNItems() >= 2 && cs.getArrayItem(1).isStream()) {
        QPDFObjectHandle n = cs.getArrayItem(1).getDict().getKey("/N");
        space.components = n.isInteger() ? n.getIntValueAsInt() : 0;
        if (space.components != 1 && space.components != 3 && space.components != 4)
            space.components = 0;
    } else if ((family == "/Indexed" || family == "/I") && cs.getArrayNItems() >= 4) {
        const ColorSpace base = colorSpaceOf(cs.getArrayItem(1), depth + 1);
        QPDFObjectHandle highest = cs.getArrayItem(2);
        QPDFObjectHandle lookup = cs.getArrayItem(3);
        if (base.components == 0 || base.indexed || !highest.isInteger())
            return space;
        space.highest = qBound(0, highest.getIntValueAsInt(), 255);
        if (lookup.isString()) {
            const std::string bytes = lookup.getStringValue();
            space.palette = QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
        } else if (lookup.isStream()) {
            const std::shared_ptr<Buffer> data = lookup.getStreamData(qpdf_dl_generalized);
            space.palette = QByteArray(reinterpret_cast<const char *>(data->getBuffer()),
                                       static_cast<qsizetype>(data->getSize()));
        } else {
            return space;
        }
        space.indexed = true;
        space.components = 1;
        space.baseComponents = base.components;
    } else {
        space.components = componentsOfName(family);
    }
    return space;
}

QRgb toRgb(const uchar *c, int components)
{
    switch (components) {
    case 1:
        return qRgb(c[0], c[0], c[0]);
    case 3:
        return qRgb(c[0], c[1], c[2]);
    case 4: {
        const auto channel = [&](int v) { return 255 - qMin(255, v + c[3]); };
        return qRgb(channel(c[0]), channel(c[1]), channel(c[2]));
    }
    default:
        return qRgb(0, 0, 0);
    }
}

// Sample `index` of a row packed at `bits` bits per sample, scaled to 0-255 (indexes unscaled).
int sampleAt(const uchar *row, qint64 index, int bits, bool scale)
{
    int value = 0;
    int maximum = 255;
    switch (bits) {
    case 8:
        return row[index];
    case 16:
        return row[index * 2];
    case 1:
    case 2:
    case 4: {
        const qint64 bit = index * bits;
        value = (row[bit / 8] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
        maximum = (1 << bits) - 1;
        break;
    }
    default:
        return 0;
    }
    return scale ? value * 255 / maximum : value;
}

// Takes the decoded samples of an image as they come and hands on one row at a time, so that
// only the row is held; what comes after the last row is dropped.
class RowSink : public Pipeline
{
public:
    RowSink(qint64 rowBytes, int rows, std::function<void(int, const uchar *)> onRow)
        : Pipeline("image rows", nullptr)
        , m_row(static_cast<size_t>(rowBytes))
        , m_rows(rows)
        , m_onRow(std::move(onRow))
    {
    }
    void write(unsigned char const *data, size_t length) override
    {
        while (length > 0 && m_done < m_rows) {
            const size_t n = std::min(length, m_row.size() - m_filled);
            std::memcpy(m_row.data() + m_filled, data, n);
            m_filled += n;
            data += n;
            length -= n;
            if (m_filled == m_row.size()) {
                m_onRow(m_done++, m_row.data());
                m_filled = 0;
            }
        }
    }
    void finish() override {}
    int rowsDone() const { return m_done; }

private:
    std::vector<uchar> m_row;
    size_t m_filled = 0;
    int m_rows = 0;
    int m_done = 0;
    std::function<void(int, const uchar *)> m_onRow;
};

// Decodes an image object; `name` says where it stands, for a refusal. A soft mask gives each
// pixel its opacity; without it, transparent parts would show as black. Figures are shown on
// white, so the mask is applied here, on white, as the rows come.
QImage decodeImage(QPDFObjectHandle stream, const QString &name, bool asMask = false)
{
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle widthObject = dict.getKey("/Width");
    QPDFObjectHandle heightObject = dict.getKey("/Height");
    if (!widthObject.isInteger() || !heightObject.isInteger())
        return QImage();
    const qint64 declaredWidth = widthObject.getIntValue();
    const qint64 declaredHeight = heightObject.getIntValue();
    if (declaredWidth <= 0 || declaredHeight <= 0)
        return QImage();
    if (declaredWidth * declaredHeight > kMaxPicturePixels)
        throw tooLarge(name, declaredWidth, declaredHeight);
    const int width = static_cast<int>(declaredWidth);
    const int height = static_cast<int>(declaredHeight);
    QPDFObjectHandle maskFlag = dict.getKey("/ImageMask");
    if (maskFlag.isBool() && maskFlag.getBoolValue())
        return QImage(); // a stencil paints with the current colour: no picture of its own
    QPDFObjectHandle bitsObject = dict.getKey("/BitsPerComponent");
    const int bits = bitsObject.isInteger() ? bitsObject.getIntValueAsInt() : 8;
    if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16)
        return QImage();
    const ColorSpace space = asMask ? ColorSpace{1, false, 0, 0, {}} : colorSpaceOf(dict.getKey("/ColorSpace"));
    if (space.components == 0)
        return QImage();
    if (space.indexed && bits == 16)
        return QImage();
    const qint64 rowBytes = (static_cast<qint64>(width) * space.components * bits + 7) / 8;

    // A /Decode of [1 0] inverts gray samples (common for one-bit pictures).
    bool inverted = false;
    QPDFObjectHandle decode = dict.getKey("/Decode");
    if (!space.indexed && space.components == 1 && decode.isArray() && decode.getArrayNItems() >= 2
        && decode.getArrayItem(0).isNumber() && decode.getArrayItem(1).isNumber())
        inverted = decode.getArrayItem(0).getNumericValue() > decode.getArrayItem(1).getNumericValue();

    QImage alpha;
    QPDFObjectHandle softMask = dict.getKey("/SMask");
    if (!asMask && softMask.isStream()) {
        alpha = decodeImage(softMask, name, true);
        if (!alpha.isNull() && alpha.size() != QSize(width, height))
            alpha = alpha.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QImage image(width, height, asMask ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        throw std::bad_alloc();
    // The palette once as colours, every byte value clamped to it, not looked up pixel by pixel.
    std::array<QRgb, 256> palette{};
    if (space.indexed) {
        for (int index = 0; index < 256; ++index) {
            const qsizetype at = static_cast<qsizetype>(qMin(index, space.highest)) * space.baseComponents;
            palette[index] = at + space.baseComponents <= space.palette.size()
                                 ? toRgb(reinterpret_cast<const uchar *>(space.palette.constData()) + at,
                                         space.baseComponents)
                                 : qRgb(0, 0, 0);
        }
    }
    // c * a / 255 + (255 - a), rounded: the colour over white.
    const auto onWhite = [](int c, int a) {
        const int t = (c - 255) * a + 128;
        return 255 + ((t + (t >> 8)) >> 8);
    };
    const auto convertRow = [&](int y, const uchar *row) {
        if (asMask) {
            uchar *out = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const int v = bits == 8 ? row[x] : sampleAt(row, x, bits, true);
                out[x] = static_cast<uchar>(inverted ? 255 - v : v);
            }
            return;
        }
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (space.indexed) {
            for (int x = 0; x < width; ++x)
                out[x] = palette[bits == 8 ? row[x] : sampleAt(row, x, bits, false)];
        } else {
            for (int x = 0; x < width; ++x) {
                uchar c[4];
                for (int k = 0; k < space.components; ++k) {
                    const int v = sampleAt(row, static_cast<qint64>(x) * space.components + k, bits, true);
                    c[k] = static_cast<uchar>(inverted ? 255 - v : v);
                }
                out[x] = toRgb(c, space.components);
            }
        }
        if (alpha.isNull())
            return;
        const uchar *opacity = alpha.constScanLine(y);
        for (int x = 0; x < width; ++x) {
            const int a = opacity[x];
            if (a == 255)
                continue;
            const QRgb c = out[x];
            out[x] = qRgb(onWhite(qRed(c), a), onWhite(qGreen(c), a), onWhite(qBlue(c), a));
        }
    };
    // qpdf_dl_all also undoes DCT (JPEG) compression; JPEG 2000 and JBIG2 are not undone.
    RowSink rows(rowBytes, height, convertRow);
    bool filtered = false;
    if (!stream.pipeStreamData(&rows, &filtered, 0, qpdf_dl_all, true, false) || !filtered
        || rows.rowsDone() < height)
        return QImage();
    return image;
}

// The names a content stream draws with "Do", in drawing order.
class DrawnObjects : public QPDFObjectHandle::ParserCallbacks
{
public:
    std::vector<std::string> names;

    void handleObject(QPDFObjectHandle object) override
    {
        if (object.isOperator() && object.getOperatorValue() == "Do" && m_last.isName())
            names.push_back(m_last.getName());
        m_last = object;
    }
    void handleEOF() override {}

private:
    QPDFObjectHandle m_last;
};

// The image objects a page or form draws, in drawing order, each once in the document.
void collectImages(QPDFPageObjectHelper holder, int depth, std::set<QPDFObjGen> &seen,
                   std::vector<QPDFObjectHandle> &found)
{
    std::map<std::string, QPDFObjectHandle> images = holder.getImages();
    std::map<std::string, QPDFObjectHandle> forms = holder.getFormXObjects();
    // Most pages are text only: their drawing need not be followed at all.
    if (images.empty() && forms.empty())
        return;
    DrawnObjects drawn;
    holder.parseContents(&drawn);
    for (const std::string &name : drawn.names) {
        if (auto image = images.find(name); image != images.end()) {
            if (seen.insert(image->second.getObjGen()).second)
                found.push_back(image->second);
        } else if (auto form = forms.find(name); form != forms.end() && depth < 8) {
            if (seen.insert(form->second.getObjGen()).second)
                collectImages(QPDFPageObjectHelper(form->second), depth + 1, seen, found);
        }
    }
}

// An image object a page draws, as the child finds it.
struct ImageEntry
{
    int page = 0; // from 1
    int object = 0;
    int generation = 0;
};

std::vector<ImageEntry> listImages(const QString &path)
{
    std::vector<ImageEntry> result;
    QPDF pdf;
    pdf.setSuppressWarnings(true);
    try {
        pdf.processFile(QFile::encodeName(path).constData());
        std::set<QPDFObjGen> seen;
        int pageNumber = 0;
        for (QPDFPageObjectHelper &page : QPDFPageDocumentHelper(pdf).getAllPages()) {
            ++pageNumber;
            std::vector<QPDFObjectHandle> found;
            try {
                collectImages(page, 0, seen, found);
            } catch (const std::bad_alloc &) {
                throw;
            } catch (const std::exception &) {
                continue; // a page whose drawing cannot be followed shows no figure
            }
            for (QPDFObjectHandle &object : found) {
                QPDFObjectHandle dict = object.getDict();
                QPDFObjectHandle w = dict.getKey("/Width");
                QPDFObjectHandle h = dict.getKey("/Height");
                if (w.isInteger() && h.isInteger()
                    && (w.getIntValue() < kMinFigureSide || h.getIntValue() < kMinFigureSide))
                    continue;
                result.push_back({pageNumber, object.getObjectID(), object.getGeneration()});
            }
        }
    } catch (const QPDFExc &error) {
        throw RuntimeError(QStringLiteral("it is a damaged PDF: %1").arg(QString::fromStdString(error.getMessageDetail())));
    } catch (const std::bad_alloc &) {
        throw;
    } catch (const std::exception &error) {
        throw RuntimeError(QStringLiteral("it is a damaged PDF: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    return result;
}

// What the child sends, one frame after another: a kind, a length and that many bytes.
enum class Frame : char {
    Pages = 'N',   // the number of pages (4 bytes)
    Text = 'T',    // the text of the next page (UTF-8)
    Image = 'I',   // an ImageEntry (3 x 4 bytes)
    Done = 'D',    // all sent
    Failure = 'F', // why the document cannot be read (UTF-8); nothing follows
};

// Exit status of a child that ran out of memory where it could tell.
constexpr int kChildOutOfMemory = 3;

bool writeAll(int fd, const char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool readAll(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::read(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void sendFrame(int fd, Frame kind, const QByteArray &payload)
{
    const char head[5] = {static_cast<char>(kind), static_cast<char>(payload.size() >> 24),
                          static_cast<char>(payload.size() >> 16), static_cast<char>(payload.size() >> 8),
                          static_cast<char>(payload.size())};
    if (!writeAll(fd, head, sizeof head) || !writeAll(fd, payload.constData(), static_cast<size_t>(payload.size())))
        ::_exit(1); // the reader is gone
}

QByteArray numbers(std::initializer_list<int> values)
{
    QByteArray bytes;
    for (const int value : values) {
        for (int shift = 24; shift >= 0; shift -= 8)
            bytes += static_cast<char>(value >> shift);
    }
    return bytes;
}

int numberAt(const QByteArray &bytes, int index)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData()) + index * 4;
    return static_cast<int>((quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]));
}

// The child: lays out the text of every page while QPDF lists the images on a second thread,
// and sends both. Never returns.
[[noreturn]] void survey(const QString &path, int out, qint64 memory)
{
    // Nothing of the child reaches the terminal, Poppler's last words on memory included.
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) {
        ::dup2(null, STDOUT_FILENO);
        ::dup2(null, STDERR_FILENO);
    }
    MemoryBudget::limitTo(memory);
    try {
        Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
        const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
        if (!pdf)
            throw RuntimeError(QStringLiteral("it is a damaged PDF, or not a PDF at all"));
        if (pdf->isLocked())
            throw RuntimeError(QStringLiteral("the PDF is encrypted with a password"));
        std::future<std::vector<ImageEntry>> images = std::async(std::launch::async, listImages, path);
        const int pages = pdf->numPages();
        sendFrame(out, Frame::Pages, numbers({pages}));
        for (int i = 0; i < pages; ++i) {
            const std::unique_ptr<Poppler::Page> page = pdf->page(i);
            sendFrame(out, Frame::Text, page ? page->text(QRectF(), Poppler::Page::PhysicalLayout).toUtf8() : QByteArray());
        }
        for (const ImageEntry &image : images.get())
            sendFrame(out, Frame::Image, numbers({image.page, image.object, image.generation}));
        sendFrame(out, Frame::Done, QByteArray());
    } catch (const std::bad_alloc &) {
        ::_exit(kChildOutOfMemory);
    } catch (const RuntimeError &error) {
        sendFrame(out, Frame::Failure, error.message().toUtf8());
    } catch (const std::exception &error) {
        sendFrame(out, Frame::Failure, QStringLiteral("it is a damaged PDF: %1").arg(QString::fromLocal8Bit(error.what())).toUtf8());
    }
    ::_exit(0);
}

// The child process and the reading end of its pipe; ended and reaped however reading ends.
class SurveyProcess
{
public:
    SurveyProcess(const QString &path, qint64 memory)
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0)
            throw RuntimeError(QStringLiteral("it cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(fds[0]);
            survey(path, fds[1], memory);
        }
        ::close(fds[1]);
        m_fd = fds[0];
        if (m_pid < 0) {
            ::close(m_fd);
            throw RuntimeError(QStringLiteral("it cannot be read: %1").arg(QString::fromLocal8Bit(std::strerror(errno))));
        }
    }
    ~SurveyProcess()
    {
        ::close(m_fd);
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    SurveyProcess(const SurveyProcess &) = delete;
    SurveyProcess &operator=(const SurveyProcess &) = delete;

    // The next frame; false when the child ended without sending one.
    bool next(Frame &kind, QByteArray &payload)
    {
        char head[5];
        if (!readAll(m_fd, head, sizeof head))
            return false;
        kind = static_cast<Frame>(head[0]);
        const auto *b = reinterpret_cast<const uchar *>(head + 1);
        const quint32 size = (quint32(b[0]) << 24) | (quint32(b[1]) << 16) | (quint32(b[2]) << 8) | quint32(b[3]);
        payload.resize(static_cast<qsizetype>(size));
        return readAll(m_fd, payload.data(), size);
    }

    // Why the child ended before it was done.
    QString failure(qint64 memory)
    {
        int status = 0;
        rusage usage{};
        const pid_t pid = std::exchange(m_pid, -1);
        if (::wait4(pid, &status, 0, &usage) != pid)
            return QStringLiteral("it is a damaged PDF: reading it failed");
        // Out of memory shows as our exit status, or as a signal (Poppler aborts, a stack cannot
        // grow) once the child has come near its limit.
        const bool nearLimit = static_cast<qint64>(usage.ru_maxrss) * 1024 >= memory / 2;
        if ((WIFEXITED(status) && WEXITSTATUS(status) == kChildOutOfMemory) || (WIFSIGNALED(status) && nearLimit))
            return NeedsMoreMemory(memory);
        if (WIFSIGNALED(status))
            return QStringLiteral("it is a damaged PDF: laying out its text failed (%1)")
                .arg(QString::fromLocal8Bit(::strsignal(WTERMSIG(status))));
        return QStringLiteral("it is a damaged PDF: reading it failed");
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
};

// The PDF a picture is decoded from, opened once, when the first picture is needed.
class PictureSource
{
public:
    explicit PictureSource(QString path) : m_path(std::move(path)) {}

    QImage decode(int object, int generation, const QString &name)
    {
        try {
            if (!m_pdf) {
                m_pdf = std::make_unique<QPDF>();
                m_pdf->setSuppressWarnings(true);
                m_pdf->processFile(QFile::encodeName(m_path).constData());
            }
            QPDFObjectHandle image = m_pdf->getObjectByID(object, generation);
            if (!image.isStream())
                return QImage();
            return decodeImage(image, name);
        } catch (const RuntimeError &) {
            throw;
        } catch (const std::bad_alloc &) {
            throw RuntimeError(NeedsMoreMemory());
        } catch (const std::exception &) {
            return QImage();
        }
    }

private:
    QString m_path;
    std::unique_ptr<QPDF> m_pdf;
};

} // namespace

OfficialDocument ReadPdfDocument(const QString &path, const DocumentProgress &progress, qint64 memory)
{
    SurveyProcess child(path, memory);
    OfficialDocument document;
    document.kind = DocumentKind::Pdf;
    auto source = std::make_shared<PictureSource>(path);
    int pages = 0;
    int page = 0;
    // The images take about as long as a tenth of the pages.
    int total = 1;
    Frame kind = Frame::Done;
    QByteArray payload;
    for (;;) {
        if (!child.next(kind, payload))
            throw RuntimeError(child.failure(memory));
        if (kind == Frame::Done)
            break;
        switch (kind) {
        case Frame::Failure:
            throw RuntimeError(QString::fromUtf8(payload));
        case Frame::Pages:
            pages = payload.size() == 4 ? numberAt(payload, 0) : 0;
            total = pages + pages / 10 + 1;
            break;
        case Frame::Text: {
            ++page;
            document.pageStarts << static_cast<int>(document.lines.size());
            const QString text = QString::fromUtf8(payload);
            for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
                while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\f')))
                    line.chop(1);
                // The layout's runs of spaces for centring and justification are no content.
                const QString simplified = line.toString().simplified();
                if (!simplified.isEmpty())
                    document.lines << simplified;
            }
            if (progress)
                progress(page, total);
            break;
        }
        case Frame::Image: {
            if (payload.size() != 12)
                break;
            const int onPage = numberAt(payload, 0);
            const int object = numberAt(payload, 1);
            const int generation = numberAt(payload, 2);
            const QString name = QStringLiteral("page %1").arg(onPage);
            document.images << DocumentImage{name, onPage, [source, object, generation, name] {
                                                 return source->decode(object, generation, name);
                                             }};
            break;
        }
        case Frame::Done:
            break;
        }
    }
    // Until now the line of an image was its page number.
    for (DocumentImage &image : document.images)
        image.line = image.line >= 1 && image.line <= document.pageStarts.size()
                         ? document.pageStarts.at(image.line - 1)
                         : 0;
    if (progress)
        progress(total, total);
    return document;
}

} // namespace corvane
