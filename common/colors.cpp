/*
 * Converts between stored colour numbers and QColor, and picks readable caption colours by
 * contrast.
 */
#include "common/colors.h"

#include <QWidget>

#include <algorithm>
#include <cmath>

QColor colorFromBgr(qint32 bgr)
{
    const quint32 value = quint32(bgr);
    // 0x0000FFFF gives red 255, green 255 and blue 0, yellow; the top byte is ignored.
    return QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
}

qint32 bgrFromColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return qint32(quint32(rgb.red()) | (quint32(rgb.green()) << 8) | (quint32(rgb.blue()) << 16));
}

double relativeLuminance(const QColor &color)
{
    const QColor rgb = color.toRgb();
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb.red()) + 0.7152 * linear(rgb.green()) + 0.0722 * linear(rgb.blue());
}

double contrastRatio(const QColor &a, const QColor &b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    // The 0.05 keeps the divisor above zero: white on black is 1.05 / 0.05 = 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor captionColorOn(const QColor &background)
{
    // Pure red has luminance 0.2126, so black reaches 0.2626 / 0.05, about 5.25, and is kept; navy
    // gives about 1.3 and gets white.
    return contrastRatio(background, Qt::black) < kCaptionContrast ? QColor(Qt::white) : QColor(Qt::black);
}

void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color)
{
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
}
