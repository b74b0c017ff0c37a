#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

class QWidget;

// Colours are stored as 0x00BBGGRR, red in the low byte, as the options file holds them.

// The pure colours the three windows are painted in: the boxes' cyan, the keypad's yellow,
// the buttons' green, red and magenta, the texts' black, red and blue.
namespace Bgr {
inline constexpr qint32 Black = 0x00000000;
inline constexpr qint32 Red = 0x000000FF;
inline constexpr qint32 Green = 0x0000FF00;
inline constexpr qint32 Yellow = 0x0000FFFF;
inline constexpr qint32 Blue = 0x00FF0000;
inline constexpr qint32 Magenta = 0x00FF00FF;
inline constexpr qint32 Cyan = 0x00FFFF00;
} // namespace Bgr

QColor colorFromBgr(qint32 bgr);
qint32 bgrFromColor(const QColor &color);

// The relative luminance of a colour as WCAG 2 defines it: 0 for black, 1 for white.
double relativeLuminance(const QColor &color);

// The WCAG contrast ratio of two colours, from 1 (the same) to 21 (black and white).
double contrastRatio(const QColor &a, const QColor &b);

// The least contrast against their background at which black captions stay easy to read.
inline constexpr double kCaptionContrast = 4.5;

// The colour of a caption drawn straight on a background: black, or white where black would
// stand out by less than kCaptionContrast (black, navy, dark green, a dark grey).
QColor captionColorOn(const QColor &background);

// Sets one colour of a widget's palette, in every colour group.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
