
#include <QFile>
#include <QtTest>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kCutHz = 300.0;

QString cuePath(const char *name)
{
    return QStringLiteral(TSIFROKHOD_SOURCE_DIR "/assets/sound/") + QLatin1String(name);
}

struct Sound
{
    int rate = 0;
    int channels = 0;
    int format = 0;
    std::vector<double> samples; // the first channel, from -1 to 1
};

Sound readSound(const QString &path)
{
    Sound sound;
    SF_INFO info = {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return sound;
    std::vector<double> frames(size_t(info.frames) * size_t(info.channels));
    const sf_count_t got = sf_readf_double(file, frames.data(), info.frames);
    sf_close(file);
    sound.rate = info.samplerate;
    sound.channels = info.channels;
    sound.format = info.format;
    for (sf_count_t i = 0; i < got; ++i)
        sound.samples.push_back(frames[size_t(i * info.channels)]);
    return sound;
}

// A second-order high-pass of Q 0.707 (Butterworth), the one sox's "highpass" applies: two in
// a row cut as steeply as a laptop's small speaker does below its lowest tones.
std::vector<double> highPass(const std::vector<double> &in, int rate, double cutHz)
{
    const double w0 = 2.0 * std::numbers::pi * cutHz / rate;
    const double alpha = std::sin(w0) / (2.0 * std::sqrt(0.5));
    const double a0 = 1.0 + alpha;
    const double b0 = (1.0 + std::cos(w0)) / 2.0 / a0;
    const double b1 = -(1.0 + std::cos(w0)) / a0;
    const double b2 = b0;
    const double a1 = -2.0 * std::cos(w0) / a0;
    const double a2 = (1.0 - alpha) / a0;
    std::vector<double> out(in.size());
    double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
    for (size_t i = 0; i < in.size(); ++i) {
        const double y = b0 * in[i] + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
        x2 = x1;
        x1 = in[i];
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    return out;
}

double rmsDb(const std::vector<double> &samples)
{
    double sum = 0;
    for (double s : samples)
        sum += s * s;
    return samples.empty() ? -200.0 : 10.0 * std::log10(std::max(sum / double(samples.size()), 1e-20));
}

// The RMS level of what is left above 300 Hz, in dB below full scale.
double levelAbove300Hz(const Sound &sound)
{
    return rmsDb(highPass(highPass(sound.samples, sound.rate, kCutHz), sound.rate, kCutHz));
}

double peakDb(const std::vector<double> &samples)
{
    double peak = 0;
    for (double s : samples)
        peak = std::max(peak, std::abs(s));
    return 20.0 * std::log10(std::max(peak, 1e-10));
}

// The frequency between 40 and 4000 Hz, in steps of 2 Hz, that holds the most of the sound's power.
double strongestFrequency(const Sound &sound)
{
    double best = 0, bestPower = -1;
    for (int hz = 40; hz <= 4000; hz += 2) {
        const double f = hz;
        const double w = 2.0 * std::numbers::pi * f / sound.rate;
        double re = 0, im = 0;
        for (size_t i = 0; i < sound.samples.size(); ++i) {
            re += sound.samples[i] * std::cos(w * double(i));
            im += sound.samples[i] * std::sin(w * double(i));
        }
        const double power = re * re + im * im;
        if (power > bestPower) {
            bestPower = power;
            best = f;
        }
    }
    return best;
}

// The first sample louder than -40 dBFS: where the cue starts to sound.
qsizetype onsetSample(const std::vector<double> &samples)
{
    const double threshold = std::pow(10.0, -40.0 / 20.0);
    const auto loud =
        std::find_if(samples.begin(), samples.end(), [threshold](double s) { return std::abs(s) > threshold; });
    return loud == samples.end() ? -1 : qsizetype(loud - samples.begin());
}

// A sine sliding from one frequency to another with an exponential decay, as a test sound.
Sound slidingSine(double seconds, double fromHz, double toHz, double decayDbPerSecond, double amplitude)
{
    Sound sound;
    sound.rate = kRate;
    sound.channels = 1;
    double phase = 0;
    const auto frames = qsizetype(seconds * kRate);
    for (qsizetype i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double f = fromHz + (toHz - fromHz) * t / seconds;
        sound.samples.push_back(amplitude * std::pow(10.0, -decayDbPerSecond * t / 20.0) * std::sin(phase));
        phase += 2.0 * std::numbers::pi * f / kRate;
    }
    return sound;
}

} // namespace

// The three cues as the program plays them: what is left of each on a small speaker, which
// gives little below 300 Hz, and the shape the program counts on (short, loud from the first
// sample, the wrong-answer cue low, the right-answer cue high).
class TestSoundCues : public QObject
{
    Q_OBJECT

private slots:
    void measureHearsWhatASmallSpeakerGives_data();
    void measureHearsWhatASmallSpeakerGives();
    void cuesAreAsLoudAbove300HzAsTheRightAnswer_data();
    void cuesAreAsLoudAbove300HzAsTheRightAnswer();
    void cueShape_data();
    void cueShape();
};

void TestSoundCues::measureHearsWhatASmallSpeakerGives_data()
{
    // Sines of amplitude 0.5 (-9.03 dB RMS when steady), one second long unless they slide;
    // the filters settle within the first few milliseconds.
    QTest::addColumn<double>("fromHz");
    QTest::addColumn<double>("toHz");
    QTest::addColumn<double>("seconds");
    QTest::addColumn<double>("decay"); // dB a second
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::newRow("1 kHz passes whole") << 1000.0 << 1000.0 << 1.0 << 0.0 << -9.5 << -8.5;
    QTest::newRow("300 Hz: half the level, -6 dB") << 300.0 << 300.0 << 1.0 << 0.0 << -15.5 << -14.5;
    QTest::newRow("100 Hz: almost nothing") << 100.0 << 100.0 << 1.0 << 0.0 << -200.0 << -45.0;
    QTest::newRow("55 Hz: nothing") << 55.0 << 55.0 << 1.0 << 0.0 << -200.0 << -55.0;
    // A low thud without harmonics is lost on such a speaker, however loud it is.
    QTest::newRow("a thud sliding from 120 to 55 Hz") << 120.0 << 55.0 << 0.36 << 100.0 << -200.0 << -35.0;
}

void TestSoundCues::measureHearsWhatASmallSpeakerGives()
{
    QFETCH(double, fromHz);
    QFETCH(double, toHz);
    QFETCH(double, seconds);
    QFETCH(double, decay);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    const double level = levelAbove300Hz(slidingSine(seconds, fromHz, toHz, decay, 0.5));
    QVERIFY2(level >= minimum && level <= maximum,
             qPrintable(QStringLiteral("%1 dB, not %2 to %3 dB").arg(level).arg(minimum).arg(maximum)));
}

void TestSoundCues::cuesAreAsLoudAbove300HzAsTheRightAnswer_data()
{
    QTest::addColumn<QString>("cue");
    QTest::newRow("wrong-answer cue") << "bum.wav";
    QTest::newRow("start cue") << "hello.wav";
}

void TestSoundCues::cuesAreAsLoudAbove300HzAsTheRightAnswer()
{
    QFETCH(QString, cue);
    const Sound good = readSound(cuePath("Good.wav"));
    const Sound sound = readSound(cuePath(qPrintable(cue)));
    QVERIFY(!good.samples.empty() && !sound.samples.empty());
    const double goodLevel = levelAbove300Hz(good);
    const double level = levelAbove300Hz(sound);
    qInfo("above 300 Hz: Good.wav %.2f dB, %s %.2f dB (whole: %.2f and %.2f dB)", goodLevel, qPrintable(cue), level,
          rmsDb(good.samples), rmsDb(sound.samples));
    // The right-answer cue is heard well on a small speaker; that is the mark.
    QVERIFY2(goodLevel > -18.0, qPrintable(QStringLiteral("Good.wav is only %1 dB above 300 Hz").arg(goodLevel)));
    QVERIFY2(std::abs(level - goodLevel) <= 6.0,
             qPrintable(QStringLiteral("%1 is %2 dB above 300 Hz, Good.wav %3 dB").arg(cue).arg(level).arg(goodLevel)));
}

void TestSoundCues::cueShape_data()
{
    QTest::addColumn<QString>("cue");
    QTest::addColumn<double>("seconds");  // at most
    QTest::addColumn<double>("lowestHz"); // of the strongest frequency
    QTest::addColumn<double>("highestHz");
    QTest::newRow("wrong answer: short and low") << "bum.wav" << 0.5 << 60.0 << 180.0;
    QTest::newRow("right answer: short and high") << "Good.wav" << 0.5 << 1200.0 << 2000.0;
    QTest::newRow("start") << "hello.wav" << 0.8 << 450.0 << 900.0;
}

void TestSoundCues::cueShape()
{
    QFETCH(QString, cue);
    QFETCH(double, seconds);
    QFETCH(double, lowestHz);
    QFETCH(double, highestHz);
    const Sound sound = readSound(cuePath(qPrintable(cue)));
    QCOMPARE(sound.rate, kRate);
    QCOMPARE(sound.channels, 1);
    QCOMPARE(sound.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
    QVERIFY(!sound.samples.empty());
    QVERIFY2(double(sound.samples.size()) / kRate < seconds, qPrintable(QString::number(sound.samples.size())));
    // It sounds from its first samples: the program's response is timed from there.
    const qsizetype onset = onsetSample(sound.samples);
    QVERIFY2(onset >= 0 && onset <= 1, qPrintable(QStringLiteral("first sounds at sample %1").arg(onset)));
    QVERIFY2(std::abs(peakDb(sound.samples) + 3.0) < 0.1, qPrintable(QString::number(peakDb(sound.samples))));
    const double strongest = strongestFrequency(sound);
    QVERIFY2(strongest >= lowestHz && strongest <= highestHz,
             qPrintable(QStringLiteral("the strongest frequency is %1 Hz").arg(strongest)));
}

QTEST_GUILESS_MAIN(TestSoundCues)
#include "tst_soundcues.moc"
