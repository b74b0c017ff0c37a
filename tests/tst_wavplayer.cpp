#include "quiz/cueplayer.h"
#include "quiz/soundoutput.h"
#include "quiz/wavplayer.h"

#include <QAudioDevice>
#include <QDir>
#include <QFile>
#include <QMediaDevices>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <numbers>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = SoundOutput::SampleRate;
constexpr int kThreshold = 1000;          // a sample louder than this is audible
constexpr qint64 kMergeGap = kRate * 60 / 1000; // quieter stretches shorter than this join bursts
const char kChildVariable[] = "TSIFROKHOD_SOUND_TEST_CHILD";

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

double msBetween(qint64 fromNs, qint64 toNs)
{
    return double(toNs - fromNs) / 1e6;
}

// Messages of warning level and above that got past the program's own filter.
QMutex noiseMutex;
QStringList noise;
QtMessageHandler testHandler = nullptr;

void recordNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker locker(&noiseMutex);
        noise.append(QStringLiteral("[%1] %2").arg(QLatin1String(context.category), message));
    }
    if (testHandler)
        testHandler(type, context, message);
}

QStringList takeNoise()
{
    QMutexLocker locker(&noiseMutex);
    return std::exchange(noise, {});
}

// ---- fixture files

using Signal = std::function<double(qint64 frame, int channel)>;

bool writeSound(const QString &path, int format, int channels, int rate, qint64 frames,
                const Signal &value)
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

// A rising line from -0.5 to +0.5 over 0.1 s: linear in time, so resampling it linearly
// must give the same line at the output rate.
double ramp(double seconds)
{
    return -0.5 + seconds / 0.1;
}

QString writeTone(const QTemporaryDir &dir, const QString &name, double seconds, double hertz,
                  double amplitude = 0.5)
{
    const QString path = dir.filePath(name);
    const bool ok = writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate,
                               qint64(seconds * kRate), [=](qint64 frame, int) {
        return amplitude * std::sin(2 * std::numbers::pi * hertz * double(frame) / kRate);
    });
    return ok ? path : QString();
}

QString writeLevel(const QTemporaryDir &dir, const QString &name, double seconds, double level)
{
    const QString path = dir.filePath(name);
    const bool ok = writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate,
                               qint64(seconds * kRate), [=](qint64, int) { return level; });
    return ok ? path : QString();
}

// The right-answer cue of the program, or, while the assets are not there, a stand-in with
// two parts (a tone, a pause, a shorter tone) like a spoken word.
QString rightAnswerCue(const QTemporaryDir &dir)
{
    const QString asset = QStringLiteral(TSIFROKHOD_SOURCE_DIR "/assets/sound/Good.wav");
    if (QFileInfo(asset).isFile())
        return asset;
    const QString path = dir.filePath(QStringLiteral("Good.wav"));
    const qint64 first = kRate * 35 / 100, pause = kRate * 12 / 100, second = kRate * 20 / 100;
    const bool ok = writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate,
                               first + pause + second, [=](qint64 frame, int) {
        if (frame >= first && frame < first + pause)
            return 0.0;
        const double hertz = frame < first ? 660.0 : 880.0;
        return 0.5 * std::sin(2 * std::numbers::pi * hertz * double(frame) / kRate);
    });
    return ok ? path : QString();
}

// ---- analysis of recordings

struct Burst
{
    qint64 first;
    qint64 last;
};

QList<Burst> findBursts(const qint16 *samples, qint64 count, int threshold)
{
    QList<Burst> bursts;
    for (qint64 i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) <= threshold)
            continue;
        if (!bursts.isEmpty() && i - bursts.last().last <= kMergeGap)
            bursts.last().last = i;
        else
            bursts.append({i, i});
    }
    return bursts;
}

int thresholdFor(const std::vector<qint16> &samples)
{
    int peak = 0;
    for (qint16 s : samples)
        peak = std::max(peak, std::abs(int(s)));
    return std::min(kThreshold, peak / 4);
}

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop for real: QTest::qWait() sleeps between its rounds, which would make
// the recorder see its data late.
void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

bool spinUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        spin(2);
    }
    return true;
}

// ---- a private PulseAudio server with a null sink

bool socketAnswers(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address = {};
    if (size_t(name.size()) >= sizeof(address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool answered = ::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
    ::close(fd);
    return answered;
}

// Runs as a child of the test, which it does not outlive even when the test crashes.
class SoundServer
{
public:
    explicit SoundServer(const QString &runtimeDir) : m_dir(runtimeDir) {}
    ~SoundServer() { stop(); }

    QString socketPath() const { return m_dir + QStringLiteral("/native"); }
    QString serverString() const { return QStringLiteral("unix:") + socketPath(); }
    QString pidFile() const { return m_dir + QStringLiteral("/pulse/pid"); }

    qint64 pid() const
    {
        QFile file(pidFile());
        if (!file.open(QIODevice::ReadOnly))
            return 0;
        return file.readAll().trimmed().toLongLong();
    }

    // Empty on success, else why the server could not be started.
    QString start()
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("pulseaudio"));
        if (program.isEmpty())
            return QStringLiteral("pulseaudio is not installed (Debian package pulseaudio)");
        QDir().mkpath(m_dir + QStringLiteral("/home"));
        QFile::setPermissions(m_dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::remove(pidFile()); // left behind by a killed server

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), m_dir + QStringLiteral("/home"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_dir);
        env.remove(QStringLiteral("PULSE_SERVER"));
        // A desktop's own server (the one test.sh starts) must not be taken for this one.
        env.remove(QStringLiteral("PULSE_RUNTIME_PATH"));
        env.remove(QStringLiteral("PULSE_STATE_PATH"));
        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(env);
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        const QString log = m_dir + QStringLiteral("/server.log");
        m_process->start(program, {
            QStringLiteral("--daemonize=no"), QStringLiteral("--exit-idle-time=-1"),
            QStringLiteral("--system=false"), QStringLiteral("-n"),
            QStringLiteral("--realtime=no"), QStringLiteral("--high-priority=no"),
            QStringLiteral("--log-target=file:") + log,
            QStringLiteral("-L"), QStringLiteral("module-null-sink sink_name=nullsink"),
            QStringLiteral("-L"),
            QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socketPath(),
        });
        if (!m_process->waitForStarted(10000))
            return QStringLiteral("pulseaudio did not start: ") + m_process->errorString();
        const QDeadlineTimer deadline(20000);
        while (!socketAnswers(socketPath())) {
            if (m_process->state() == QProcess::NotRunning)
                return QStringLiteral("pulseaudio exited with code %1, see %2")
                    .arg(m_process->exitCode()).arg(log);
            if (deadline.hasExpired())
                return QStringLiteral("pulseaudio did not get ready within 20 s, see ") + log;
            QThread::msleep(10);
        }
        if (pid() <= 0)
            return QStringLiteral("pulseaudio started but wrote no pid file ") + pidFile();
        return {};
    }

    // Sends the signal to the server by the pid in its pid file and waits until it is gone.
    void kill(int signal)
    {
        if (!m_process)
            return;
        const qint64 id = pid();
        if (id > 0)
            ::kill(pid_t(id), signal);
        if (!m_process->waitForFinished(5000)) {
            m_process->kill();
            m_process->waitForFinished(5000);
        }
        m_process.reset();
        QFile::remove(pidFile());
    }

    void stop() { kill(SIGTERM); }

private:
    QString m_dir;
    std::unique_ptr<QProcess> m_process;
};

// Records what the null sink plays, through its monitor, and keeps the arrival time of each
// chunk: the earliest (arrival - recorded duration) tells when frame 0 was played, which
// turns a frame number into the moment it reached the sound server.
class Recorder
{
public:
    ~Recorder() { stop(); }

    QString start(const QString &server, const QString &path)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("parec"));
        if (program.isEmpty())
            return QStringLiteral("parec is not installed (Debian package pulseaudio-utils)");
        m_file.setFileName(path);
        if (!m_file.open(QIODevice::WriteOnly))
            return QStringLiteral("cannot write ") + path;
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process,
                         [this] { take(); });
        m_process.setStandardErrorFile(path + QStringLiteral(".log"));
        m_process.start(program, {
            QStringLiteral("--server=") + server, QStringLiteral("--latency-msec=10"),
            QStringLiteral("-d"), QStringLiteral("nullsink.monitor"),
            QStringLiteral("--format=s16le"), QStringLiteral("--rate=%1").arg(kRate),
            QStringLiteral("--channels=1"), QStringLiteral("--raw"),
        });
        if (!m_process.waitForStarted(5000))
            return QStringLiteral("parec did not start: ") + m_process.errorString();
        return {};
    }

    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(3000)) {
                m_process.kill();
                m_process.waitForFinished(3000);
            }
        }
        take();
        m_file.close();
    }

    qint64 frames() const { return m_data.size() / 2; }
    const qint16 *samples() const { return reinterpret_cast<const qint16 *>(m_data.constData()); }
    // When the frame was played by the sound server (steady clock, ns).
    qint64 frameTime(qint64 frame) const { return m_origin + frame * 1000000000 / kRate; }

    QList<Burst> burstsFrom(qint64 from, int threshold) const
    {
        QList<Burst> bursts = findBursts(samples() + from, frames() - from, threshold);
        for (Burst &b : bursts) {
            b.first += from;
            b.last += from;
        }
        return bursts;
    }

private:
    void take()
    {
        const qint64 at = nowNs();
        const QByteArray chunk = m_process.readAllStandardOutput();
        if (chunk.isEmpty())
            return;
        m_data += chunk;
        m_file.write(chunk);
        m_origin = std::min(m_origin, at - frames() * 1000000000 / kRate);
    }

    QProcess m_process;
    QFile m_file;
    QByteArray m_data;
    qint64 m_origin = std::numeric_limits<qint64>::max();
};

} // namespace

class TstWavPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void decoding_data();
    void decoding();
    void setPositionClamps_data();
    void setPositionClamps();
    void factoryOpensPathsRelativeToWorkingDirectory();
    void noSoundServer();

    void playsCue_data();
    void playsCue();
    void playsSameCueTenTimes();
    void mixesTwoVoices_data();
    void mixesTwoVoices();
    void playWhilePlayingDoesNotRestart();
    void destroyingPlayingPlayerSilencesIt();
    void soundServerComesBack();
    void soundServerLostForGood();

private:
    static bool isChild() { return qEnvironmentVariableIsSet(kChildVariable); }
    void runInChild(const QString &function);

    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    std::unique_ptr<SoundServer> m_server;
    QString m_serverProblem;
};

// Every failure to set up the sound server shows as a failure of the tests that need it.
#define REQUIRE_SOUND_SERVER()                                                      \
    do {                                                                            \
        if (!m_serverProblem.isEmpty())                                             \
            QFAIL(qPrintable(m_serverProblem));                                     \
    } while (false)

// Opens an output on the test's server and starts recording what it plays.
#define OPEN_LIVE_OUTPUT(output, recorder, dir)                                     \
    SoundOutput output;                                                             \
    QVERIFY2(spinUntil([&] { return output.isOpen(); }, 5000),                     \
             "the output did not open on the test's sound server");                 \
    Recorder recorder;                                                              \
    {                                                                               \
        const QString problem = recorder.start(m_server->serverString(),            \
                                               (dir).filePath("monitor.raw"));      \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                           \
    }                                                                               \
    QVERIFY(spinUntil([&] { return recorder.frames() >= kRate / 4; }, 10000))

void TstWavPlayer::initTestCase()
{
    testHandler = qInstallMessageHandler(recordNoise);

    // Qt Multimedia connects to the sound server once, on first use: everything it needs
    // to find (or not find) the test's own server must be in place before that.
    m_runtimeDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtimeDir->isValid());
    const QString dir = m_runtimeDir->path();
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    qunsetenv("PULSE_RUNTIME_PATH");
    qputenv("PULSE_COOKIE", QFile::encodeName(dir + QStringLiteral("/cookie")));
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + dir
                                              + QStringLiteral("/no-server/native")));
    if (isChild())
        return; // the child's test function sets up what it needs

    if (QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty()) {
        m_serverProblem = QStringLiteral("parec is not installed (Debian package pulseaudio-utils)");
        return;
    }
    m_server = std::make_unique<SoundServer>(dir + QStringLiteral("/server"));
    QDir().mkpath(dir + QStringLiteral("/server"));
    m_serverProblem = m_server->start();
    if (m_serverProblem.isEmpty())
        qputenv("PULSE_SERVER", m_server->serverString().toUtf8());
}

void TstWavPlayer::cleanupTestCase()
{
    if (m_server)
        m_server->stop();
}

void TstWavPlayer::cleanup()
{
    const QStringList heard = takeNoise();
    QVERIFY2(heard.isEmpty(), qPrintable(QStringLiteral("unexpected messages: ")
                                         + heard.join(QStringLiteral(" | "))));
}

// Runs one test function of this program in a process of its own, where Qt Multimedia
// starts from scratch, and takes its verdict; its stderr must stay empty.
void TstWavPlayer::runInChild(const QString &function)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {function});
    QVERIFY2(child.waitForFinished(180000), "the child test did not finish within 3 minutes");
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(QLatin1String("QINFO")))
            qInfo().noquote() << "child:" << line.mid(line.indexOf(u':') + 1).trimmed();
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("child failed:\n") + out + err));
    QVERIFY2(out.contains(QStringLiteral("PASS   : TstWavPlayer::") + function),
             qPrintable(QStringLiteral("child did not run the test:\n") + out));
    QVERIFY2(err.trimmed().isEmpty(), qPrintable(QStringLiteral("child wrote to stderr:\n") + err));
    QVERIFY2(!out.contains(QLatin1String("QWARN")) && !out.contains(QLatin1String("QCRITICAL")),
             qPrintable(QStringLiteral("child printed warnings:\n") + out));
}

void TstWavPlayer::decoding_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format"); // 0: not written by libsndfile, see content
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QByteArray>("content"); // for files that are not sound files
    QTest::addColumn<qint32>("expectedLength");
    QTest::addColumn<double>("gain");        // mono result = gain * ramp
    QTest::addColumn<int>("tolerance");      // in 16-bit steps

    const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    QTest::newRow("16-bit mono 44100 Hz")
        << "mono.wav" << wav16 << 1 << 44100 << QByteArray() << 4410 << 1.0 << 3;
    QTest::newRow("16-bit stereo, channels averaged")
        << "stereo.wav" << wav16 << 2 << 44100 << QByteArray() << 4410 << 0.75 << 3;
    QTest::newRow("22050 Hz doubled")
        << "half.wav" << wav16 << 1 << 22050 << QByteArray() << 4410 << 1.0 << 3;
    QTest::newRow("48000 Hz resampled")
        << "dvd.wav" << wav16 << 1 << 48000 << QByteArray() << 4410 << 1.0 << 3;
    QTest::newRow("8-bit unsigned")
        << "byte.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 44100 << QByteArray()
        << 4410 << 1.0 << 300;
    QTest::newRow("32-bit float")
        << "float.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 1 << 44100 << QByteArray()
        << 4410 << 1.0 << 1;
    QTest::newRow("FLAC stereo 22050 Hz")
        << "cue.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 2 << 22050 << QByteArray()
        << 4410 << 0.75 << 3;
    QTest::newRow("empty file")
        << "empty.wav" << 0 << 0 << 0 << QByteArray("") << 0 << 0.0 << 0;
    QTest::newRow("text")
        << "text.wav" << 0 << 0 << 0 << QByteArray("this is no sound at all, only text\n")
        << 0 << 0.0 << 0;
    static const char brokenHeader[] = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00";
    QTest::newRow("broken header")
        << "broken.wav" << 0 << 0 << 0 << QByteArray(brokenHeader, sizeof(brokenHeader) - 1)
        << 0 << 0.0 << 0;
    QTest::newRow("missing file")
        << "missing.wav" << 0 << 0 << 0 << QByteArray() << 0 << 0.0 << 0;
    QTest::newRow("directory")
        << "folder.wav" << -1 << 0 << 0 << QByteArray() << 0 << 0.0 << 0;
}

void TstWavPlayer::decoding()
{
    QFETCH(QString, fileName);
    QFETCH(int, format);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(QByteArray, content);
    QFETCH(qint32, expectedLength);
    QFETCH(double, gain);
    QFETCH(int, tolerance);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(fileName);
    if (format > 0) {
        const qint64 frames = qint64(rate) / 10; // 0.1 s
        QVERIFY(writeSound(path, format, channels, rate, frames, [=](qint64 frame, int channel) {
            return ramp(double(frame) / rate) * (channel == 0 ? 1.0 : 0.5);
        }));
    } else if (format < 0) {
        QVERIFY(QDir(dir.path()).mkdir(fileName));
    } else if (!content.isNull()) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(content), content.size());
    }

    SoundOutput output;
    WavPlayer player(output, path);
    QCOMPARE(player.length(), expectedLength);
    QCOMPARE(player.position(), 0);
    QCOMPARE(qint32(player.samples().size()), expectedLength);
    for (qint32 i = 0; i + 1 < expectedLength; ++i) { // the last frame of a resampled file
        const int expected = int(std::lrint(gain * ramp(double(i) / kRate) * 32767));
        const int got = player.samples()[size_t(i)];
        if (std::abs(got - expected) > tolerance)
            QFAIL(qPrintable(QStringLiteral("frame %1: %2 instead of %3").arg(i).arg(got).arg(expected)));
    }

    player.play();
    if (expectedLength == 0) {
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.position(), 0);
        PlayCue(player, 1); // stands at its end (0 == 0): rewinds, and still has nothing to play
        QVERIFY(!player.isPlaying());
        QCOMPARE(player.position(), 0);
    } else {
        QVERIFY(player.isPlaying());
    }
}

void TstWavPlayer::setPositionClamps_data()
{
    QTest::addColumn<qint32>("seconds100"); // length of the file in 1/100 s; 0: no file
    QTest::addColumn<qint32>("requested");
    QTest::addColumn<qint32>("expected");

    QTest::newRow("inside") << 10 << 1000 << 1000;
    QTest::newRow("start") << 10 << 0 << 0;
    QTest::newRow("before the start") << 10 << -5 << 0;
    QTest::newRow("end") << 10 << 4410 << 4410;
    QTest::newRow("past the end") << 10 << 4411 << 4410;
    QTest::newRow("far past the end") << 10 << std::numeric_limits<qint32>::max() << 4410;
    QTest::newRow("silent player") << 0 << 10 << 0;
}

void TstWavPlayer::setPositionClamps()
{
    QFETCH(qint32, seconds100);
    QFETCH(qint32, requested);
    QFETCH(qint32, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString path = dir.filePath(QStringLiteral("none.wav"));
    if (seconds100 > 0) {
        path = writeTone(dir, QStringLiteral("tone.wav"), seconds100 / 100.0, 440);
        QVERIFY(!path.isEmpty());
    }
    SoundOutput output;
    WavPlayer player(output, path);
    player.setPosition(requested);
    QCOMPARE(player.position(), expected);
    QVERIFY(!player.isPlaying());
}

void TstWavPlayer::factoryOpensPathsRelativeToWorkingDirectory()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sound")));
    QVERIFY(!writeTone(dir, QStringLiteral("sound/bum.wav"), 0.25, 220).isEmpty());
    const QString previous = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
    SoundOutput output;
    const CuePlayerFactory open = wavPlayerFactory(output);
    std::unique_ptr<CuePlayer> bum = open(QStringLiteral("sound/bum.wav"));
    std::unique_ptr<CuePlayer> hello = open(QStringLiteral("sound/hello.wav"));
    QVERIFY(QDir::setCurrent(previous));
    QVERIFY(bum && hello);
    QCOMPARE(bum->length(), kRate / 4);
    QCOMPARE(hello->length(), 0);
    QVERIFY(dynamic_cast<WavPlayer *>(bum.get()));
}

void TstWavPlayer::noSoundServer()
{
    if (!isChild()) {
        runInChild(QStringLiteral("noSoundServer"));
        return;
    }
    // This process never had a sound server: PULSE_SERVER names a socket that is not there.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tone = writeTone(dir, QStringLiteral("tone.wav"), 0.3, 440);
    QVERIFY(!tone.isEmpty());

    SoundOutput output;
    QVERIFY(QMediaDevices::defaultAudioOutput().isNull());
    spin(50);
    QVERIFY(!output.isOpen());
    QCOMPARE(output.bufferFrames(), 0);
    WavPlayer player(output, tone);
    QCOMPARE(player.length(), kRate * 3 / 10);
    QCOMPARE(player.position(), 0);

    // Without a server the cue runs on silently, so its position behaves as with one.
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    for (int i = 0; i < 5; ++i) {
        spin(20);
        const qint32 before = player.position();
        player.play(); // no restart
        QVERIFY2(player.position() >= before, "play() while playing moved the position back");
    }
    QVERIFY(player.position() > 0);
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));
    QVERIFY(!player.isPlaying());
    spin(100);
    QCOMPARE(player.position(), player.length());

    PlayCue(player, 0); // switched off: rewinds only
    QCOMPARE(player.position(), 0);
    QVERIFY(!player.isPlaying());
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));

    // A player destroyed while it plays leaves the output working.
    auto doomed = std::make_unique<WavPlayer>(output, tone);
    doomed->play();
    QVERIFY(doomed->isPlaying());
    spin(30);
    doomed.reset();
    PlayCue(player, 1);
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));

    // A player that outlives its output falls silent instead of crashing.
    auto shortLived = std::make_unique<SoundOutput>();
    WavPlayer orphan(*shortLived, tone);
    orphan.play();
    shortLived.reset();
    QVERIFY(!orphan.isPlaying());
    orphan.play();
    QVERIFY(!orphan.isPlaying());
    QCOMPARE(orphan.length(), kRate * 3 / 10);
}

void TstWavPlayer::playsCue_data()
{
    QTest::addColumn<int>("startPercent"); // where the player is put before play()

    QTest::newRow("whole cue") << 0;
    QTest::newRow("from the middle") << 50;
}

void TstWavPlayer::playsCue()
{
    QFETCH(int, startPercent);

    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cue = rightAnswerCue(dir);
    QVERIFY(!cue.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer player(output, cue);
    QVERIFY(player.length() > 0);
    const qint32 start = qint32(qint64(player.length()) * startPercent / 100);
    const std::vector<qint16> expected(player.samples().begin() + start, player.samples().end());
    const int threshold = thresholdFor(expected);
    const QList<Burst> expectedBursts = findBursts(expected.data(), qint64(expected.size()), threshold);
    QVERIFY(!expectedBursts.isEmpty());

    player.setPosition(start);
    QCOMPARE(player.position(), start);
    const qint64 from = recorder.frames();
    const qint64 playedAt = nowNs();
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    const int durationMs = int(qint64(player.length()) * 1000 / kRate);
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, durationMs + 5000));
    spin(300);
    QCOMPARE(player.position(), player.length()); // stays at its end
    QVERIFY(!player.isPlaying());

    const QList<Burst> bursts = recorder.burstsFrom(from, threshold);
    QCOMPARE(bursts.size(), expectedBursts.size());
    const qint64 offset = bursts.first().first - expectedBursts.first().first;
    QVERIFY(offset >= from);
    qint64 wrong = 0;
    QString firstWrong;
    for (size_t i = 0; i < expected.size(); ++i) {
        const qint64 at = offset + qint64(i);
        const int got = at < recorder.frames() ? recorder.samples()[at] : 0;
        if (std::abs(got - expected[i]) <= 2)
            continue;
        if (wrong++ == 0)
            firstWrong = QStringLiteral("%1 instead of %2 at frame %3").arg(got).arg(expected[i]).arg(i);
    }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 of %2 frames were not played as decoded, "
                                                   "first %3 (%4 underruns)")
                                        .arg(wrong).arg(expected.size()).arg(firstWrong)
                                        .arg(output.underrunCount())));
    // Nothing else sounded: the recording is silent after the cue.
    QCOMPARE(recorder.burstsFrom(offset + qint64(expected.size()), threshold).size(), 0);
    qInfo("play() to first sample on the server: %.1f ms (%d frames queued in the stream)",
          msBetween(playedAt, recorder.frameTime(offset)), output.bufferFrames());
}

void TstWavPlayer::playsSameCueTenTimes()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cue = rightAnswerCue(dir);
    QVERIFY(!cue.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer player(output, cue);
    const std::vector<qint16> &file = player.samples();
    const int threshold = thresholdFor(file);
    const QList<Burst> fileBursts = findBursts(file.data(), qint64(file.size()), threshold);
    QVERIFY(!fileBursts.isEmpty());
    const int durationMs = int(qint64(player.length()) * 1000 / kRate);

    const qint64 from = recorder.frames();
    std::vector<qint64> playedAt;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            QVERIFY(spinUntil([&] { return player.position() == player.length(); }, durationMs + 5000));
            spin(200);
        }
        playedAt.push_back(nowNs());
        PlayCue(player, 1);
        QVERIFY(player.isPlaying());
    }
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, durationMs + 5000));
    spin(300);

    const QList<Burst> bursts = recorder.burstsFrom(from, threshold);
    QCOMPARE(bursts.size(), 10 * fileBursts.size());
    const qint64 fileSpan = fileBursts.last().last - fileBursts.first().first;
    std::vector<double> latencies;
    for (int i = 0; i < 10; ++i) {
        const Burst &first = bursts.at(i * fileBursts.size());
        const Burst &last = bursts.at((i + 1) * fileBursts.size() - 1);
        QVERIFY2(std::abs((last.last - first.first) - fileSpan) <= kRate / 100,
                 qPrintable(QStringLiteral("play %1 sounded for %2 frames instead of %3")
                                .arg(i + 1).arg(last.last - first.first).arg(fileSpan)));
        const qint64 start = first.first - fileBursts.first().first;
        latencies.push_back(msBetween(playedAt[size_t(i)], recorder.frameTime(start)));
    }
    qInfo("play() to first sample on the server over 10 plays: median %.1f ms, min %.1f, max %.1f",
          median(latencies), *std::min_element(latencies.begin(), latencies.end()),
          *std::max_element(latencies.begin(), latencies.end()));
}

void TstWavPlayer::mixesTwoVoices_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("together"); // expected sample while both sound

    QTest::newRow("summed") << 0.3 << 0.4 << 22937;
    QTest::newRow("clipped") << 0.7 << 0.7 << 32767;
    QTest::newRow("clipped below") << -0.7 << -0.6 << -32768;
}

void TstWavPlayer::mixesTwoVoices()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, together);

    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = writeLevel(dir, QStringLiteral("a.wav"), 0.4, first);
    const QString b = writeLevel(dir, QStringLiteral("b.wav"), 0.4, second);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer one(output, a);
    WavPlayer two(output, b);
    const int levelOne = one.samples().front();
    const int levelTwo = two.samples().front();
    QVERIFY(std::abs(levelOne + levelTwo) > 32767 || levelOne + levelTwo == together);

    const qint64 from = recorder.frames();
    PlayCue(one, 1);
    spin(150);
    PlayCue(two, 1);
    QVERIFY(one.isPlaying() && two.isPlaying());
    QVERIFY(spinUntil([&] { return !one.isPlaying() && !two.isPlaying(); }, 5000));
    spin(300);

    const QList<Burst> bursts = recorder.burstsFrom(from, kThreshold);
    QCOMPARE(bursts.size(), 1);
    qint64 alone = 0, both = 0, afterwards = 0, other = 0;
    QString firstOther;
    for (qint64 i = bursts.first().first; i <= bursts.first().last; ++i) {
        const int s = recorder.samples()[i];
        if (s == together) {
            ++both;
        } else if (s == levelOne && both == 0) {
            ++alone;
        } else if (s == levelTwo && both > 0) {
            ++afterwards;
        } else if (other++ == 0) {
            firstOther = QStringLiteral(" (the first, %1, after %2 + %3 + %4)")
                             .arg(s).arg(alone).arg(both).arg(afterwards);
        }
    }
    QVERIFY2(other == 0 && alone > kRate / 20 && both > kRate / 20 && afterwards > kRate / 20,
             qPrintable(QStringLiteral("first alone %1, both %2, second alone %3, other %4 frames%5")
                            .arg(alone).arg(both).arg(afterwards).arg(other).arg(firstOther)));
}

void TstWavPlayer::playWhilePlayingDoesNotRestart()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tone = writeTone(dir, QStringLiteral("tone.wav"), 0.5, 440);
    QVERIFY(!tone.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer player(output, tone);
    const qint64 from = recorder.frames();
    PlayCue(player, 1);
    for (int i = 0; i < 3; ++i) {
        spin(100);
        QVERIFY(player.isPlaying());
        const qint32 before = player.position();
        QVERIFY(before > 0);
        player.play();
        PlayCue(player, 1);
        QVERIFY2(player.position() >= before, "play() while playing moved the position back");
    }
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));
    spin(300);

    const QList<Burst> bursts = recorder.burstsFrom(from, kThreshold);
    QCOMPARE(bursts.size(), 1);
    const qint64 span = bursts.first().last - bursts.first().first;
    QVERIFY2(std::abs(span - player.length()) <= kRate / 100,
             qPrintable(QStringLiteral("sounded for %1 frames, the file has %2")
                            .arg(span).arg(player.length())));
}

void TstWavPlayer::destroyingPlayingPlayerSilencesIt()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tone = writeTone(dir, QStringLiteral("tone.wav"), 1.0, 440);
    QVERIFY(!tone.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    const qint64 from = recorder.frames();
    auto doomed = std::make_unique<WavPlayer>(output, tone);
    doomed->play();
    spin(200);
    doomed.reset();
    spin(400);
    QVERIFY(output.isOpen());

    WavPlayer next(output, tone);
    next.play();
    QVERIFY(spinUntil([&] { return next.position() == next.length(); }, 5000));
    spin(300);

    const QList<Burst> bursts = recorder.burstsFrom(from, kThreshold);
    QCOMPARE(bursts.size(), 2);
    QVERIFY2(bursts.first().last - bursts.first().first < kRate * 6 / 10,
             "the destroyed player went on sounding");
    QVERIFY(std::abs((bursts.last().last - bursts.last().first) - kRate) <= kRate / 100);
}

void TstWavPlayer::soundServerComesBack()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tone = writeTone(dir, QStringLiteral("tone.wav"), 0.6, 440);
    QVERIFY(!tone.isEmpty());
    auto output = std::make_unique<SoundOutput>();
    QVERIFY(spinUntil([&] { return output->isOpen(); }, 5000));
    WavPlayer player(*output, tone);

    PlayCue(player, 1);
    spin(100);
    const qint64 lostAt = nowNs();
    m_server->kill(SIGKILL);
    QVERIFY(spinUntil([&] { return !output->isOpen(); }, 5000));
    // Back at once: Qt tries to reach the server again only once, 3 s after losing it.
    const QString problem = m_server->start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The program goes on meanwhile: the cue runs to its end silently, and cues can be played.
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));

    Recorder recorder;
    const QString recording = recorder.start(m_server->serverString(), dir.filePath("monitor.raw"));
    QVERIFY2(recording.isEmpty(), qPrintable(recording));

    // Until Qt has reconnected, cues stay silent; the first play() after that opens the output.
    int plays = 0;
    qint64 heardAt = 0;
    QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && heardAt == 0) {
        if (player.position() == player.length()) {
            PlayCue(player, 1);
            ++plays;
        }
        spin(100);
        if (!recorder.burstsFrom(0, kThreshold).isEmpty())
            heardAt = nowNs();
    }
    QVERIFY2(heardAt != 0, "no cue was heard within 15 s of the sound server's restart");
    QVERIFY(output->isOpen());
    qInfo("after the server was killed and restarted, cue %d after the restart was heard, "
          "%.0f ms after the loss", plays, msBetween(lostAt, heardAt));
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));
    output.reset();
}

void TstWavPlayer::soundServerLostForGood()
{
    if (!isChild()) {
        runInChild(QStringLiteral("soundServerLostForGood"));
        return;
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("server")));
    SoundServer server(dir.filePath(QStringLiteral("server")));
    const QString problem = server.start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    qputenv("PULSE_SERVER", server.serverString().toUtf8());
    const QString tone = writeTone(dir, QStringLiteral("tone.wav"), 0.3, 440);
    QVERIFY(!tone.isEmpty());

    SoundOutput output;
    QVERIFY(spinUntil([&] { return output.isOpen(); }, 5000));
    WavPlayer player(output, tone);
    server.kill(SIGKILL);
    QVERIFY(spinUntil([&] { return !output.isOpen(); }, 5000));

    // Down for longer than Qt's one attempt to reconnect, 3 s after the loss.
    QDeadlineTimer down(4500);
    while (!down.hasExpired()) {
        PlayCue(player, 1);
        QVERIFY(player.isPlaying() || player.length() == player.position());
        spin(250);
    }
    const QString again = server.start();
    QVERIFY2(again.isEmpty(), qPrintable(again));
    Recorder recorder;
    const QString recording = recorder.start(server.serverString(), dir.filePath("monitor.raw"));
    QVERIFY2(recording.isEmpty(), qPrintable(recording));
    QDeadlineTimer up(6000);
    while (!up.hasExpired()) {
        PlayCue(player, 1);
        spin(250);
    }
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, 5000));
    spin(300);
    recorder.stop();
    const bool heard = !recorder.burstsFrom(0, kThreshold).isEmpty();
    QCOMPARE(heard, output.isOpen());
    qInfo("server down 4.5 s, then back for 6 s: cues %s", heard ? "heard again" : "stay silent");
    server.stop();
}

QTEST_GUILESS_MAIN(TstWavPlayer)
#include "tst_wavplayer.moc"
