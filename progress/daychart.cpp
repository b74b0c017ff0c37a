/*
 * Draws the share of right answers per day as bars and lets the keyboard or the mouse pick one
 * day. Keys and clicks all go through setCurrentDay(), which keeps the index in range, repaints
 * and emits currentDayChanged(); currentText() then gives the words for the picked day. Painting
 * and clicking both take the bars' place from plotOf(), so a click lands on the bar that was drawn
 * there. paintChart() is static and works from its arguments alone, so it can draw on any painter.
 */
#include "progress/daychart.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

const QColor kBar(0x2c, 0x7f, 0xb8);
const QColor kCurrentBar(0x08, 0x30, 0x6b);

// Russian has three plural forms, chosen by the last digit, with the teens as an exception: 1 and
// 21 take "ответ", 2 and 22 "ответа", 5, 11 and 12 "ответов".
QString answersText(int n)
{
    const int lastTwo = n % 100, last = n % 10;
    const char *word = "ответов";
    if (last == 1 && lastTwo != 11)
        word = "ответ";
    else if (last >= 2 && last <= 4 && (lastTwo < 12 || lastTwo > 14))
        word = "ответа";
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

// Where the bars stand: the plot within the area, leaving room for the scale and the dates.
QRectF plotOf(const QRectF &area, const QFontMetricsF &metrics)
{
    const qreal left = metrics.horizontalAdvance(QStringLiteral("100 %")) + 6;
    return area.adjusted(left, metrics.height() / 2, -4, -metrics.height() - 4);
}

} // namespace

DayChart::DayChart(QWidget *parent)
    : QWidget(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setMinimumSize(320, 140);
}

void DayChart::setDays(const QList<DayStats> &days)
{
    m_days = days;
    // The newest day is picked if the list runs from old to new; an empty list gives -1, which
    // currentText() turns into an empty string.
    m_current = int(m_days.size()) - 1;
    update();
    // Emitted even when the index is the same as before, because the day behind it may have
    // changed.
    emit currentDayChanged();
}

void DayChart::setCurrentDay(int index)
{
    // Needed before the clamp: with no days the upper bound would be -1, below the lower one, and
    // std::clamp is undefined for that.
    if (m_days.isEmpty())
        return;
    // Callers may pass an index one step outside the list, as the arrow keys do at either end; it
    // then stays on the first or last day.
    index = std::clamp(index, 0, int(m_days.size()) - 1);
    if (index == m_current)
        return;
    m_current = index;
    update();
    emit currentDayChanged();
}

QString DayChart::dayText(const DayStats &day)
{
    return QStringLiteral("%1: %2, верных %3 %")
        .arg(day.day.toString(QStringLiteral("dd.MM.yyyy")), answersText(day.answers))
        .arg(std::lround(day.rightShare() * 100));
}

QString DayChart::currentText() const
{
    if (m_current < 0 || m_current >= m_days.size())
        return {};
    return dayText(m_days.at(m_current));
}

void DayChart::paintChart(QPainter &painter, const QRectF &area, const QList<DayStats> &days, int current)
{
    const QFontMetricsF metrics(painter.font());
    const QRectF plot = plotOf(area, metrics);
    painter.save();
    painter.setPen(QColor(0x80, 0x80, 0x80));
    for (int percent = 0; percent <= 100; percent += 50) {
        // The scale's lines stand at 0, 50 and 100 %: y grows downwards, so the height is taken
        // off the bottom.
        const qreal y = plot.bottom() - plot.height() * percent / 100.0;
        painter.drawLine(QPointF(plot.left(), y), QPointF(plot.right(), y));
        painter.drawText(QRectF(area.left(), y - metrics.height() / 2, plot.left() - area.left() - 4, metrics.height()),
                         Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("%1 %").arg(percent));
    }
    if (days.isEmpty()) {
        painter.setPen(Qt::black);
        painter.drawText(plot, Qt::AlignCenter, QStringLiteral("Ответов ещё нет"));
        painter.restore();
        return;
    }
    // Every day gets an equal slot. With 360 pixels for 30 days a slot is 12 wide, the gap 2.4 and
    // the bar 9.6; below 6 pixels a slot the gap is dropped and the bars touch.
    const qreal slot = plot.width() / qreal(days.size());
    const qreal gap = slot >= 6 ? std::min<qreal>(slot * 0.2, 6) : 0;
    const bool numbersFit = slot >= metrics.horizontalAdvance(QStringLiteral("000")) + 2;
    for (int i = 0; i < days.size(); ++i) {
        const DayStats &day = days.at(i);
        // At least one pixel high, so that a day without a single right answer still shows.
        const qreal height = std::max<qreal>(plot.height() * day.rightShare(), 1);
        const QRectF bar(plot.left() + i * slot + gap / 2, plot.bottom() - height, std::max<qreal>(slot - gap, 1),
                         height);
        painter.fillRect(bar, i == current ? kCurrentBar : kBar);
        if (numbersFit) {
            painter.setPen(i == current ? kCurrentBar : Qt::black);
            const QRectF label(bar.left() - gap / 2, bar.top() - metrics.height(), slot, metrics.height());
            painter.drawText(label, Qt::AlignCenter, QString::number(day.answers));
        }
    }
    // The first and the last day under the bars.
    painter.setPen(Qt::black);
    const qreal dateTop = plot.bottom() + 2;
    const auto drawDate = [&](int i) {
        // The box is centred under the day's slot, then pushed inwards so that the date is not cut
        // at the plot's left or the area's right edge.
        QRectF box(plot.left() + i * slot + slot / 2 - 40, dateTop, 80, metrics.height());
        if (box.left() < plot.left())
            box.moveLeft(plot.left());
        if (box.right() > area.right())
            box.moveRight(area.right());
        painter.drawText(box, Qt::AlignHCenter | Qt::AlignTop, days.at(i).day.toString(QStringLiteral("dd.MM")));
    };
    drawDate(0);
    if (days.size() > 1)
        drawDate(int(days.size()) - 1);
    painter.restore();
}

void DayChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().base());
    // The picked bar stands out only while the chart has the focus; -1 matches no bar. The 2 pixel
    // margin has to equal the one in mousePressEvent().
    paintChart(painter, QRectF(rect()).adjusted(2, 2, -2, -2), m_days, hasFocus() ? m_current : -1);
    if (hasFocus()) {
        painter.setPen(QPen(palette().highlight().color(), 2));
        painter.drawRect(QRectF(rect()).adjusted(1, 1, -1, -1));
    }
}

void DayChart::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Left:
        setCurrentDay(m_current - 1);
        break;
    case Qt::Key_Right:
        setCurrentDay(m_current + 1);
        break;
    case Qt::Key_Home:
        setCurrentDay(0);
        break;
    case Qt::Key_End:
        setCurrentDay(int(m_days.size()) - 1);
        break;
    default:
        // Other keys go to the base class, which leaves them unaccepted, so the parent widget
        // still gets them.
        QWidget::keyPressEvent(event);
        return;
    }
    event->accept();
}

void DayChart::mousePressEvent(QMouseEvent *event)
{
    const QRectF plot = plotOf(QRectF(rect()).adjusted(2, 2, -2, -2), QFontMetricsF(font()));
    // A click 100 pixels into a plot 360 wide with 30 days gives 100 / 12 = 8.3, so day 8. Clicks
    // beside the plot are clamped to the nearest end by setCurrentDay().
    if (!m_days.isEmpty() && plot.width() > 0)
        setCurrentDay(int((event->position().x() - plot.left()) / (plot.width() / qreal(m_days.size()))));
    QWidget::mousePressEvent(event);
}
