#pragma once

#include <QSlider>

// The number of tests in a series for each slider position 1 .. 10, and back: 10, 20, ...
// 90, 99. A value that is none of them is left as it is.
qint16 positionOfTestCount(qint16 count);
qint16 testCountOfPosition(qint16 position);

// The settings window's slider of series lengths. To assistive technology its value is the
// number of tests a position stands for ("40"), not the position itself.
class SeriesSlider : public QSlider
{
    Q_OBJECT

public:
    explicit SeriesSlider(QWidget *parent = nullptr);

    // Installs its interface for assistive technology; once is enough.
    static void installAccessibility();
};
