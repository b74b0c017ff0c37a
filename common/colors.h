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

// Sets one colour of a widget's palette, in every colour group.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
