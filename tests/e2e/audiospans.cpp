// audiospans: finds the audible bursts in a raw recording (signed 16-bit little-endian,
// mono, 44100 Hz, as parec writes it) and prints one line per burst:
//
//     onset_ms duration_ms peak_dbfs rms_dbfs zcr_hz dominant_hz
//
// onset and duration are in milliseconds from the first sample of the file; zcr_hz is the
// zero-crossing rate turned into a frequency (crossings / 2 per second) and dominant_hz the
// strongest frequency in the burst (averaged power by frequency). A first line with '#'
// names the columns. The end-to-end tests use it to tell the program's cues apart.
//
// usage: audiospans [--threshold-db DB] [--gap-ms MS] [--min-ms MS] FILE
//   --threshold-db  a 5 ms frame is audible when its RMS is above this (default -45 dBFS)
//   --gap-ms        audible frames closer than this belong to one burst (default 60)
//   --min-ms        shorter bursts are clicks, not cues, and are left out (default 30)

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <numbers>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr double sampleRate = 44100.0;
constexpr std::size_t frameLength = 220; // 5 ms
constexpr std::size_t fftLength = 4096;  // about 10.8 Hz per bin

struct Settings
{
    double thresholdDb = -45.0;
    double gapMs = 60.0;
    double minMs = 30.0;
    std::string file;
};

struct Burst
{
    std::size_t begin = 0; // first sample
    std::size_t end = 0;   // one past the last sample
};

[[noreturn]] void usage(const char *message)
{
    std::fprintf(stderr,
                 "audiospans: %s\n"
                 "usage: audiospans [--threshold-db DB] [--gap-ms MS] [--min-ms MS] FILE\n",
                 message);
    std::exit(2);
}

double number(const char *text)
{
    char *end = nullptr;
    const double value = std::strtod(text, &end);
    if (end == text || *end != '\0')
        usage("not a number");
    return value;
}

Settings parseArguments(int argc, char **argv)
{
    Settings settings;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        auto value = [&]() -> double {
            if (i + 1 >= argc)
                usage("an option lacks its value");
            return number(argv[++i]);
        };
        if (arg == "--threshold-db")
            settings.thresholdDb = value();
        else if (arg == "--gap-ms")
            settings.gapMs = value();
        else if (arg == "--min-ms")
            settings.minMs = value();
        else if (arg.starts_with("--"))
            usage("unknown option");
        else if (settings.file.empty())
            settings.file = arg;
        else
            usage("only one file, please");
    }
    if (settings.file.empty())
        usage("no file given");
    return settings;
}

std::vector<double> readSamples(const std::string &file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        usage("cannot open the file");
    const std::vector<unsigned char> bytes{std::istreambuf_iterator<char>(in), {}};
    std::vector<double> samples(bytes.size() / 2);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const auto raw = static_cast<std::int16_t>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
        samples[i] = raw / 32768.0;
    }
    return samples;
}

double toDb(double level)
{
    return level > 0.0 ? 20.0 * std::log10(level) : -200.0;
}

std::vector<Burst> findBursts(const std::vector<double> &samples, const Settings &settings)
{
    const double threshold = std::pow(10.0, settings.thresholdDb / 20.0);
    const auto gap = static_cast<std::size_t>(settings.gapMs * sampleRate / 1000.0);
    const auto minimum = static_cast<std::size_t>(settings.minMs * sampleRate / 1000.0);

    std::vector<Burst> bursts;
    for (std::size_t start = 0; start < samples.size(); start += frameLength) {
        const std::size_t stop = std::min(samples.size(), start + frameLength);
        double energy = 0.0;
        for (std::size_t i = start; i < stop; ++i)
            energy += samples[i] * samples[i];
        if (std::sqrt(energy / static_cast<double>(stop - start)) <= threshold)
            continue;
        if (!bursts.empty() && start <= bursts.back().end + gap)
            bursts.back().end = stop;
        else
            bursts.push_back({start, stop});
    }
    std::erase_if(bursts, [&](const Burst &b) { return b.end - b.begin < minimum; });
    return bursts;
}

void fft(std::vector<std::complex<double>> &data)
{
    const std::size_t n = data.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j)
            std::swap(data[i], data[j]);
    }
    for (std::size_t len = 2; len <= n; len <<= 1) {
        const double angle = -2.0 * std::numbers::pi / static_cast<double>(len);
        const std::complex<double> step(std::cos(angle), std::sin(angle));
        for (std::size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (std::size_t k = 0; k < len / 2; ++k) {
                const auto u = data[i + k];
                const auto v = data[i + k + len / 2] * w;
                data[i + k] = u + v;
                data[i + k + len / 2] = u - v;
                w *= step;
            }
        }
    }
}

// The strongest frequency between 40 Hz and 8 kHz in the Hann-windowed FFTs of the burst,
// averaged over half-overlapping blocks; a burst shorter than one block is zero-padded.
double dominantFrequency(const std::vector<double> &samples, const Burst &burst)
{
    std::vector<double> power(fftLength / 2, 0.0);
    std::vector<std::complex<double>> block(fftLength);
    for (std::size_t start = burst.begin; start < burst.end; start += fftLength / 2) {
        const std::size_t count = std::min(fftLength, burst.end - start);
        for (std::size_t i = 0; i < fftLength; ++i) {
            const double window =
                0.5 - 0.5 * std::cos(2.0 * std::numbers::pi * static_cast<double>(i) / static_cast<double>(count - 1));
            block[i] = i < count ? samples[start + i] * window : 0.0;
        }
        fft(block);
        for (std::size_t k = 0; k < power.size(); ++k)
            power[k] += std::norm(block[k]);
        if (start + fftLength >= burst.end)
            break;
    }
    const double binHz = sampleRate / fftLength;
    const auto low = static_cast<std::size_t>(40.0 / binHz);
    const auto high = std::min(power.size() - 2, static_cast<std::size_t>(8000.0 / binHz));
    std::size_t best = low;
    for (std::size_t k = low; k <= high; ++k)
        if (power[k] > power[best])
            best = k;
    // A parabola through the peak and its neighbours places it between the bins.
    double offset = 0.0;
    if (best > 0) {
        const double a = std::log(power[best - 1] + 1e-30);
        const double b = std::log(power[best] + 1e-30);
        const double c = std::log(power[best + 1] + 1e-30);
        const double denominator = a - 2.0 * b + c;
        if (denominator < 0.0)
            offset = std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5);
    }
    return (static_cast<double>(best) + offset) * binHz;
}

double zeroCrossingRate(const std::vector<double> &samples, const Burst &burst)
{
    std::size_t crossings = 0;
    for (std::size_t i = burst.begin + 1; i < burst.end; ++i)
        if ((samples[i - 1] < 0.0) != (samples[i] < 0.0))
            ++crossings;
    const double seconds = static_cast<double>(burst.end - burst.begin) / sampleRate;
    return static_cast<double>(crossings) / 2.0 / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    const Settings settings = parseArguments(argc, argv);
    const std::vector<double> samples = readSamples(settings.file);

    std::printf("# onset_ms duration_ms peak_dbfs rms_dbfs zcr_hz dominant_hz\n");
    for (const Burst &burst : findBursts(samples, settings)) {
        double peak = 0.0;
        double energy = 0.0;
        for (std::size_t i = burst.begin; i < burst.end; ++i) {
            peak = std::max(peak, std::abs(samples[i]));
            energy += samples[i] * samples[i];
        }
        const double rms = std::sqrt(energy / static_cast<double>(burst.end - burst.begin));
        std::printf("%.0f %.0f %.1f %.1f %.0f %.0f\n", static_cast<double>(burst.begin) * 1000.0 / sampleRate,
                    static_cast<double>(burst.end - burst.begin) * 1000.0 / sampleRate, toDb(peak), toDb(rms),
                    zeroCrossingRate(samples, burst), dominantFrequency(samples, burst));
    }
    return 0;
}
