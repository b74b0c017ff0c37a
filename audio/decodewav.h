#pragma once

#include <QString>
#include <QtGlobal>

#include <vector>

// Reads a whole sound file (WAV, or any other file libsndfile reads) into the mix format
// (audio/mixformat.h): its channels averaged into one, resampled linearly to the mix rate,
// at most ten minutes of it. A file that is missing, is no sound file or cannot be read
// gives no samples at all.
std::vector<qint16> decodeWav(const QString &path);
