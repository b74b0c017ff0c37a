#include "common/pictures.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QString picturePath(const QString &name, bool twice)
{
    return QStringLiteral(":/pictures/%1%2.png").arg(name, twice ? QStringLiteral("@2x") : QString());
}

} // namespace

QPixmap picturePixmap(const QString &name, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 1.0)
        return QPixmap(picturePath(name, false));
    QPixmap twice(picturePath(name, true));
    if (twice.isNull())
        return QPixmap(picturePath(name, false));
    twice.setDevicePixelRatio(2.0);
    if (devicePixelRatio == 2.0)
        return twice;
    const int side = qRound(twice.width() / 2.0 * devicePixelRatio);
    QPixmap scaled = twice.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

QIcon pictureIcon(const QString &name)
{
    QIcon icon(picturePath(name, false));
    // Qt's icon holds pixmaps by ratio and, at a ratio it has none for, paints the 1x one
    // scaled up; so a screen at 150 % gets a pixmap made for it.
    QList<qreal> ratios;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        if (ratio > 1.0 && ratio != 2.0 && !ratios.contains(ratio)) {
            ratios.append(ratio);
            icon.addPixmap(picturePixmap(name, ratio));
        }
    }
    return icon;
}
