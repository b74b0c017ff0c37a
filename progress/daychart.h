#pragma once

#include "progress/journalsummary.h"

#include <QWidget>

class QPainter;

// The chart of days: a bar per day with answers, as high as the share of right answers, with
// the number of answers on it where there is room. The arrow keys, Home and End pick a day;
// the picked day is told in words (dayText) to the label under the chart and to a screen
// reader.
class DayChart : public QWidget
{
    Q_OBJECT

public:
    explicit DayChart(QWidget *parent = nullptr);

    void setDays(const QList<DayStats> &days);
    int currentDay() const { return m_current; }
    void setCurrentDay(int index);
    // "25.12.2026: 40 ответов, верных 85 %"; empty without days.
    QString currentText() const;
    static QString dayText(const DayStats &day);

    // Draws the chart into the rectangle; `current` is outlined (-1 for none).
    static void paintChart(QPainter &painter, const QRectF &area, const QList<DayStats> &days, int current);

    QSize sizeHint() const override { return {420, 170}; }

signals:
    void currentDayChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;

private:
    QList<DayStats> m_days;
    int m_current = -1;
};
