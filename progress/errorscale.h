#pragma once

#include <QColor>

// The colours of the table's cells: a sequential scale from pale yellow (no wrong answers)
// through orange to dark red (all wrong) whose lightness falls all the way, so that a reader
// who does not tell red from green reads it as light to dark; a fact not yet tried is grey.
QColor errorShareColor(double share);
QColor untriedColor();
// Black or white, whichever stands out more on the background.
QColor textColorOn(const QColor &background);
