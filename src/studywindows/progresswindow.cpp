/*
 * Shows a readiness chart, loaded from a plugin, above one group box per pool element; each box
 * holds a summary line, an exam date, meaning and forecast lines, and a bar for each subelement.
 * show() rebuilds the boxes only when the elements or subelements change, then refreshes the
 * numbers and the chart. summaries, meanings, forecasts and m_summaries are indexed by element in
 * model order, examDates likewise when there is a guide, and bars runs over every subelement in
 * the same order. build fills them together and update walks them in that order. Days already past
 * keep the score first drawn for them, cached in m_drawn.
 */
#include "studywindows/progresswindow.h"

#include "platform/label.h"

#include "core/runtimeerror.h"
#include "platform/dialogs.h"
#include "platform/guarded.h"
#include "studywindows/examdateedit.h"
#include "studywindows/instantbutton.h"
#include "studywindows/readinesschart.h"
#include "study/studyguide.h"
#include "study/studymodel.h"
#include "study/studyrules.h"
#include "studywindows/windowplacement.h"

#include <QDateTime>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QScrollArea>
#include <QTime>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

// Lists each letter followed by its subelements' codes and titles, separated by a control
// character and newlines. Adding, removing, reordering or renaming changes the string and forces a
// rebuild; answers do not.
QString shapeOf(const StudyModel &model)
{
    QStringList parts;
    for (const StudyElement &element : model.elements()) {
        parts << element.letter;
        for (const StudySubelement &sub : element.subelements)
            parts << sub.code + QLatin1Char('\x1f') + sub.title;
    }
    return parts.join(QLatin1Char('\n'));
}

} // namespace

void ReadableBar(QProgressBar *bar)
{
    // The style writes the text in HighlightedText over the filled part (a gradient from the
    // highlight a fifth lighter down to the highlight) and in Text over the empty one (Base):
    // a blue dark enough that white stays readable over both ends of the gradient.
    QPalette palette = bar->palette();
    palette.setColor(QPalette::Highlight, QColor(0x1c, 0x5a, 0x8a));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    bar->setPalette(palette);
}

std::vector<size_t> ChartDays(const std::vector<HistoryPoint> &history, size_t most)
{
    // Keeps the indices of history points whose day is valid and in year 1 or later.
    std::vector<size_t> real;
    real.reserve(std::min(history.size(), size_t(100000)));
    for (size_t i = 0; i < history.size(); ++i) {
        // A year before 1 is no day a student answered on: a malformed time.
        if (history[i].day.isValid() && history[i].day.year() >= 1)
            real.push_back(i);
    }
    // Below two there is no spacing to compute, so every valid index is returned. Otherwise `most`
    // are kept, evenly spaced and including the first and last: 10 valid points with most 4 keep
    // real[0], real[3], real[6] and real[9].
    if (real.size() <= most || most < 2)
        return real;
    std::vector<size_t> kept;
    kept.reserve(most);
    for (size_t k = 0; k < most; ++k)
        kept.push_back(real[k * (real.size() - 1) / (most - 1)]);
    return kept;
}

std::vector<size_t> ChartLabelDays(const std::vector<QDate> &days, size_t most)
{
    std::vector<size_t> named;
    if (days.empty() || most == 0)
        return named;
    // The axis runs a day beyond either end; labels at least this many days apart leave each
    // the room of one of `most` labels across it.
    const qint64 axis = days.front().daysTo(days.back()) + 2;
    // When most is 1 the gap is the whole axis, so only the first and last days are named.
    const qint64 gap = most < 2 ? axis : std::max<qint64>(1, (axis + qint64(most) - 1) / qint64(most));
    named.push_back(0);
    for (size_t i = 1; i < days.size(); ++i) {
        if (days[named.back()].daysTo(days[i]) >= gap)
            named.push_back(i);
    }
    // The last day is always named, in place of a label too close before it.
    if (named.back() != days.size() - 1) {
        if (named.size() > 1 && days[named.back()].daysTo(days.back()) < gap)
            named.pop_back();
        named.push_back(days.size() - 1);
    }
    return named;
}

ProgressWindow::ProgressWindow(StudyGuide *guide, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_guide(guide)
{
    setObjectName(QStringLiteral("ProgressWindow"));
    setWindowTitle(QStringLiteral("Progress"));
    auto *outer = new QVBoxLayout(this);

    // The chart on top, the elements below it, scrolled when they are many. The chart comes from
    // a plugin, loaded now: without it the window says so in the chart's place.
    QString why;
    // Without the plugin m_readiness stays null, this label shows `why` as LoadReadinessChart
    // filled it, and updateChart does nothing.
    m_readiness = LoadReadinessChart(this, &why);
    if (m_readiness) {
        chart = m_readiness->widget();
    } else {
        auto *unavailable = PlainLabel(
            QStringLiteral("The chart of readiness over time is unavailable: %1.").arg(why), this);
        unavailable->setWordWrap(true);
        unavailable->setAlignment(Qt::AlignCenter);
        unavailable->setTextInteractionFlags(Qt::TextSelectableByMouse);
        chart = unavailable;
    }
    // Either widget gets the same object name, so the chart's place is found the same way with or
    // without the plugin.
    chart->setObjectName(QStringLiteral("readinessChart"));
    chart->setAccessibleName(QStringLiteral("Readiness over time"));
    outer->addWidget(chart, 2);
    chartNote = PlainLabel(this);
    chartNote->setObjectName(QStringLiteral("chartNote"));
    chartNote->setWordWrap(true);
    chartNote->hide();
    outer->addWidget(chartNote);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setAccessibleName(QStringLiteral("Progress"));
    outer->addWidget(scroll, 3);
    // m_content holds the element boxes; build empties and refills m_layout.
    m_content = new QWidget(scroll);
    m_layout = new QVBoxLayout(m_content);
    scroll->setWidget(m_content);

    auto *close = new InstantButton(QStringLiteral("&Close"), QStringLiteral("close"), QStringLiteral("Close"), this);
    connect(close, &QPushButton::clicked, this, &QWidget::close);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(close);
    outer->addLayout(buttons);
    PlaceStudyWindow(this, QSize(720, 700));
}

void ProgressWindow::show(const StudyModel &model)
{
    // Built afresh only when the pool's elements or subelements changed (an import).
    const QString shape = shapeOf(model);
    if (m_shape != shape) {
        build(model);
        m_shape = shape;
    }
    // Numbers and chart are refreshed on every show, since answers change them without changing
    // the shape.
    update(model);
    updateChart(model);
    QWidget::show();
}

void ProgressWindow::hideEvent(QHideEvent *event)
{
    // A date typed but not yet confirmed is not lost with the window.
    for (ExamDateEdit *date : examDates) {
        if (date->hasFocus())
            Guarded([date] { date->commit(); })();
    }
    QWidget::hideEvent(event);
}

void ProgressWindow::build(const StudyModel &model)
{
    // Deletes each box along with its labels, bars and date fields; the stretch item has no
    // widget, and deleting null does nothing.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    // Every per-element vector drops the pointers just deleted before the boxes are made again.
    summaries.clear();
    examDates.clear();
    meanings.clear();
    forecasts.clear();
    bars.clear();
    m_summaries.clear();
    if (model.elements().empty()) {
        auto *none = PlainLabel(QStringLiteral("The pool holds no exam questions."), m_content);
        m_layout->addWidget(none);
    }
    for (size_t e = 0; e < model.elements().size(); ++e) {
        const StudyElement &element = model.elements()[e];
        auto *box = new QGroupBox(ElementHeading(element.name, element.letter), m_content);
        box->setAccessibleName(ElementHeading(element.name, element.letter));
        auto *layout = new QVBoxLayout(box);
        auto *line = PlainLabel(box);
        line->setObjectName(QStringLiteral("summary") + element.letter);
        line->setWordWrap(true);
        QFont bold = line->font();
        bold.setBold(true);
        line->setFont(bold);
        layout->addWidget(line);
        summaries.push_back(line);
        // Date fields exist only with a guide, so examDates can be shorter than the element list;
        // update checks its size, and examDateChosen checks for a guide and an index within the
        // boxes.
        if (m_guide) {
            auto *dateRow = new QHBoxLayout;
            auto *dateLabel = PlainLabel(QStringLiteral("&Exam date:"), box);
            auto *date = new ExamDateEdit(box);
            // A local copy, so the clock's lambda holds the guide pointer and not the window.
            StudyGuide *guide = m_guide;
            date->setClock(Clock([guide] { return guide->now(); }));
            date->setObjectName(QStringLiteral("examDate") + element.letter);
            date->setAccessibleName(QStringLiteral("Exam date, ") + element.name);
            date->setExamDate(m_guide->examDate(element.letter));
            dateLabel->setBuddy(date);
            dateRow->addWidget(dateLabel);
            dateRow->addWidget(date);
            dateRow->addStretch();
            layout->addLayout(dateRow);
            examDates.push_back(date);
            connect(date, &ExamDateEdit::examDateChanged, this,
                    Guarded([this, e](const QDate &chosen) { examDateChosen(e, chosen); }));
        }
        auto *meaning = PlainLabel(box);
        meaning->setObjectName(QStringLiteral("meaning") + element.letter);
        meaning->setWordWrap(true);
        layout->addWidget(meaning);
        meanings.push_back(meaning);
        auto *forecast = PlainLabel(box);
        forecast->setObjectName(QStringLiteral("forecast") + element.letter);
        forecast->setWordWrap(true);
        forecast->hide();
        layout->addWidget(forecast);
        forecasts.push_back(forecast);
        for (const StudySubelement &part : element.subelements) {
            auto *name = PlainLabel(part.title.isEmpty() ? part.code : part.code + QLatin1Char(' ') + part.title, box);
            name->setWordWrap(true);
            auto *bar = new QProgressBar(box);
            bar->setObjectName(QStringLiteral("bar") + part.code);
            ReadableBar(bar);
            name->setBuddy(bar);
            auto *row = new QHBoxLayout;
            row->addWidget(name, 2);
            row->addWidget(bar, 3);
            layout->addLayout(row);
            bars.push_back(bar);
        }
        m_layout->addWidget(box);
        // A placeholder summary for each element, filled in by update.
        m_summaries.push_back(ElementSummary{});
    }
    // The stretch keeps the boxes packed at the top of the scroll area.
    m_layout->addStretch();
}

void ProgressWindow::update(const StudyModel &model)
{
    size_t bar = 0;
    // The loop is also bounded by the boxes built, so a model with more elements than boxes cannot
    // index past them.
    for (size_t e = 0; e < model.elements().size() && e < summaries.size(); ++e) {
        m_summaries[e] = model.summary(static_cast<int>(e));
        const ElementSummary &summary = m_summaries[e];
        // A date field being edited keeps what is typed into it.
        if (e < examDates.size() && !examDates[e]->hasFocus())
            examDates[e]->setExamDate(m_guide->examDate(summary.letter));
        showReadiness(e);
        showForecast(e, model.forecast(static_cast<int>(e)));
        // bar walks through bars in the same subelement order build used, and it stops when a
        // summary has more parts than there are bars.
        for (const ElementSummary::Part &part : summary.parts) {
            if (bar >= bars.size())
                break;
            QProgressBar *shown = bars[bar++];
            // The range is at least 1, so a subelement with no questions shows an empty bar
            // instead of QProgressBar's busy indicator for a 0-to-0 range.
            shown->setRange(0, std::max(1, part.total));
            shown->setValue(part.known);
            shown->setFormat(QStringLiteral("%1 of %2 known").arg(part.known).arg(part.total));
            shown->setAccessibleName(PartLine(part));
        }
    }
}

void ProgressWindow::showReadiness(size_t element)
{
    const ElementSummary &summary = m_summaries.at(element);
    // The date the readiness is for while it applies; an exam now after it.
    const QDate date = m_guide ? m_guide->readiness(summary.letter).examDate : QDate();
    const QString line = DatedSummaryLine(summary, date);
    // The label shows everything after the first ": ", while the accessible name keeps the whole
    // line.
    summaries[element]->setText(line.section(QStringLiteral(": "), 1));
    summaries[element]->setAccessibleName(line);
    meanings[element]->setText(ReadinessMeaning(date));
    meanings[element]->setAccessibleName(ReadinessMeaning(date));
}

void ProgressWindow::showForecast(size_t element, const std::optional<ReadinessForecast> &forecast)
{
    QLabel *label = forecasts.at(element);
    // The label is hidden when the model gives no forecast.
    label->setVisible(forecast.has_value());
    if (!forecast)
        return;
    const QString line = ForecastLine(*forecast, m_summaries.at(element).examDate);
    label->setText(line);
    label->setAccessibleName(line);
}

void ProgressWindow::examDateChosen(size_t element, const QDate &date)
{
    if (!m_guide || element >= m_summaries.size())
        return;
    ExamDateEdit *field = examDates.at(element);
    const QString letter = m_summaries[element].letter;
    // Same rule as the Learn window: an invalid date clears the exam date, while a valid date
    // before today is refused and the field returns to the stored date.
    if (date.isValid() && date < field->today()) {
        field->setExamDate(m_guide->examDate(letter));
        MsgBox(QStringLiteral("The exam date %1 is before today. Choose today or a later day, or \"No exam date\".")
                   .arg(date.toString(Qt::ISODate)));
        return;
    }
    try {
        m_guide->setExamDate(letter, date);
    } catch (const RuntimeError &error) {
        field->setExamDate(m_guide->examDate(letter));
        MsgBox(error.message());
        return;
    }
    // Only this element's readiness lines are redrawn; the chart waits for the next show().
    showReadiness(element);
}

void ProgressWindow::updateChart(const StudyModel &model)
{
    if (!m_readiness)
        return;
    // A line for each element answered in, with its pass mark: one never studied would only lie
    // flat at what guessing gives.
    std::vector<int> charted;
    // An element is charted once any question in any of its groups is recorded as answered.
    for (size_t e = 0; e < model.elements().size(); ++e) {
        bool answered = false;
        for (const int g : model.elements()[e].groups) {
            for (const int q : model.groups()[size_t(g)].questions)
                answered = answered || model.states().record(q).answered;
        }
        if (answered)
            charted.push_back(static_cast<int>(e));
    }
    // Lines and scale are set again only when the charted elements change or the chart has no
    // lines yet.
    if (charted != m_charted || m_readiness->lineCount() == 0) {
        m_charted = charted;
        QStringList lines;
        int most = 1;
        QList<int> marks;
        QStringList markNames;
        for (const int e : charted) {
            const StudyElement &element = model.elements()[size_t(e)];
            lines << ElementHeading(element.name, element.letter);
            // most is the largest group count among the charted elements, at least 1, and caps the
            // scale in plotReadiness.
            most = std::max(most, static_cast<int>(element.groups.size()));
            // One line for each pass mark, named by the elements that share it.
            const qsizetype at = marks.indexOf(element.passMark);
            if (at < 0) {
                marks << element.passMark;
                markNames << QStringLiteral("%1 pass mark (%2)").arg(element.name).arg(element.passMark);
            } else {
                markNames[at].replace(QStringLiteral(" pass mark"),
                                      QStringLiteral(", %1 pass mark").arg(element.name));
            }
            // An honours mark above 0 gets its own line, unless a line for that value already
            // exists.
            if (element.honoursMark > 0 && !marks.contains(element.honoursMark)) {
                marks << element.honoursMark;
                markNames << QStringLiteral("%1 honours mark (%2)").arg(element.name).arg(element.honoursMark);
            }
        }
        m_readiness->setLines(lines);
        m_readiness->setScale(most, marks, markNames);
        m_most = most;
        // m_passMarks holds the honours marks as well, so the scale fits them too.
        m_passMarks = marks;
    }
    const std::vector<HistoryPoint> &history = model.history();
    const std::vector<size_t> days = ChartDays(history, kMaxChartDays);
    plotReadiness(history, days);
    std::vector<QDate> shown;
    shown.reserve(days.size());
    for (const size_t i : days)
        shown.push_back(history[i].day);
    // With no valid day, the chart shows only the text.
    if (shown.empty()) {
        m_readiness->setDays(QDate(), QDate(), {}, QStringLiteral("No answers yet."));
        return;
    }
    // A day either side, so that a single day's point stands inside the chart; never before the
    // first day of year 1, which no label could name.
    const QDate first = std::max(shown.front().addDays(-1), QDate(1, 1, 1));
    const QDate last = shown.back().addDays(1);
    QList<QDate> named;
    // Label days are chosen among the days shown, at most kMaxChartLabels of them.
    for (const size_t i : ChartLabelDays(shown, kMaxChartLabels))
        named.append(shown[i]);
    m_readiness->setDays(first, last, named, QString());
}

void ProgressWindow::plotReadiness(const std::vector<HistoryPoint> &history, const std::vector<size_t> &days)
{
    // The guide's clock decides which days are gone, so the cache follows the guide's time and not
    // the machine's when a guide is set.
    const QDate today = m_guide ? QDateTime::fromSecsSinceEpoch(m_guide->now()).date() : QDate::currentDate();
    bool redrawn = false;
    // low starts at m_most and high at 0; with no point and no mark the range check below is
    // skipped.
    double low = m_most;
    double high = 0;
    for (size_t line = 0; line < m_charted.size(); ++line) {
        const auto e = static_cast<size_t>(m_charted[line]);
        QList<QPointF> points;
        points.reserve(static_cast<qsizetype>(days.size()));
        for (const size_t i : days) {
            // A point without a score for this element adds nothing to its line.
            if (e >= history[i].scores.size())
                continue;
            double score = history[i].scores[e];
            // A day gone keeps the point it was drawn at; a new estimate of the memory would move
            // it, which the note under the chart says.
            if (history[i].day < today) {
                // try_emplace keeps the first score stored for this element and day, and a later
                // score 0.5 or more away (stored 12.0, now 12.6) marks the chart as redrawn.
                const auto [drawn, first] = m_drawn.try_emplace({e, history[i].day.toJulianDay()}, score);
                redrawn = redrawn || std::abs(drawn->second - score) >= 0.5;
                score = drawn->second;
            }
            low = std::min(low, score);
            high = std::max(high, score);
            points.append(QPointF(static_cast<qreal>(history[i].day.toJulianDay()), score));
        }
        // The line index follows m_charted, the same order given to setLines.
        m_readiness->setPoints(static_cast<int>(line), points);
    }
    // The scale fits the points and the pass marks, a couple of answers either side.
    for (const int mark : m_passMarks) {
        low = std::min(low, double(mark));
        high = std::max(high, double(mark));
    }
    // Points from 10.4 to 18.2 with a pass mark of 26 and m_most 30 give from 8 and to 28; the
    // upper bound is max(28, min(30, 13)) = 28. min(m_most, from + 5) keeps a span of at least
    // five when the scale allows it.
    if (high >= low) {
        const int from = std::max(0, static_cast<int>(std::floor(low)) - 2);
        const int to = std::min(m_most, static_cast<int>(std::ceil(high)) + 2);
        m_readiness->setRange(from, std::max(to, std::min(m_most, from + 5)));
    }
    // The note shows only while some past day's stored score differs from its current one.
    chartNote->setVisible(redrawn);
    if (redrawn)
        chartNote->setText(QStringLiteral("Days gone are drawn as they stood; what your answers tell of your memory "
                                          "now would draw some of them otherwise."));
}

} // namespace corvane
