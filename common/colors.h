#pragma once

#include <QColor>
#include <QtGlobal>

// Colours are stored as 0x00BBGGRR, red in the low byte, as the options file holds them.
QColor colorFromBgr(qint32 bgr);
qint32 bgrFromColor(const QColor &color);
