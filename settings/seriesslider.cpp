/*
 * Maps slider positions to series lengths through one table, and reports the length to assistive
 * technology in place of the raw position. The slider itself only holds a position; the accessible
 * interface converts on each read and write. Qt reaches that interface through a factory, which
 * has to be installed before a slider's interface is first requested.
 */
#include "settings/seriesslider.h"

#include <QAccessible>
#include <QAccessibleWidget>

#include <algorithm>
#include <iterator>

namespace {

// Index plus one is the slider position, so the order matters: position 4 gives 40, and position
// 10 gives 99, not 100.
constexpr qint16 kTestCounts[] = {10, 20, 30, 40, 50, 60, 70, 80, 90, 99};
constexpr int kPositions = int(std::size(kTestCounts));

class SeriesSliderAccessible : public QAccessibleWidget, public QAccessibleValueInterface
{
public:
    explicit SeriesSliderAccessible(SeriesSlider *slider)
        : QAccessibleWidget(slider, QAccessible::Slider)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast picks the value-interface base, whose address can differ from that of the whole
        // object; a void pointer could not be adjusted later.
        if (type == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return QString::number(testCountOfPosition(qint16(slider()->value())));
        return QAccessibleWidget::text(t);
    }

    QVariant currentValue() const override { return int(testCountOfPosition(qint16(slider()->value()))); }
    void setCurrentValue(const QVariant &value) override
    {
        const qint16 position = positionOfTestCount(qint16(value.toInt()));
        // A count outside the table comes back unchanged, so 45 fails this range test and the
        // slider stays put.
        if (position >= 1 && position <= kPositions)
            slider()->setValue(position);
    }
    QVariant maximumValue() const override { return int(kTestCounts[kPositions - 1]); }
    QVariant minimumValue() const override { return int(kTestCounts[0]); }
    QVariant minimumStepSize() const override { return 1; }

private:
    QSlider *slider() const { return static_cast<QSlider *>(widget()); }
};

QAccessibleInterface *sliderInterface(const QString &className, QObject *object)
{
    if (auto *slider = qobject_cast<SeriesSlider *>(object); slider && className == QLatin1String("SeriesSlider"))
        return new SeriesSliderAccessible(slider);
    // Null tells Qt that this factory does not handle the object, so it goes on looking elsewhere.
    return nullptr;
}

} // namespace

qint16 positionOfTestCount(qint16 count)
{
    const auto found = std::find(std::begin(kTestCounts), std::end(kTestCounts), count);
    return found == std::end(kTestCounts) ? count : qint16(found - std::begin(kTestCounts) + 1);
}

qint16 testCountOfPosition(qint16 position)
{
    return position >= 1 && position <= kPositions ? kTestCounts[position - 1] : position;
}

SeriesSlider::SeriesSlider(QWidget *parent)
    : QSlider(Qt::Horizontal, parent)
{
    setRange(1, kPositions);
}

void SeriesSlider::installAccessibility()
{
    static bool installed = false;
    if (!installed) {
        installed = true;
        QAccessible::installFactory(sliderInterface);
    }
}
