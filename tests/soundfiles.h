#pragma once

#include <QFile>
#include <QString>
#include <QtGlobal>

#include <sndfile.h>

#include <functional>
#include <vector>

// The value of one sample of a fixture sound, from -1 to 1.
using Signal = std::function<double(qint64 frame, int channel)>;

// Writes a sound file of the given libsndfile format, with each sample taken from the signal.
inline bool writeSound(const QString &path, int format, int channels, int rate, qint64 frames, const Signal &value)
{
    SF_INFO info = {};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    std::vector<float> data(size_t(frames) * size_t(channels));
    for (qint64 frame = 0; frame < frames; ++frame) {
        for (int c = 0; c < channels; ++c)
            data[size_t(frame * channels + c)] = float(value(frame, c));
    }
    const sf_count_t written = sf_writef_float(file, data.data(), frames);
    sf_close(file);
    return written == frames;
}
