#include "common/pictures.h"

#include "common/picturepixels.h"

#include <QGuiApplication>
#include <QImage>
#include <QScreen>

#include <span>

namespace {

const PicturePixels *findPicture(const QString &name, bool twice)
{
    const QString fileName = twice ? name + QStringLiteral("@2x") : name;
    for (const PicturePixels &picture : std::span(kPicturePixels, kPicturePixelsCount)) {
        if (QLatin1StringView(picture.name) == fileName)
            return &picture;
    }
    return nullptr;
}

} // namespace

QPixmap readPicture(const QString &name, bool twice)
{
    // The build has decoded the PNG file already: the image only wraps its indices, and the
    // pixmap turns them into its premultiplied pixels as it did with the decoded file.
    const PicturePixels *picture = findPicture(name, twice);
    if (!picture)
        return {};
    QImage image(picture->indices, picture->width, picture->height, picture->width, QImage::Format_Indexed8);
    image.setColorTable(QList<QRgb>(picture->palette, picture->palette + picture->paletteSize));
    QPixmap pixmap = QPixmap::fromImage(image);
    // As Qt's reader gives a file named name@2x.png.
    if (twice)
        pixmap.setDevicePixelRatio(2.0);
    return pixmap;
}

namespace {

// The 2x picture scaled smoothly to the pixels of a screen at another ratio above 1.
QPixmap scaledFromTwice(const QPixmap &twice, qreal devicePixelRatio)
{
    const int side = qRound(twice.width() / 2.0 * devicePixelRatio);
    QPixmap scaled = twice.scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    scaled.setDevicePixelRatio(devicePixelRatio);
    return scaled;
}

// The ratios of the screens that are neither 1 nor 2, each once.
QList<qreal> otherRatios()
{
    QList<qreal> ratios;
    for (const QScreen *screen : QGuiApplication::screens()) {
        const qreal ratio = screen->devicePixelRatio();
        if (ratio > 1.0 && ratio != 2.0 && !ratios.contains(ratio))
            ratios.append(ratio);
    }
    return ratios;
}

// What QIcon makes of a picture file by itself: the 1x picture, and the 2x one when the
// application paints at a ratio above 1. Qt's icon holds pixmaps by ratio and, at a ratio it
// has none for, paints the 1x one scaled up; so a screen at 150 % gets a pixmap made for it.
QIcon iconOf(const QPixmap &once, const QPixmap &twice)
{
    QIcon icon(once);
    if (twice.isNull())
        return icon;
    if (qApp->devicePixelRatio() > 1.0)
        icon.addPixmap(twice);
    for (const qreal ratio : otherRatios())
        icon.addPixmap(scaledFromTwice(twice, ratio));
    return icon;
}

} // namespace

QPixmap picturePixmap(const QString &name, qreal devicePixelRatio)
{
    if (devicePixelRatio <= 1.0)
        return readPicture(name, false);
    QPixmap twice = readPicture(name, true);
    if (twice.isNull())
        return readPicture(name, false);
    twice.setDevicePixelRatio(2.0);
    if (devicePixelRatio == 2.0)
        return twice;
    return scaledFromTwice(twice, devicePixelRatio);
}

QIcon pictureIcon(const QString &name)
{
    const QPixmap once = readPicture(name, false);
    return iconOf(once,
                  qApp->devicePixelRatio() > 1.0 || !otherRatios().isEmpty() ? readPicture(name, true) : QPixmap());
}

QList<QIcon> pictureIcons(const QString &name, int count)
{
    const QPixmap once = readPicture(name, false);
    const QPixmap twice =
        qApp->devicePixelRatio() > 1.0 || !otherRatios().isEmpty() ? readPicture(name, true) : QPixmap();
    QList<QIcon> icons;
    const int side = once.height();
    for (int i = 0; i < count; ++i)
        icons.append(iconOf(once.copy(i * side, 0, side, side),
                            twice.isNull() ? QPixmap() : twice.copy(2 * i * side, 0, 2 * side, 2 * side)));
    return icons;
}
