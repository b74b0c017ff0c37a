#include "audio/decodewav.h"
#include "audio/mixformat.h"
#include "soundfiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace {

constexpr int kRate = MixFormat::SampleRate;

// A rising line from -0.5 to +0.5 over 0.1 s, on the left channel; the right one, if any,
// carries half of it. Linear in time, so resampling it linearly gives the same line at the
// mix rate, and averaging the two channels gives 0.75 of it.
double ramp(double seconds)
{
    return -0.5 + seconds / 0.1;
}

bool writeRamp(const QString &path, int format, int channels, int rate, qint64 frames)
{
    return writeSound(path, format, channels, rate, frames, [rate](qint64 frame, int channel) {
        // Past the first 0.1 s (the long file) the line starts again.
        const double value = ramp(double(frame % (rate / 10)) / rate);
        return channel == 0 ? value : value * 0.5;
    });
}

} // namespace

// decodeWav() alone: what it accepts, what it turns a file into, and what it rejects.
class TestDecodeWav : public QObject
{
    Q_OBJECT

private slots:
    void decodesSoundFiles_data();
    void decodesSoundFiles();
    void rejectsWhatIsNoSound_data();
    void rejectsWhatIsNoSound();
    void damagedDataGivesWhatIsLeft();
    void everySixteenBitSampleAsInAFloatFile();
};

void TestDecodeWav::decodesSoundFiles_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("frames");    // in the file
    QTest::addColumn<int>("expected");  // frames decoded
    QTest::addColumn<double>("gain");   // decoded = gain * ramp
    QTest::addColumn<int>("tolerance"); // in 16-bit steps

    const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    QTest::newRow("16-bit mono at the mix rate, sample for sample")
        << "mono.wav" << wav16 << 1 << 44100 << 4410 << 4410 << 1.0 << 1;
    QTest::newRow("8-bit unsigned") << "byte.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 44100 << 4410 << 4410
                                    << 1.0 << 300;
    QTest::newRow("24-bit") << "deep.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 1 << 44100 << 4410 << 4410 << 1.0
                            << 1;
    QTest::newRow("32-bit float") << "float.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 1 << 44100 << 4410 << 4410
                                  << 1.0 << 1;
    QTest::newRow("stereo: the two channels averaged")
        << "stereo.wav" << wav16 << 2 << 44100 << 4410 << 4410 << 0.75 << 2;
    QTest::newRow("four channels averaged") << "quad.wav" << wav16 << 4 << 44100 << 4410 << 4410 << 0.625 << 2;
    QTest::newRow("22050 Hz: twice the frames") << "half.wav" << wav16 << 1 << 22050 << 2205 << 4410 << 1.0 << 2;
    QTest::newRow("8000 Hz: n * 44100 / 8000 frames") << "phone.wav" << wav16 << 1 << 8000 << 800 << 4410 << 1.0 << 3;
    QTest::newRow("48000 Hz: fewer frames") << "dvd.wav" << wav16 << 1 << 48000 << 4800 << 4410 << 1.0 << 2;
    QTest::newRow("11025 Hz, odd length rounds down") << "odd.wav" << wav16 << 1 << 11025 << 1101 << 4404 << 1.0 << 2;
    QTest::newRow("FLAC stereo 22050 Hz")
        << "cue.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 2 << 22050 << 2205 << 4410 << 0.75 << 2;
    QTest::newRow("a single frame") << "tick.wav" << wav16 << 1 << 44100 << 1 << 1 << 1.0 << 1;
    QTest::newRow("longer than ten minutes: cut at ten")
        << "long.wav" << wav16 << 1 << 8000 << 8000 * 601 << kRate * 600 << 1.0 << 3;
}

void TestDecodeWav::decodesSoundFiles()
{
    QFETCH(QString, fileName);
    QFETCH(int, format);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, frames);
    QFETCH(int, expected);
    QFETCH(double, gain);
    QFETCH(int, tolerance);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    QVERIFY(writeRamp(path, format, channels, rate, frames));

    const std::vector<qint16> samples = decodeWav(path);
    QCOMPARE(qint64(samples.size()), qint64(expected));
    // Frame i of the result stands at i * rate / 44100 in the file, between two of its frames;
    // where those two lie on either side of a restart of the line (every 0.1 s) or past the
    // file's end, the line does not hold, so those frames are not compared.
    const qint64 period = rate / 10;
    for (qint64 i = 0; i < qint64(samples.size()); ++i) {
        const double at = double(i) * rate / kRate;
        const qint64 k = qint64(at);
        if (at != double(k) && ((k + 1) % period == 0 || k + 1 >= frames))
            continue;
        const int want = int(std::lrint(gain * ramp((at - double(k - k % period)) / rate) * 32767));
        const int got = samples[size_t(i)];
        if (std::abs(got - want) > tolerance)
            QFAIL(qPrintable(QStringLiteral("frame %1: %2 instead of %3").arg(i).arg(got).arg(want)));
    }
}

void TestDecodeWav::rejectsWhatIsNoSound_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("content"); // null: nothing is written there
    QTest::addColumn<bool>("folder");

    QTest::newRow("missing file") << "missing.wav" << QByteArray() << false;
    QTest::newRow("a folder of that name") << "folder.wav" << QByteArray() << true;
    QTest::newRow("empty file") << "empty.wav" << QByteArray("") << false;
    QTest::newRow("text") << "text.wav" << QByteArray("this is no sound at all, only text\n") << false;
    static const char brokenHeader[] = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00";
    QTest::newRow("header cut off in the format chunk")
        << "broken.wav" << QByteArray(brokenHeader, sizeof(brokenHeader) - 1) << false;
    // A whole header naming a rate of 0 Hz.
    QByteArray noRate("RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00\x01\x00", 24);
    noRate += QByteArray(12, '\0');
    noRate += QByteArray("data\x00\x00\x00\x00", 8);
    QTest::newRow("rate of 0 Hz") << "norate.wav" << noRate << false;
}

void TestDecodeWav::rejectsWhatIsNoSound()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, content);
    QFETCH(bool, folder);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    if (folder) {
        QVERIFY(QDir(dir.path()).mkdir(fileName));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }
    QVERIFY(decodeWav(path).empty());
}

// A file whose data was cut short (a copy that broke off): its header promises more than is
// there, and what is there is decoded.
void TestDecodeWav::damagedDataGivesWhatIsLeft()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cut.wav"));
    QVERIFY(writeRamp(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, 4410));
    QCOMPARE(decodeWav(path).size(), size_t(4410));

    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    const qint64 header = file.size() - qint64(4410) * 2;
    QVERIFY(file.resize(header + qint64(1000) * 2 + 1)); // and half a frame
    file.close();

    const std::vector<qint16> samples = decodeWav(path);
    QCOMPARE(samples.size(), size_t(1000));
    for (qint64 i = 0; i < 1000; ++i)
        QVERIFY(std::abs(samples[size_t(i)] - std::lrint(ramp(double(i) / kRate) * 32767)) <= 1);
}

// The usual cue file (16-bit mono at the mix rate) is read as whole numbers; every one of the
// 65,536 sample values must come out as the same value stored as a float (s / 32768) does,
// which takes the general path.
void TestDecodeWav::everySixteenBitSampleAsInAFloatFile()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const auto sample = [](qint64 frame, int) { return double(frame - 32768) / 32768.0; };
    const QString pcm = dir.filePath(QStringLiteral("pcm16.wav"));
    const QString floats = dir.filePath(QStringLiteral("float.wav"));
    {
        // Written as whole numbers: libsndfile would scale floats by 32767 on the way in.
        SF_INFO info = {};
        info.samplerate = kRate;
        info.channels = 1;
        info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
        SNDFILE *file = sf_open(QFile::encodeName(pcm).constData(), SFM_WRITE, &info);
        QVERIFY(file);
        std::vector<short> values(65536);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = short(qint64(i) - 32768);
        const sf_count_t written = sf_writef_short(file, values.data(), sf_count_t(values.size()));
        sf_close(file);
        QCOMPARE(written, sf_count_t(values.size()));
    }
    QVERIFY(writeSound(floats, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 1, kRate, 65536, sample));
    const std::vector<qint16> fromPcm = decodeWav(pcm);
    const std::vector<qint16> fromFloats = decodeWav(floats);
    QCOMPARE(fromPcm.size(), size_t(65536));
    QCOMPARE(fromFloats.size(), size_t(65536));
    for (size_t i = 0; i < fromPcm.size(); ++i) {
        if (fromPcm[i] != fromFloats[i])
            QFAIL(qPrintable(QStringLiteral("the sample %1 gives %2, as a float %3")
                                 .arg(qint64(i) - 32768)
                                 .arg(fromPcm[i])
                                 .arg(fromFloats[i])));
    }
    // Both ends and the ties in the middle, as the mix format has them.
    QCOMPARE(fromPcm.front(), qint16(-32767));
    QCOMPARE(fromPcm.back(), qint16(32766));
    QCOMPARE(fromPcm[32768 + 16384], qint16(16384));
    QCOMPARE(fromPcm[32768 - 16384], qint16(-16384));
}

QTEST_GUILESS_MAIN(TestDecodeWav)
#include "tst_decodewav.moc"
