#include "platform/rtfreader.h"

#include "core/text.h"

#include <QColor>
#include <QHash>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace corvane {

namespace {

// Numbers saturate here while being read; each use clamps further to what it can mean.
constexpr qint64 kMaxParameter = 1'000'000'000;
// 24 half points is 12 points: the size that \plain, and \fs without a positive parameter, return
// to.
constexpr int kDefaultHalfPoints = 24;
// Colour entries past this count are dropped, so a \cf pointing beyond them falls back to the
// automatic colour in charFormat's range check.
constexpr int kMaxColours = 4096;
// Font names are cut at this many characters; the rest of the name is read and ignored.
constexpr int kMaxFontName = 256;

// Every code page is read as Windows-1252, the one our files declare; for another, a wrong
// guess costs only the accented letters of 8-bit bytes and \'hh escapes, never the structure.
// A byte the code page leaves open is shown as the replacement character.
char16_t FromCp1252(unsigned char byte)
{
    return IsDefinedInWindows1252(byte) ? FromWindows1252(byte) : char16_t(0xFFFD);
}

// ASCII letters only, with no locale involved: a control word ends at the first byte that is not
// one of these.
bool IsLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Gives -1 for anything but a hex digit, which symbol takes as a malformed \' escape.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Where characters go: Text builds paragraphs, Skip drops everything until its group closes, and
// the two table destinations collect entries instead of text.
enum class Dest : quint8 { Text, Skip, FontTable, ColourTable };

// The format of a run. Equality lets appendText extend the last run instead of starting a new one
// whenever the format has not changed.
struct CharProps
{
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strike = false;
    bool hidden = false;
    qint8 script = 0; // 1 superscript, -1 subscript
    int halfPoints = kDefaultHalfPoints;
    int colour = -1; // index into the colour table; -1 is automatic
    int font = -1; // -1 is the document's default font
    bool operator==(const CharProps &) const = default;
};

// Indents and spacing stay in twips as read; blockFormat converts and clamps them.
struct ParaProps
{
    Qt::Alignment align = Qt::AlignLeft;
    bool inTable = false;
    int leftTw = 0;
    int rightTw = 0;
    int firstTw = 0;
    int beforeTw = 0;
    int afterTw = 0;
};

struct State
{
    Dest dest = Dest::Text;
    CharProps chr;
    ParaProps para;
    int uc = 1;
};

// Text of a single character format within a paragraph.
struct Run
{
    QString text;
    CharProps props;
};

// A paragraph's props and mark are taken from the state when it ends, not when it begins.
struct Para
{
    std::vector<Run> runs;
    ParaProps props;
    CharProps mark; // the paragraph mark's format sets the height of an empty line
};

struct Cell
{
    std::vector<Para> paras;
};

// cellx holds the right edges in twips from \cellx; left comes from \trleft. Both are copied in at
// endRow from the row definition current then.
struct Row
{
    std::vector<Cell> cells;
    std::vector<int> cellx;
    int left = 0;
};

enum class Kw : quint8 {
    SkipDest,
    FontTable,
    ColourTable,
    Char,
    Deff,
    Uc,
    U,
    Bin,
    Par,
    Line,
    Tab,
    Pard,
    Plain,
    Bold,
    Italic,
    Underline,
    UlNone,
    Strike,
    Hidden,
    Super,
    Sub,
    NoSuperSub,
    FontSize,
    Colour,
    Font,
    AlignLeft,
    AlignCentre,
    AlignRight,
    AlignJustify,
    LeftIndent,
    RightIndent,
    FirstIndent,
    SpaceBefore,
    SpaceAfter,
    Trowd,
    Cellx,
    Trleft,
    InTable,
    Cell,
    Row,
    NestCell,
    NestRow,
    Red,
    Green,
    Blue,
};

// ch is used only by Kw::Char, the character that keyword inserts.
struct Keyword
{
    Kw kw;
    char16_t ch = 0;
};

// Built once, on the first call. The keys are views of string literals, which live for the whole
// program. Lookup is case-sensitive, so an upper-case control word is unknown and ignored.
const std::unordered_map<std::string_view, Keyword> &Keywords()
{
    static const std::unordered_map<std::string_view, Keyword> table = [] {
        std::unordered_map<std::string_view, Keyword> t;
        // Destinations whose text is not part of the page.
        for (const char *word :
             {"aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnid",
              "atnparent", "atnref", "atntime", "atrfend", "atrfstart", "author", "bkmkend",
              "bkmkstart", "buptim", "category", "comment", "company", "creatim", "datastore",
              "do", "doccomm", "docvar", "falt", "filetbl", "fldinst", "footer", "footerf",
              "footerl", "footerr", "footnote", "ftncn", "ftnsep", "ftnsepc", "generator",
              "header", "headerf", "headerl", "headerr", "hlinkbase", "info", "keywords",
              "latentstyles", "listoverridetable", "listtable", "manager", "nesttableprops",
              "nonshppict", "objclass", "objdata", "objname", "operator", "panose", "pgdsctbl",
              "pict", "pn", "printim", "private", "revtbl", "revtim", "rsidtbl", "rxe",
              "stylesheet", "subject", "tc", "template", "themedata", "title", "txe",
              "userprops", "xe", "xmlnstbl"})
            t.emplace(word, Keyword{Kw::SkipDest});
        const std::pair<const char *, char16_t> chars[] = {
            {"bullet", 0x2022},   {"emdash", 0x2014},    {"endash", 0x2013},
            {"lquote", 0x2018},   {"rquote", 0x2019},    {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"emspace", 0x2003},  {"enspace", 0x2002},
            {"qmspace", 0x2005},  {"zwj", 0x200D},       {"zwnj", 0x200C},
        };
        for (const auto &[word, ch] : chars)
            t.emplace(word, Keyword{Kw::Char, ch});
        // Every underline style reads as plain underline.
        for (const char *word :
             {"ul", "uld", "uldash", "uldashd", "uldashdd", "uldb", "ulhwave", "ulldash", "ulth",
              "ulthd", "ulthdash", "ulthdashd", "ulthdashdd", "ulthldash", "ululdbwave", "ulw",
              "ulwave"})
            t.emplace(word, Keyword{Kw::Underline});
        // \sect and \page only end a paragraph here, the same as \par.
        const std::pair<const char *, Kw> words[] = {
            {"fonttbl", Kw::FontTable}, {"colortbl", Kw::ColourTable}, {"deff", Kw::Deff},
            {"uc", Kw::Uc},            {"u", Kw::U},                  {"bin", Kw::Bin},
            {"par", Kw::Par},          {"sect", Kw::Par},             {"page", Kw::Par},
            {"line", Kw::Line},        {"tab", Kw::Tab},              {"pard", Kw::Pard},
            {"plain", Kw::Plain},      {"b", Kw::Bold},               {"i", Kw::Italic},
            {"ulnone", Kw::UlNone},    {"strike", Kw::Strike},        {"v", Kw::Hidden},
            {"super", Kw::Super},      {"sub", Kw::Sub},              {"nosupersub", Kw::NoSuperSub},
            {"fs", Kw::FontSize},      {"cf", Kw::Colour},            {"f", Kw::Font},
            {"ql", Kw::AlignLeft},     {"qc", Kw::AlignCentre},       {"qr", Kw::AlignRight},
            {"qj", Kw::AlignJustify},  {"li", Kw::LeftIndent},        {"ri", Kw::RightIndent},
            {"fi", Kw::FirstIndent},   {"sb", Kw::SpaceBefore},       {"sa", Kw::SpaceAfter},
            {"trowd", Kw::Trowd},      {"cellx", Kw::Cellx},          {"trleft", Kw::Trleft},
            {"intbl", Kw::InTable},    {"cell", Kw::Cell},            {"row", Kw::Row},
            {"nestcell", Kw::NestCell}, {"nestrow", Kw::NestRow},     {"red", Kw::Red},
            {"green", Kw::Green},      {"blue", Kw::Blue},
        };
        for (const auto &[word, kw] : words)
            t.emplace(word, Keyword{kw});
        return t;
    }();
    return table;
}

// Characters that QTextDocument keeps for its own structure, and halves of surrogate pairs
// that lost their partner, would corrupt the document; they show as the replacement mark.
QString Sanitised(QString text)
{
    // A valid high-low surrogate pair is kept whole by stepping over its second half; any other
    // surrogate, and each listed structural code, is replaced in place.
    const qsizetype n = text.size();
    QChar *d = text.data();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = d[i].unicode();
        if (QChar::isHighSurrogate(u) && i + 1 < n && QChar::isLowSurrogate(d[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(u) || u == QChar::ParagraphSeparator || u == 0xFDD0 || u == 0xFDD1
            || u == QChar::ObjectReplacementCharacter)
            d[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Clamps the result into [lowPx, highPx], so an extreme indent or spacing value cannot push text
// far out of view.
qreal TwipsToPixels(int twips, int lowPx, int highPx)
{
    return std::clamp(twips / qreal(RtfReader::kTwipsPerPixel), qreal(lowPx), qreal(highPx));
}

// Holds a raw pointer into the caller's QByteArray, which must outlive it; read builds and runs it
// within a single expression.
class Reader
{
public:
    Reader(const QByteArray &data, qsizetype start, QTextDocument *doc)
        : m_data(data.constData()), m_size(data.size()), m_pos(start), m_cursor(doc)
    {
    }

    void run()
    {
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c == '{') {
                ++m_pos;
                openGroup();
            } else if (c == '}') {
                ++m_pos;
                if (!closeGroup())
                    break; // the outermost group is closed: what follows is not part of the file
            } else if (c == '\\') {
                ++m_pos;
                control();
            } else if (c == '\r' || c == '\n') {
                ++m_pos;
            } else if (m_ucSkip > 0) {
                ++m_pos;
                --m_ucSkip;
            } else if (m_st.dest == Dest::Text) {
                plainRun();
            } else {
                ++m_pos;
                character(FromCp1252(static_cast<unsigned char>(c)));
            }
        }
        finish();
    }

private:
    // A group boundary cancels any fallback still pending. Past the depth limit only a counter
    // rises: those groups share the deepest state, and closeGroup pops nothing until the counter
    // is back at zero.
    void openGroup()
    {
        m_ucSkip = 0;
        if (int(m_stack.size()) >= RtfReader::kMaxGroupDepth) {
            ++m_overflow;
            return;
        }
        m_stack.push_back(m_st);
    }

    // The first '{' pushes the initial state, so the stack holds one entry while the outermost
    // group is open. Closing that group returns false with m_st left as it is, and run stops
    // there.
    bool closeGroup()
    {
        m_ucSkip = 0;
        if (m_overflow > 0) {
            --m_overflow;
            return true;
        }
        if (m_st.dest == Dest::FontTable)
            commitFont(); // an entry may end with its group instead of a semicolon
        // The outermost group ends the document; its state stays for the last paragraph.
        if (m_stack.size() <= 1)
            return false;
        m_st = m_stack.back();
        m_stack.pop_back();
        return true;
    }

    // Reads letters, then an optional '-' and digits, then eats one space delimiter. For "\fs28
    // Hello" the word is "fs", the parameter is 28, and "Hello" begins at the H. An unknown word
    // is skipped together with its parameter and counts as one fallback character.
    void control()
    {
        if (m_pos >= m_size)
            return;
        const char c = m_data[m_pos];
        if (!IsLetter(c)) {
            ++m_pos;
            symbol(c);
            return;
        }
        const qsizetype start = m_pos;
        while (m_pos < m_size && IsLetter(m_data[m_pos]))
            ++m_pos;
        const std::string_view word(m_data + start, size_t(m_pos - start));
        bool negative = false;
        // A '-' counts as a sign only before a digit; otherwise it stays in the input and is read
        // as text.
        if (m_pos + 1 < m_size && m_data[m_pos] == '-' && IsDigit(m_data[m_pos + 1])) {
            negative = true;
            ++m_pos;
        }
        bool hasParam = false;
        qint64 value = 0;
        while (m_pos < m_size && IsDigit(m_data[m_pos])) {
            hasParam = true;
            // Digits stop adding once the value reaches the cap, so a long digit string cannot
            // overflow. The later min keeps the result within ±1e9, which fits an int.
            if (value < kMaxParameter)
                value = value * 10 + (m_data[m_pos] - '0');
            ++m_pos;
        }
        value = std::min(value, kMaxParameter);
        const int param = int(negative ? -value : value);
        if (m_pos < m_size && m_data[m_pos] == ' ')
            ++m_pos;

        const auto &keywords = Keywords();
        const auto it = keywords.find(word);
        if (it == keywords.end()) {
            if (m_ucSkip > 0)
                --m_ucSkip;
            return;
        }
        if (it->second.kw == Kw::Bin) {
            // Binary data may hold braces and backslashes, so it is stepped over by count.
            m_pos += std::clamp<qsizetype>(param, 0, m_size - m_pos);
            if (m_ucSkip > 0)
                --m_ucSkip;
            return;
        }
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        keyword(it->second, hasParam, param);
    }

    // Handles a backslash followed by a non-letter. For \'hh, two hex digits give one code-page
    // byte. If either digit is missing, nothing is consumed beyond the quote, and the following
    // bytes read as ordinary text.
    void symbol(char c)
    {
        if (c == '\'') {
            const int hi = m_pos < m_size ? HexValue(m_data[m_pos]) : -1;
            const int lo = m_pos + 1 < m_size ? HexValue(m_data[m_pos + 1]) : -1;
            if (hi < 0 || lo < 0)
                return;
            m_pos += 2;
            if (m_ucSkip > 0) {
                --m_ucSkip;
                return;
            }
            character(FromCp1252(static_cast<unsigned char>(hi * 16 + lo)));
            return;
        }
        if (m_ucSkip > 0) {
            --m_ucSkip;
            return;
        }
        switch (c) {
        case '\\':
        case '{':
        case '}':
            character(char16_t(c));
            break;
        case '~':
            character(0x00A0);
            break;
        case '-':
            character(0x00AD);
            break;
        case '_':
            character(0x2011);
            break;
        case '*':
            // Every starred destination is optional, and none holds text for the page.
            m_st.dest = Dest::Skip;
            break;
        // A backslash before a line end breaks the paragraph, but only in text.
        case '\r':
        case '\n':
            if (m_st.dest == Dest::Text)
                endParagraph();
            break;
        default:
            break;
        }
    }

    // A flag turns on with no parameter or with a nonzero one: \b and \b1 set bold, \b0 clears it.
    void keyword(const Keyword &k, bool hasParam, int param)
    {
        const bool on = !hasParam || param != 0;
        switch (m_st.dest) {
        case Dest::Skip:
            return;
        case Dest::FontTable:
            if (k.kw == Kw::Font) {
                commitFont();
                m_fontEntry = param;
                return;
            }
            if (k.kw == Kw::SkipDest) {
                m_st.dest = Dest::Skip;
                return;
            }
            if (k.kw != Kw::U && k.kw != Kw::Uc)
                return;
            break; // font names may be written in \u escapes
        // Components are gathered until character sees ';' and commits the entry; any other
        // keyword is ignored.
        case Dest::ColourTable:
            if (k.kw == Kw::Red)
                m_red = std::clamp(param, 0, 255);
            else if (k.kw == Kw::Green)
                m_green = std::clamp(param, 0, 255);
            else if (k.kw == Kw::Blue)
                m_blue = std::clamp(param, 0, 255);
            else if (k.kw == Kw::SkipDest)
                m_st.dest = Dest::Skip;
            if (k.kw == Kw::Red || k.kw == Kw::Green || k.kw == Kw::Blue)
                m_colourGiven = true;
            return;
        case Dest::Text:
            break;
        }

        CharProps &chr = m_st.chr;
        ParaProps &para = m_st.para;
        switch (k.kw) {
        case Kw::SkipDest:
            m_st.dest = Dest::Skip;
            break;
        case Kw::FontTable:
            m_st.dest = Dest::FontTable;
            m_fontEntry = -1;
            m_fontName.clear();
            break;
        case Kw::ColourTable:
            m_st.dest = Dest::ColourTable;
            m_colours.clear();
            resetColour();
            break;
        case Kw::Char:
            character(k.ch);
            break;
        case Kw::Deff:
            m_defaultFont = param;
            break;
        case Kw::Uc:
            m_st.uc = hasParam ? std::clamp(param, 0, 16) : 1;
            break;
        case Kw::U: {
            // Values above 32767 are written negative, as signed 16-bit numbers.
            const int value = param < 0 ? param + 65536 : param;
            character(value >= 0 && value <= 0xFFFF ? char16_t(value) : char16_t(0xFFFD));
            m_ucSkip = m_st.uc;
            break;
        }
        case Kw::Bin:
            break;
        case Kw::Par:
            endParagraph();
            break;
        case Kw::Line:
            character(QChar::LineSeparator);
            break;
        case Kw::Tab:
            character(u'\t');
            break;
        case Kw::Pard:
            para = ParaProps{};
            break;
        case Kw::Plain:
            chr = CharProps{};
            break;
        case Kw::Bold:
            chr.bold = on;
            break;
        case Kw::Italic:
            chr.italic = on;
            break;
        case Kw::Underline:
            chr.underline = on;
            break;
        case Kw::UlNone:
            chr.underline = false;
            break;
        case Kw::Strike:
            chr.strike = on;
            break;
        case Kw::Hidden:
            chr.hidden = on;
            break;
        case Kw::Super:
            chr.script = 1;
            break;
        case Kw::Sub:
            chr.script = -1;
            break;
        case Kw::NoSuperSub:
            chr.script = 0;
            break;
        case Kw::FontSize:
            // Clamping to 2 to 3276 half points keeps the size between 1 and 1638 points; zero, a
            // negative value or no parameter gives 12 points.
            chr.halfPoints = hasParam && param > 0 ? std::clamp(param, 2, 3276) : kDefaultHalfPoints;
            break;
        case Kw::Colour:
            // \cf alone selects entry 0; any negative index becomes -1, the automatic colour.
            chr.colour = hasParam ? std::max(param, -1) : 0;
            break;
        case Kw::Font:
            chr.font = hasParam ? std::max(param, -1) : -1;
            break;
        case Kw::AlignLeft:
            para.align = Qt::AlignLeft;
            break;
        case Kw::AlignCentre:
            para.align = Qt::AlignHCenter;
            break;
        case Kw::AlignRight:
            para.align = Qt::AlignRight;
            break;
        case Kw::AlignJustify:
            para.align = Qt::AlignJustify;
            break;
        case Kw::LeftIndent:
            para.leftTw = param;
            break;
        case Kw::RightIndent:
            para.rightTw = param;
            break;
        case Kw::FirstIndent:
            para.firstTw = param;
            break;
        case Kw::SpaceBefore:
            para.beforeTw = param;
            break;
        case Kw::SpaceAfter:
            para.afterTw = param;
            break;
        // Starts a new row definition. m_rowOpen sends the following paragraphs into cells even
        // without \intbl.
        case Kw::Trowd:
            m_cellx.clear();
            m_rowLeft = 0;
            m_rowOpen = true;
            break;
        case Kw::Cellx:
            // Boundaries past kMaxColumns are ignored, as endCell merges extra cells into the last
            // one.
            if (int(m_cellx.size()) < RtfReader::kMaxColumns)
                m_cellx.push_back(param);
            break;
        case Kw::Trleft:
            m_rowLeft = param;
            break;
        case Kw::InTable:
            para.inTable = on;
            break;
        case Kw::Cell:
            endCell();
            break;
        case Kw::Row:
            endRow();
            break;
        // Nested tables are flattened into their outer cell, their cells apart by tabs.
        case Kw::NestCell:
            character(u'\t');
            break;
        case Kw::NestRow:
            endParagraph();
            break;
        case Kw::Red:
        case Kw::Green:
        case Kw::Blue:
            break;
        }
    }

    // Text drops control characters other than tab. The font table takes ';' as the end of an
    // entry, and the colour table takes it as the commit of an entry; other characters in the
    // colour table are ignored.
    void character(char16_t u)
    {
        switch (m_st.dest) {
        case Dest::Text:
            if (u < 0x20 && u != u'\t')
                return;
            appendText(QString(QChar(u)));
            break;
        case Dest::FontTable:
            if (u == u';')
                commitFont();
            else if (m_fontName.size() < kMaxFontName)
                m_fontName += QChar(u);
            break;
        case Dest::ColourTable:
            if (u == u';')
                commitColour();
            break;
        case Dest::Skip:
            break;
        }
    }

    // Plain bytes are taken a stretch at a time rather than one by one.
    void plainRun()
    {
        // Stops at any byte that run must handle itself. Control bytes other than tab are dropped
        // here, as character drops them.
        const qsizetype start = m_pos;
        while (m_pos < m_size) {
            const char c = m_data[m_pos];
            if (c == '{' || c == '}' || c == '\\' || c == '\r' || c == '\n')
                break;
            ++m_pos;
        }
        QString text;
        text.reserve(m_pos - start);
        for (qsizetype i = start; i < m_pos; ++i) {
            const auto byte = static_cast<unsigned char>(m_data[i]);
            if (byte >= 0x20 || byte == '\t')
                text += QChar(FromCp1252(byte));
        }
        appendText(text);
    }

    void appendText(const QString &text)
    {
        // Hidden text is dropped entirely, and a new run starts only when the format differs from
        // the last run's.
        if (text.isEmpty() || m_st.chr.hidden)
            return;
        std::vector<Run> &runs = m_para.runs;
        if (runs.empty() || !(runs.back().props == m_st.chr))
            runs.push_back(Run{QString(), m_st.chr});
        runs.back().text += text;
    }

    void commitFont()
    {
        // The first name given for an index is the one kept; entries without \f, and names that
        // are blank after trimming, are ignored.
        const QString name = m_fontName.trimmed();
        if (m_fontEntry >= 0 && !name.isEmpty() && !m_fonts.contains(m_fontEntry))
            m_fonts.insert(m_fontEntry, name);
        m_fontName.clear();
    }

    void resetColour()
    {
        m_red = m_green = m_blue = 0;
        m_colourGiven = false;
    }

    void commitColour()
    {
        // An entry without components is the automatic colour, usually entry 0.
        if (int(m_colours.size()) < kMaxColours)
            m_colours.push_back(m_colourGiven ? QColor(m_red, m_green, m_blue) : QColor());
        resetColour();
    }

    // A paragraph belongs to a table if it is marked \intbl or falls between \trowd or \cell and
    // the \row that ends the row.
    bool inTable() const { return m_st.para.inTable || m_rowOpen; }

    Para takeParagraph()
    {
        // The paragraph takes the format in force when it ends, so commands given anywhere before
        // its \par apply to all of it.
        Para para = std::move(m_para);
        m_para = Para{};
        para.props = m_st.para;
        para.mark = m_st.chr;
        return para;
    }

    void endParagraph()
    {
        if (inTable())
            m_cell.paras.push_back(takeParagraph());
        else
            emitBody(takeParagraph());
    }

    // For "A\par\cell", \par has already stored A, so nothing more is added. An empty "\cell"
    // still stores one empty paragraph so that the cell exists. Cells past kMaxColumns have their
    // paragraphs appended to the last cell.
    void endCell()
    {
        // A paragraph closed by \par just before \cell leaves no empty line behind it.
        if (!m_para.runs.empty() || m_cell.paras.empty())
            m_cell.paras.push_back(takeParagraph());
        if (int(m_row.cells.size()) >= RtfReader::kMaxColumns) {
            std::vector<Para> &last = m_row.cells.back().paras;
            std::move(m_cell.paras.begin(), m_cell.paras.end(), std::back_inserter(last));
        } else {
            m_row.cells.push_back(std::move(m_cell));
        }
        m_cell = Cell{};
        m_rowOpen = true;
    }

    // Example of the density check: 100 one-cell rows followed by a 1000-cell row gives 101 × 1000
    // = 101000, which is more than 8 × 1100 + 256 = 9056, so the rows so far are flushed and the
    // wide row starts a new table. For a first row of 2 cells, 2 is not more than 272.
    void endRow()
    {
        if (!m_para.runs.empty() || !m_cell.paras.empty())
            endCell();
        // A row without cells has nothing to show.
        if (!m_row.cells.empty()) {
            const qint64 cells = qint64(m_row.cells.size());
            const qint64 columns = std::max(m_tableColumns, cells);
            // Short rows are padded to the widest; a table far sparser than any real one would
            // make a few bytes of input cost megabytes, so such a row starts a new table.
            if (qint64(m_tableRows.size() + 1) * columns > 8 * (m_tableCells + cells) + 256) {
                flushTable();
                m_tableColumns = cells;
            } else {
                m_tableColumns = columns;
            }
            m_tableCells += cells;
            m_row.cellx = m_cellx;
            m_row.left = m_rowLeft;
            m_tableRows.push_back(std::move(m_row));
        }
        m_row = Row{};
        m_rowOpen = false;
    }

    // Ends whatever is still open in order: the paragraph, then the row, then the table.
    void finish()
    {
        if (!m_para.runs.empty())
            endParagraph();
        if (!m_cell.paras.empty() || !m_row.cells.empty())
            endRow();
        flushTable();
    }

    QTextCharFormat charFormat(const CharProps &p) const
    {
        QTextCharFormat f;
        f.setFontWeight(p.bold ? QFont::Bold : QFont::Normal);
        f.setFontItalic(p.italic);
        f.setFontUnderline(p.underline);
        f.setFontStrikeOut(p.strike);
        f.setFontPointSize(p.halfPoints / 2.0);
        if (p.script != 0)
            f.setVerticalAlignment(p.script > 0 ? QTextCharFormat::AlignSuperScript
                                                : QTextCharFormat::AlignSubScript);
        // A run without \f uses the \deff font. An index with no font-table entry leaves the
        // family unset, so the document default applies.
        const auto font = m_fonts.constFind(p.font < 0 ? m_defaultFont : p.font);
        if (font != m_fonts.constEnd())
            f.setFontFamilies(QStringList{*font});
        if (p.colour >= 0 && p.colour < int(m_colours.size()) && m_colours[p.colour].isValid())
            f.setForeground(m_colours[p.colour]);
        return f;
    }

    static QTextBlockFormat blockFormat(const ParaProps &p)
    {
        // Zero values stay unset, so Qt's default margins and indent apply.
        QTextBlockFormat f;
        f.setAlignment(p.align);
        if (p.leftTw != 0)
            f.setLeftMargin(TwipsToPixels(p.leftTw, 0, 2000));
        if (p.rightTw != 0)
            f.setRightMargin(TwipsToPixels(p.rightTw, 0, 2000));
        if (p.firstTw != 0)
            f.setTextIndent(TwipsToPixels(p.firstTw, -2000, 2000));
        if (p.beforeTw != 0)
            f.setTopMargin(TwipsToPixels(p.beforeTw, 0, 1000));
        if (p.afterTw != 0)
            f.setBottomMargin(TwipsToPixels(p.afterTw, 0, 1000));
        return f;
    }

    void writeParagraph(QTextCursor &cursor, const Para &para, bool fresh) const
    {
        // A fresh block is reused rather than followed by a new one, which avoids a leading empty
        // line. The block's char format, taken from the paragraph mark, sets the height of an
        // empty line.
        if (!fresh)
            cursor.insertBlock();
        cursor.setBlockFormat(blockFormat(para.props));
        cursor.setBlockCharFormat(charFormat(para.mark));
        for (const Run &run : para.runs)
            cursor.insertText(Sanitised(run.text), charFormat(run.props));
    }

    // Closes any table first, so body text is always written after the table in the document.
    void emitBody(const Para &para)
    {
        // Body text after a table ends it; cells still open become its last row.
        if (!m_cell.paras.empty() || !m_row.cells.empty())
            endRow();
        flushTable();
        writeParagraph(m_cursor, para, m_blockFresh);
        m_blockFresh = false;
    }

    // Rows are kept until the table ends and then written at once: QTextTable rebuilds its
    // cell grid after each appended row, which would make long tables quadratic.
    void flushTable()
    {
        if (m_tableRows.empty())
            return;
        // At least one column, so a table is always valid. The counters reset here, ready for the
        // next table.
        const int columns = int(std::max<qint64>(m_tableColumns, 1));
        m_tableColumns = 0;
        m_tableCells = 0;

        // Widths come from the first full row, the header as a rule.
        const Row *widthRow = &m_tableRows.front();
        for (const Row &row : m_tableRows) {
            if (int(row.cells.size()) == columns && int(row.cellx.size()) >= columns) {
                widthRow = &row;
                break;
            }
            if (row.cellx.size() > widthRow->cellx.size())
                widthRow = &row;
        }
        QList<QTextLength> widths;
        if (!widthRow->cellx.empty()) {
            // Each width is the gap from the previous edge, starting at the row's left. With left
            // 0 and cellx 1440 and 2880, both columns are 1440 twips before conversion. Columns
            // with no edge, or with a non-positive gap, get a default QTextLength and are sized by
            // Qt.
            qint64 previous = widthRow->left;
            for (int c = 0; c < columns; ++c) {
                if (c >= int(widthRow->cellx.size())) {
                    widths.append(QTextLength());
                    continue;
                }
                const qint64 right = widthRow->cellx[c];
                const qint64 twips = right - previous;
                previous = right;
                if (twips <= 0)
                    widths.append(QTextLength());
                else
                    widths.append(QTextLength(
                        QTextLength::FixedLength,
                        std::clamp(std::round(twips / double(RtfReader::kTwipsPerPixel)), 1.0, 4000.0)));
            }
        }

        QTextTableFormat format;
        format.setBorder(1);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        format.setCellSpacing(0);
        format.setCellPadding(3);
        format.setAlignment(Qt::AlignLeft);
        if (widthRow->left > 0)
            format.setLeftMargin(TwipsToPixels(widthRow->left, 0, 2000));
        if (!widths.isEmpty())
            format.setColumnWidthConstraints(widths);

        // Every row gets the same column count; short rows simply leave their trailing cells
        // empty.
        QTextTable *table = m_cursor.insertTable(int(m_tableRows.size()), columns, format);
        for (int r = 0; r < int(m_tableRows.size()); ++r) {
            const Row &row = m_tableRows[r];
            for (int c = 0; c < int(row.cells.size()); ++c) {
                QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
                bool fresh = true;
                for (const Para &para : row.cells[c].paras) {
                    writeParagraph(cursor, para, fresh);
                    fresh = false;
                }
            }
        }
        m_tableRows.clear();
        // Moves the document cursor past the table into the empty block that follows it, which the
        // next paragraph reuses.
        m_cursor = table->lastCursorPosition();
        m_cursor.movePosition(QTextCursor::NextBlock);
        m_blockFresh = true; // Qt leaves an empty block after every table
    }

    const char *m_data;
    qsizetype m_size;
    qsizetype m_pos;

    State m_st;
    std::vector<State> m_stack;
    qsizetype m_overflow = 0; // groups opened past the depth limit, sharing the deepest state
    int m_ucSkip = 0; // fallback characters still to drop after a \u escape

    QHash<int, QString> m_fonts;
    int m_defaultFont = 0;
    int m_fontEntry = -1;
    QString m_fontName;
    std::vector<QColor> m_colours;
    int m_red = 0;
    int m_green = 0;
    int m_blue = 0;
    bool m_colourGiven = false;

    Para m_para;
    Cell m_cell;
    Row m_row;
    std::vector<Row> m_tableRows;
    qint64 m_tableColumns = 0; // the widest row kept in m_tableRows
    qint64 m_tableCells = 0; // the cells of m_tableRows, padding left out
    std::vector<int> m_cellx;
    int m_rowLeft = 0;
    bool m_rowOpen = false; // between \trowd or a \cell and the \row that ends it

    QTextCursor m_cursor;
    bool m_blockFresh = true; // the cursor's block is empty and unused
};

} // namespace

bool RtfReader::read(const QByteArray &rtf, QTextDocument *doc, QString *error)
{
    // Records the reason in error when one is given, and makes the caller's return value false.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    if (!doc)
        return fail(QStringLiteral("no document to read into"));
    // The document is cleared before the header checks, so a failed read leaves it empty.
    doc->clear();

    // An optional three-byte prefix and any leading whitespace are stepped over before the {\rtf
    // check.
    qsizetype start = rtf.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (start < rtf.size() && std::isspace(static_cast<unsigned char>(rtf[start])))
        ++start;
    if (start >= rtf.size())
        return fail(QStringLiteral("not rich text: the file is empty"));
    if (!QByteArrayView(rtf).sliced(start).startsWith("{\\rtf"))
        return fail(QStringLiteral("not rich text: the file does not begin with {\\rtf"));

    // One edit block and no undo history: the reader's many small edits are not the
    // student's, and the layout is done once at the end.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor edit(doc);
    edit.beginEditBlock();
    // Once the header is accepted, reading always succeeds: malformed content is skipped or
    // replaced, never reported.
    Reader(rtf, start, doc).run();
    edit.endEditBlock();
    // The caller's undo setting is restored after the edit block closes.
    doc->setUndoRedoEnabled(undo);
    if (error)
        error->clear();
    return true;
}

} // namespace corvane
