#pragma once

#include <QCursor>

// The pointing hand shown over every button, picture and link of the program's windows:
// a two-colour 32 x 32 pointer whose hot spot is the fingertip at column 7, row 1.
QCursor handCursor();
