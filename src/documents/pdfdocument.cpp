// PDF release documents: Poppler lays out the text of each page; QPDF hands out the image objects
// each page draws, which Poppler's Qt interface does not.

#include "documents/officialdocument.h"

#include "core/runtimeerror.h"

#include <poppler/qt6/poppler-qt6.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFExc.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>

#include <QFile>

#include <array>
#include <future>
#include <set>

namespace corvane {

namespace {

// Smaller pictures are rules, bullets or spacers, never a figure.
constexpr int kMinFigureSide = 32;
// Larger ones are refused rather than decoded into gigabytes.
constexpr qint64 kMaxImagePixels = 64 * 1024 * 1024;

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

std::shared_ptr<Buffer> decodedData(QPDFObjectHandle stream)
{
    // qpdf_dl_all also undoes DCT (JPEG) compression; JPEG 2000 and JBIG2 raise.
    return stream.getStreamData(qpdf_dl_all);
}

QImage decodeImage(QPDFObjectHandle stream, bool asMask = false)
{
    QPDFObjectHandle dict = stream.getDict();
    QPDFObjectHandle widthObject = dict.getKey("/Width");
    QPDFObjectHandle heightObject = dict.getKey("/Height");
    if (!widthObject.isInteger() || !heightObject.isInteger())
        return QImage();
    const int width = widthObject.getIntValueAsInt();
    const int height = heightObject.getIntValueAsInt();
    if (width <= 0 || height <= 0 || static_cast<qint64>(width) * height > kMaxImagePixels)
        return QImage();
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

    const std::shared_ptr<Buffer> data = decodedData(stream);
    const qint64 rowBytes = (static_cast<qint64>(width) * space.components * bits + 7) / 8;
    if (static_cast<qint64>(data->getSize()) < rowBytes * height)
        return QImage();
    const uchar *samples = data->getBuffer();

    // A /Decode of [1 0] inverts gray samples (common for one-bit pictures).
    bool inverted = false;
    QPDFObjectHandle decode = dict.getKey("/Decode");
    if (!space.indexed && space.components == 1 && decode.isArray() && decode.getArrayNItems() >= 2
        && decode.getArrayItem(0).isNumber() && decode.getArrayItem(1).isNumber())
        inverted = decode.getArrayItem(0).getNumericValue() > decode.getArrayItem(1).getNumericValue();

    // A soft mask gives each pixel its opacity; without it, transparent parts would show as
    // black. Figures are shown on white, so the mask is applied here, on white, in one pass.
    QImage alpha;
    QPDFObjectHandle softMask = dict.getKey("/SMask");
    if (!asMask && softMask.isStream()) {
        alpha = decodeImage(softMask, true);
        if (!alpha.isNull() && alpha.size() != QSize(width, height))
            alpha = alpha.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }

    QImage image(width, height, asMask ? QImage::Format_Grayscale8 : QImage::Format_RGB32);
    if (image.isNull())
        return QImage();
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
    for (int y = 0; y < height; ++y) {
        const uchar *row = samples + rowBytes * y;
        if (asMask) {
            uchar *out = image.scanLine(y);
            for (int x = 0; x < width; ++x) {
                const int v = bits == 8 ? row[x] : sampleAt(row, x, bits, true);
                out[x] = static_cast<uchar>(inverted ? 255 - v : v);
            }
            continue;
        }
        auto *out = reinterpret_cast<QRgb *>(image.scanLine(y));
        if (space.indexed) {
            for (int x = 0; x < width; ++x)
                out[x] = palette[bits == 8 ? row[x] : sampleAt(row, x, bits, false)];
            continue;
        }
        for (int x = 0; x < width; ++x) {
            uchar c[4];
            for (int k = 0; k < space.components; ++k) {
                const int v = sampleAt(row, static_cast<qint64>(x) * space.components + k, bits, true);
                c[k] = static_cast<uchar>(inverted ? 255 - v : v);
            }
            out[x] = toRgb(c, space.components);
        }
    }

    if (!alpha.isNull()) {
        // c * a / 255 + (255 - a), rounded: the colour over white.
        const auto onWhite = [](int c, int a) {
            const int t = (c - 255) * a + 128;
            return 255 + ((t + (t >> 8)) >> 8);
        };
        for (int y = 0; y < height; ++y) {
            auto *row = reinterpret_cast<QRgb *>(image.scanLine(y));
            const uchar *opacity = alpha.constScanLine(y);
            for (int x = 0; x < width; ++x) {
                const int a = opacity[x];
                if (a == 255)
                    continue;
                const QRgb c = row[x];
                row[x] = qRgb(onWhite(qRed(c), a), onWhite(qGreen(c), a), onWhite(qBlue(c), a));
            }
        }
    }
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

QList<DocumentImage> readImages(const QString &path)
{
    QList<DocumentImage> result;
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
            } catch (const std::exception &) {
                continue; // a page whose drawing cannot be followed shows no figure
            }
            for (QPDFObjectHandle &object : found) {
                QImage image;
                try {
                    image = decodeImage(object);
                } catch (const std::exception &) {
                    image = QImage();
                }
                QPDFObjectHandle dict = object.getDict();
                QPDFObjectHandle w = dict.getKey("/Width");
                QPDFObjectHandle h = dict.getKey("/Height");
                if (w.isInteger() && h.isInteger()
                    && (w.getIntValueAsInt() < kMinFigureSide || h.getIntValueAsInt() < kMinFigureSide))
                    continue;
                // The line is the page number until the text's lines are known.
                result << DocumentImage{QStringLiteral("page %1").arg(pageNumber), image, pageNumber};
            }
        }
    } catch (const QPDFExc &error) {
        throw RuntimeError(QStringLiteral("it is a damaged PDF: %1").arg(QString::fromStdString(error.getMessageDetail())));
    } catch (const std::exception &error) {
        throw RuntimeError(QStringLiteral("it is a damaged PDF: %1").arg(QString::fromLocal8Bit(error.what())));
    }
    return result;
}

} // namespace

OfficialDocument ReadPdfDocument(const QString &path, const DocumentProgress &progress)
{
    // Poppler's own complaints about damaged files would reach the terminal raw.
    Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant());
    const std::unique_ptr<Poppler::Document> pdf = Poppler::Document::load(path);
    if (!pdf)
        throw RuntimeError(QStringLiteral("it is a damaged PDF, or not a PDF at all"));
    if (pdf->isLocked())
        throw RuntimeError(QStringLiteral("the PDF is encrypted with a password"));

    // The images come from QPDF on a second thread while Poppler lays out the text.
    std::future<QList<DocumentImage>> images = std::async(std::launch::async, readImages, path);

    OfficialDocument document;
    document.kind = DocumentKind::Pdf;
    const int pages = pdf->numPages();
    // The images take about as long as a tenth of the pages.
    const int total = pages + pages / 10 + 1;
    for (int i = 0; i < pages; ++i) {
        document.pageStarts << static_cast<int>(document.lines.size());
        const std::unique_ptr<Poppler::Page> page = pdf->page(i);
        if (page) {
            const QString text = page->text(QRectF(), Poppler::Page::PhysicalLayout);
            for (QStringView line : QStringView(text).split(QLatin1Char('\n'))) {
                while (line.endsWith(QLatin1Char('\r')) || line.endsWith(QLatin1Char('\f')))
                    line.chop(1);
                // The layout's runs of spaces for centring and justification are no content.
                const QString simplified = line.toString().simplified();
                if (!simplified.isEmpty())
                    document.lines << simplified;
            }
        }
        if (progress)
            progress(i + 1, total);
    }
    document.images = images.get();
    for (DocumentImage &image : document.images)
        image.line = image.line >= 1 && image.line <= document.pageStarts.size()
                         ? document.pageStarts.at(image.line - 1)
                         : 0;
    if (progress)
        progress(total, total);
    return document;
}

} // namespace corvane
