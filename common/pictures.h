#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>

// The program's pictures, by name ("settings", "digits"): name.png is drawn for 100 % and
// name@2x.png, beside it, at twice the resolution for 200 %. The build decodes both files
// (common/picturepixels.h), so reading a picture decodes no PNG.

// One of the two files of a picture as it is drawn, 1x or 2x; a null pixmap when it is missing.
QPixmap readPicture(const QString &name, bool twice);

// The picture for a screen with the given device pixel ratio, always 32 x 32
// device-independent pixels: the 1x file up to ratio 1, the 2x file at 2, and the 2x file
// scaled smoothly to the screen's own pixels for any other ratio, so that nothing is scaled
// again, unsmoothed, when it is painted.
QPixmap picturePixmap(const QString &name, qreal devicePixelRatio);

// The picture as an icon for buttons and windows, holding the 1x file, the 2x file when a
// screen has a ratio above 1 (Qt adds it by itself), and a pixmap made for each screen whose
// ratio is neither 1 nor 2. Qt paints the one that fits the ratio it paints at.
QIcon pictureIcon(const QString &name);

// The pictures of a file that holds count of them side by side, each as pictureIcon() makes
// it of a file of its own ("digits": the keypad's digits from 0 to 9).
QList<QIcon> pictureIcons(const QString &name, int count);
