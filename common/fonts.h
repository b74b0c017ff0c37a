#pragma once

#include <QFont>

// The windows name their fonts "Arial" and "MS Sans Serif", which a Linux desktop seldom has.
// Liberation Sans has Arial's metrics and is the closest in width to MS Sans Serif, so every
// caption fits its fixed box; the named family is used wherever it is installed.
QString windowFontFamily(const QString &named);

// The two families the windows' controls are set in.
inline const QString kArial = QStringLiteral("Arial");
inline const QString kSansSerif = QStringLiteral("MS Sans Serif");

// A font for a control of the windows: family as named above (see windowFontFamily), size in
// points.
QFont windowFont(const QString &family, qreal pointSize, bool bold, bool italic = false, bool underline = false);
