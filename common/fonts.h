#pragma once

#include <QFont>

// The windows name their fonts as "Arial" and "MS Sans Serif". Neither ships with a Linux
// desktop; Liberation Sans has Arial's metrics, and it is also the closest match in width
// to MS Sans Serif, so every caption fits its fixed box. Call once before building windows.
void installFontSubstitutes();

// A font of the windows' tables: family as the tables name it, size in points.
QFont windowFont(const QString &family, qreal pointSize, bool bold, bool italic = false,
                 bool underline = false);
