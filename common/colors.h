#pragma once

#include <QColor>
#include <QPalette>
#include <QtGlobal>

class QWidget;

// Colours are stored as 0x00BBGGRR, red in the low byte, as the options file holds them.
QColor colorFromBgr(qint32 bgr);
qint32 bgrFromColor(const QColor &color);

// Sets one colour of a widget's palette, in every colour group.
void setColor(QWidget *widget, QPalette::ColorRole role, const QColor &color);
