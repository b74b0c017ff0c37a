#include "audio/decodewav.h"

#include "audio/mixformat.h"

#include <QFile>
#include <QFileInfo>

#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace {

// A cue is a few seconds long; anything past this is not worth the memory.
constexpr qint64 kMaxFrames = qint64(MixFormat::SampleRate) * 600;
constexpr int kMaxChannels = 64;
constexpr int kReadFrames = 4096;

// Reads an open file and averages its channels into one, at the file's own rate.
std::vector<float> readMono(SNDFILE *file, const SF_INFO &info)
{
    std::vector<float> mono;
    const int rate = info.samplerate;
    const int channels = info.channels;
    const qint64 maxInput = kMaxFrames * rate / MixFormat::SampleRate + 1;
    if (info.frames > 0)
        mono.reserve(size_t(std::min<qint64>(info.frames, maxInput)));

    std::vector<float> chunk(size_t(kReadFrames) * size_t(channels));
    while (qint64(mono.size()) < maxInput) {
        const sf_count_t got = sf_readf_float(file, chunk.data(), kReadFrames);
        if (got <= 0)
            break;
        for (sf_count_t frame = 0; frame < got; ++frame) {
            const float *first = chunk.data() + frame * channels;
            float sum = 0.0f;
            for (int c = 0; c < channels; ++c)
                sum += first[c];
            mono.push_back(sum / float(channels));
        }
    }
    if (qint64(mono.size()) > maxInput)
        mono.resize(size_t(maxInput));
    return mono;
}

qint16 toSample(double value)
{
    return qint16(std::lrint(std::clamp(value, -1.0, 1.0) * 32767.0));
}

// Linear interpolation is plenty for short spoken cues and keeps the length exact:
// n frames at rate r become n * 44100 / r frames.
std::vector<qint16> toMixFormat(const std::vector<float> &mono, int rate)
{
    std::vector<qint16> out;
    if (mono.empty() || rate <= 0) // readMono() gives samples only with the file's rate
        return out;
    if (rate == MixFormat::SampleRate) {
        out.reserve(mono.size());
        for (float value : mono)
            out.push_back(toSample(value));
        return out;
    }
    const qint64 inFrames = qint64(mono.size());
    const qint64 outFrames = std::min(inFrames * MixFormat::SampleRate / rate, kMaxFrames);
    out.reserve(size_t(outFrames));
    const double step = double(rate) / MixFormat::SampleRate;
    for (qint64 i = 0; i < outFrames; ++i) {
        const double at = double(i) * step;
        const qint64 k = std::min<qint64>(qint64(at), inFrames - 1);
        const double fraction = at - double(k);
        const double next = mono[size_t(std::min(k + 1, inFrames - 1))];
        out.push_back(toSample(mono[size_t(k)] * (1.0 - fraction) + next * fraction));
    }
    return out;
}

// What toSample() makes of a 16-bit sample that libsndfile has read as s / 32768: s * 32767 /
// 32768 rounded to the nearest, ties to even. Below 16384 in size that is the sample itself, at
// 16384 the tie goes to the even 16384, and above it the sample comes one step nearer to zero.
qint16 fromPcm16(qint16 sample)
{
    if (sample > 16384)
        return qint16(sample - 1);
    if (sample < -16384)
        return qint16(sample + 1);
    return sample;
}

// The usual cue file, 16-bit mono at the mix rate, read as whole numbers: the same samples as
// the general path gives, without a float per sample.
bool isPcm16AtMixRate(const SF_INFO &info)
{
    return info.channels == 1 && info.samplerate == MixFormat::SampleRate
        && (info.format & SF_FORMAT_SUBMASK) == SF_FORMAT_PCM_16;
}

std::vector<qint16> readPcm16AtMixRate(SNDFILE *file, const SF_INFO &info)
{
    std::vector<qint16> out;
    const qint64 limit = kMaxFrames + 1; // where readMono() stops at the mix rate
    if (info.frames > 0)
        out.reserve(size_t(std::min<qint64>(info.frames, limit)));
    std::vector<short> chunk(kReadFrames);
    while (qint64(out.size()) < limit) {
        const sf_count_t got = sf_readf_short(file, chunk.data(), kReadFrames);
        if (got <= 0)
            break;
        for (sf_count_t frame = 0; frame < got; ++frame)
            out.push_back(fromPcm16(chunk[size_t(frame)]));
    }
    if (qint64(out.size()) > limit)
        out.resize(size_t(limit));
    return out;
}

} // namespace

std::vector<qint16> decodeWav(const QString &path)
{
    if (!QFileInfo(path).isFile())
        return {};
    SF_INFO info = {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return {};
    std::vector<qint16> samples;
    if (isPcm16AtMixRate(info))
        samples = readPcm16AtMixRate(file, info);
    else if (info.channels > 0 && info.channels <= kMaxChannels && info.samplerate > 0 && info.samplerate <= 1000000)
        samples = toMixFormat(readMono(file, info), info.samplerate);
    sf_close(file);
    return samples;
}
