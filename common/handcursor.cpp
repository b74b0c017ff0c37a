#include "common/handcursor.h"

#include "common/pictures.h"

#include <QGuiApplication>
#include <QImage>
#include <QPixmap>

namespace {

constexpr QPoint kHotSpot(7, 1);       // the fingertip, in the 32 x 32 pointer
constexpr QPoint kHotSpotTwice(14, 2); // the same in the 64 x 64 one

// Nearest-neighbour sampling keeps the pointer's two colours and hard edges, and a line
// two pixels wide in the 64 x 64 pointer keeps at least one pixel at any smaller size.
QImage sampled(const QImage &picture, int side)
{
    const QImage source = picture.convertToFormat(QImage::Format_ARGB32);
    QImage out(side, side, QImage::Format_ARGB32);
    for (int y = 0; y < side; ++y) {
        const int sy = (2 * y + 1) * source.height() / (2 * side);
        for (int x = 0; x < side; ++x) {
            const int sx = (2 * x + 1) * source.width() / (2 * side);
            out.setPixel(x, y, source.pixel(sx, sy));
        }
    }
    return out;
}

} // namespace

QCursor handCursorForRatio(qreal devicePixelRatio)
{
    if (devicePixelRatio <= 1.0)
        return QCursor(readPicture(QStringLiteral("hand"), false), kHotSpot.x(), kHotSpot.y());
    // Qt's X11 code gives the window system the pixmap's own pixels and the hot spot as it is
    // passed here, in those pixels, whatever ratio the pixmap carries.
    QPixmap twice = readPicture(QStringLiteral("hand"), true);
    twice.setDevicePixelRatio(2.0);
    if (devicePixelRatio == 2.0)
        return QCursor(twice, kHotSpotTwice.x(), kHotSpotTwice.y());
    const int side = qRound(32 * devicePixelRatio);
    QPixmap scaled = QPixmap::fromImage(sampled(twice.toImage(), side));
    scaled.setDevicePixelRatio(devicePixelRatio);
    // The pixel whose sample is the fingertip of the 64 x 64 pointer.
    const auto hot = [side](int twiceCoordinate) { return (2 * twiceCoordinate + 1) * side / 128; };
    return QCursor(scaled, hot(kHotSpotTwice.x()), hot(kHotSpotTwice.y()));
}

QCursor handCursor()
{
    static const QCursor hand = handCursorForRatio(qApp->devicePixelRatio());
    return hand;
}
