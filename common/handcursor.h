#pragma once

#include <QCursor>

// The pointing hand shown over every button, picture and link of the program's windows:
// a two-colour 32 x 32 pointer whose hot spot is the fingertip at column 7, row 1.
// On a screen of a higher device pixel ratio it is drawn finer at the same size, from the
// 64 x 64 pointer whose fingertip is at column 14, row 2.
QCursor handCursor();

// The pointer for a given ratio; handCursor() takes the highest ratio among the screens.
QCursor handCursorForRatio(qreal devicePixelRatio);
