/*
 * Draws a summary as a single page and writes that page to a PDF file. paintReport works from top
 * to bottom with a running y: the table and the legend each return the height they took, the day
 * chart has a fixed height, and the list of series gets what is left. It needs only a painter and
 * a rectangle, while writeReportPdf sets up both so that one unit is one point, the unit in which
 * the fixed distances here are meant.
 */
#include "progress/progressreport.h"

#include "progress/daychart.h"
#include "progress/errorscale.h"

#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>

#include <cerrno>
#include <cmath>

namespace {

QFont reportFont(qreal points, bool bold = false)
{
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPointSizeF(points);
    font.setBold(bold);
    return font;
}

// The table of facts from its top left corner; returns its height.
qreal paintFacts(QPainter &painter, QPointF origin, qreal cell, const JournalSummary &summary)
{
    painter.setFont(reportFont(9, true));
    painter.setPen(Qt::black);
    // One pass labels both edges: the column numbers stand in a strip half a cell high, the row
    // numbers in a first column one cell wide. Facts therefore start one cell to the right and
    // half a cell down.
    for (int i = 0; i < kFactorCount; ++i) {
        const QString number = QString::number(kFirstFactor + i);
        painter.drawText(QRectF(origin.x() + cell * (i + 1), origin.y(), cell, cell / 2), Qt::AlignCenter, number);
        painter.drawText(QRectF(origin.x(), origin.y() + cell / 2 + cell * 0.75 * i, cell, cell * 0.75),
                         Qt::AlignCenter, number);
    }
    painter.setFont(reportFont(8));
    for (int a = kFirstFactor; a <= kLastFactor; ++a) {
        for (int b = kFirstFactor; b <= kLastFactor; ++b) {
            const FactStats &stats = summary.fact(a, b);
            const QRectF box(origin.x() + cell * (b - kFirstFactor + 1),
                             origin.y() + cell / 2 + cell * 0.75 * (a - kFirstFactor), cell, cell * 0.75);
            const QColor background = stats.tries > 0 ? errorShareColor(stats.wrongShare()) : untriedColor();
            // The fill comes before the frame, which it would otherwise cover; the pen is then
            // changed again so that the text stands out from this background.
            painter.fillRect(box, background);
            painter.setPen(QColor(0x60, 0x60, 0x60));
            painter.drawRect(box);
            painter.setPen(textColorOn(background));
            painter.drawText(box, Qt::AlignCenter, factCellText(stats));
        }
    }
    // With a cell of 60 this is 30 + 45 * 7 = 345.
    return cell / 2 + cell * 0.75 * kFactorCount;
}

qreal paintLegend(QPainter &painter, QPointF origin, qreal width)
{
    painter.setFont(reportFont(8));
    painter.setPen(Qt::black);
    // Eleven swatches, for 0 % to 100 % in tenths, each a twelfth of the width: a width of 240
    // gives swatches of 20 and a strip of 220. The "100 %" label is aligned to the end of the
    // strip, not of the width.
    const qreal swatch = width / 12;
    for (int i = 0; i <= 10; ++i)
        painter.fillRect(QRectF(origin.x() + swatch * i, origin.y(), swatch, 10), errorShareColor(i / 10.0));
    painter.drawText(QRectF(origin.x(), origin.y() + 11, width, 12), Qt::AlignLeft, QStringLiteral("0 % ошибок"));
    painter.drawText(QRectF(origin.x(), origin.y() + 11, swatch * 11, 12), Qt::AlignRight, QStringLiteral("100 %"));
    painter.drawText(QRectF(origin.x(), origin.y() + 24, width * 2, 24), Qt::AlignLeft | Qt::TextWordWrap,
                     QStringLiteral("В клетке: ошибок из попыток и среднее время ответа (медиана); "
                                    "серая клетка — пример ещё не решали."));
    // Room for the strip, its labels and two lines of explanation, which end at 48.
    return 50;
}

void paintSeries(QPainter &painter, const QRectF &area, const JournalSummary &summary)
{
    painter.setFont(reportFont(11, true));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), 16), Qt::AlignLeft,
                     QStringLiteral("Серии (последние)"));
    painter.setFont(reportFont(9));
    const qreal row = 13;
    const qreal columns[] = {0, 130, 200, 290};
    const QString head[] = {QStringLiteral("Дата"), QStringLiteral("Тестов"), QStringLiteral("Неправильно"),
                            QStringLiteral("Правильно")};
    qreal y = area.top() + 18;
    // Drawing at a point sets the text's baseline, so the 10 brings it down into its row of 13.
    for (int c = 0; c < 4; ++c)
        painter.drawText(QPointF(area.left() + columns[c], y + 10), head[c]);
    y += row;
    if (summary.series.isEmpty())
        painter.drawText(QPointF(area.left(), y + 10), QStringLiteral("Серий ещё нет"));
    for (const SeriesStats &series : summary.series) {
        // Stops at the first row that would cross the bottom edge. As the series come latest
        // first, it is the oldest that are left out.
        if (y + row > area.bottom())
            break;
        const QString cells[] = {QDateTime(series.date, QTime::fromMSecsSinceStartOfDay(series.secondsOfDay * 1000))
                                     .toString(QStringLiteral("dd.MM.yyyy HH:mm")),
                                 QString::number(series.tests), QString::number(series.wrong),
                                 QString::number(series.right())};
        for (int c = 0; c < 4; ++c)
            painter.drawText(QPointF(area.left() + columns[c], y + 10), cells[c]);
        y += row;
    }
}

} // namespace

QString totalsText(const JournalSummary &summary)
{
    // The check avoids dividing by zero in an empty period. The percentage is rounded to the
    // nearest whole number: 2 of 3 gives 67.
    const long percent = summary.answers > 0 ? std::lround(100.0 * summary.right / summary.answers) : 0;
    return QStringLiteral("Ответов: %1, верных: %2 (%3 %)").arg(summary.answers).arg(summary.right).arg(percent);
}

void paintReport(QPainter &painter, const QRectF &page, const JournalSummary &summary, JournalPeriod period,
                 QDate today)
{
    painter.setFont(reportFont(16, true));
    painter.setPen(Qt::black);
    painter.drawText(QRectF(page.left(), page.top(), page.width(), 24), Qt::AlignLeft,
                     QStringLiteral("Цифроход — Успехи"));
    painter.setFont(reportFont(10));
    painter.drawText(QRectF(page.left(), page.top() + 26, page.width(), 16), Qt::AlignLeft,
                     QStringLiteral("Период: %1 (на %2). %3")
                         .arg(periodName(period), today.toString(QStringLiteral("dd.MM.yyyy")), totalsText(summary)));
    qreal y = page.top() + 52;
    // Seven facts and the column of row numbers share the width, up to 60 each. An A4 page with
    // these margins is about 510 points wide, which would give nearly 64, so the limit applies.
    const qreal cell = std::min<qreal>(page.width() / (kFactorCount + 1), 60);
    y += paintFacts(painter, QPointF(page.left(), y), cell, summary) + 8;
    y += paintLegend(painter, QPointF(page.left() + cell, y), cell * 4) + 6;

    painter.setFont(reportFont(11, true));
    painter.drawText(QRectF(page.left(), y, page.width(), 16), Qt::AlignLeft,
                     QStringLiteral("По дням: доля верных ответов и число ответов"));
    painter.setFont(reportFont(8));
    DayChart::paintChart(painter, QRectF(page.left(), y + 18, page.width(), 130), summary.days, -1);
    // The heading's 18, the chart's 130 and a gap of 10.
    y += 158;
    paintSeries(painter, QRectF(page.left(), y, page.width(), page.bottom() - y), summary);
}

QString writeReportPdf(const QString &path, const JournalSummary &summary, JournalPeriod period, QDate today)
{
    {
        // QPdfWriter says nothing of a file it cannot make; opening it first tells why.
        QFile probe(path);
        errno = 0;
        // Asked before opening, because opening for writing creates the file. The block closes the
        // probe before the PDF writer opens the same path.
        const bool existed = QFileInfo::exists(path);
        if (!probe.open(QIODevice::WriteOnly))
            return journalFailureReason(errno == 0 ? EACCES : errno, existed);
    }
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setResolution(72); // a unit of the page is a point
    writer.setTitle(QStringLiteral("Цифроход — Успехи"));
    writer.setCreator(QStringLiteral("Цифроход"));
    // Declared after the writer, so that on an early return the painter is destroyed before the
    // device it paints on.
    QPainter painter;
    if (!painter.begin(&writer))
        return journalFailureReason(EIO, true);
    painter.setRenderHint(QPainter::Antialiasing);
    // The writer's width and height are those of the area inside the margins, and its origin is
    // that area's corner.
    paintReport(painter, QRectF(QPointF(0, 0), QSizeF(writer.width(), writer.height())), summary, period, today);
    if (!painter.end())
        return journalFailureReason(EIO, true);
    return {};
}
