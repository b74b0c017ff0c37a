#pragma once

#include <QString>

// What assistive technology (a screen reader, AT-SPI) is told about the program beyond what
// Qt tells by itself: the application's name in Russian, the main window as a frame and the
// child windows as dialogs, the clickable pictures as buttons or links that can be pressed,
// group boxes that leave out the controls that have no meaning for a pupil, and
// notifications. Call it before the application is made and again before the first window.
void installAccessibility();

// The application's name as assistive technology presents it.
QString applicationAccessibleName();

// Marks a control as meaningless to assistive technology: its group box leaves it out.
void hideFromAssistiveTechnology(class QWidget *control);
