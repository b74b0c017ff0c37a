/*
 * Converts layouts kept in twips to whole pixels and applies them to a window's child widgets by
 * object name.
 */
#include "common/twips.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

int twipsToPixels(int twips, qreal logicalDpi)
{
    // Rounded to the nearest pixel: 100 twips at 96 dpi give 6.67, so 7.
    return qRound(twips * logicalDpi / 1440.0);
}

QRect placeRect(const Place &place, qreal logicalDpi)
{
    return QRect(twipsToPixels(place.left, logicalDpi), twipsToPixels(place.top, logicalDpi),
                 twipsToPixels(place.width, logicalDpi), twipsToPixels(place.height, logicalDpi));
}

qreal logicalDpiOf(const QWidget *widget)
{
    const QScreen *screen = widget ? widget->screen() : QGuiApplication::primaryScreen();
    return screen ? screen->logicalDotsPerInchX() : 96.0;
}

void placeControls(QWidget *window, std::span<const Place> places, qreal logicalDpi)
{
    for (const Place &place : places) {
        // A name that matches no widget below the window is skipped.
        if (auto *control = window->findChild<QWidget *>(QLatin1String(place.name)))
            control->setGeometry(placeRect(place, logicalDpi));
    }
}
