#pragma once

#include <QRect>

#include <span>

class QWidget;

// The windows' places and sizes are kept in twips (1/1440 inch: 15 twips to a pixel at
// 96 dots per inch) and turned into pixels at the screen's logical resolution.
struct Place
{
    const char *name;
    int left, top, width, height; // twips
};

int twipsToPixels(int twips, qreal logicalDpi);
QRect placeRect(const Place &place, qreal logicalDpi);

// Places each control of the window that `places` names (a control in a frame relative to
// its frame).
void placeControls(QWidget *window, std::span<const Place> places, qreal logicalDpi);

// Logical resolution of the screen the widget is (or will be) shown on.
qreal logicalDpiOf(const QWidget *widget);
