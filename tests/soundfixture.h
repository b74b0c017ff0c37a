#pragma once

#include "audio/soundoutput.h"
#include "soundfiles.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <sched.h>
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
#include <limits>
#include <memory>
#include <numbers>
#include <thread>
#include <utility>
#include <vector>

// What the sound tests play through and listen with: a private PulseAudio server with a null
// sink, a recorder of what that sink plays, fixture sounds, and the search for a sound in a
// recording, sample for sample.

constexpr int kRate = SoundOutput::SampleRate;
constexpr int kThreshold = 1000;                // a sample louder than this is audible
constexpr qint64 kMergeGap = kRate * 60 / 1000; // quieter stretches shorter than this join bursts
// How long to wait for what should happen soon (an output to open, a sound to play to its
// end) before giving up: far beyond any cue, because a loaded machine only makes it longer.
constexpr int kWaitLimitMs = 30000;
const char kChildVariable[] = "TSIFROKHOD_SOUND_TEST_CHILD";

inline qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

inline double msBetween(qint64 fromNs, qint64 toNs)
{
    return double(toNs - fromNs) / 1e6;
}

// Messages of warning level and above that got past the program's own filter.
inline QMutex noiseMutex;
inline QStringList noise;
inline QtMessageHandler testHandler = nullptr;

inline void recordNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg || type == QtCriticalMsg || type == QtFatalMsg) {
        QMutexLocker locker(&noiseMutex);
        noise.append(QStringLiteral("[%1] %2").arg(QLatin1String(context.category), message));
    }
    if (testHandler)
        testHandler(type, context, message);
}

inline QStringList takeNoise()
{
    QMutexLocker locker(&noiseMutex);
    return std::exchange(noise, {});
}

// ---- fixture files

// A rising line from -0.5 to +0.5 over 0.1 s: linear in time, so resampling it linearly
// must give the same line at the output rate.
inline double ramp(double seconds)
{
    return -0.5 + seconds / 0.1;
}

inline QString writeTone(const QTemporaryDir &dir, const QString &name, double seconds, double hertz,
                         double amplitude = 0.5)
{
    const QString path = dir.filePath(name);
    const bool ok =
        writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, qint64(seconds * kRate), [=](qint64 frame, int) {
            return amplitude * std::sin(2 * std::numbers::pi * hertz * double(frame) / kRate);
        });
    return ok ? path : QString();
}

// A sine gliding from one pitch to another. Unlike a steady tone, which repeats itself
// exactly every few hundred frames, no 10 ms of it equal any other, so a recording shows
// where each part of it went.
inline double glide(qint64 frame, double seconds, double fromHertz, double toHertz)
{
    const double t = double(frame) / kRate;
    const double phase = fromHertz * t + (toHertz - fromHertz) * t * t / (2 * seconds);
    return 0.5 * std::sin(2 * std::numbers::pi * phase);
}

inline QString writeGlide(const QTemporaryDir &dir, const QString &name, double seconds, double fromHertz,
                          double toHertz)
{
    const QString path = dir.filePath(name);
    const bool ok = writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, qint64(seconds * kRate),
                               [=](qint64 frame, int) { return glide(frame, seconds, fromHertz, toHertz); });
    return ok ? path : QString();
}

inline QString writeLevel(const QTemporaryDir &dir, const QString &name, double seconds, double level)
{
    const QString path = dir.filePath(name);
    const bool ok = writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, qint64(seconds * kRate),
                               [=](qint64, int) { return level; });
    return ok ? path : QString();
}

// The right-answer cue of the program, or, while the assets are not there, a stand-in with
// two parts (a glide, a pause, a shorter glide) like a spoken word.
inline QString rightAnswerCue(const QTemporaryDir &dir)
{
    QString asset = QStringLiteral(TSIFROKHOD_SOURCE_DIR "/assets/sound/Good.wav");
    if (QFileInfo(asset).isFile())
        return asset;
    const QString path = dir.filePath(QStringLiteral("Good.wav"));
    const qint64 first = kRate * 35 / 100, pause = kRate * 12 / 100, second = kRate * 20 / 100;
    const bool ok =
        writeSound(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 1, kRate, first + pause + second, [=](qint64 frame, int) {
            if (frame < first)
                return glide(frame, 0.35, 600, 720);
            if (frame < first + pause)
                return 0.0;
            return glide(frame - first - pause, 0.2, 800, 960);
        });
    return ok ? path : QString();
}

// ---- analysis of recordings

struct Burst
{
    qint64 first;
    qint64 last;
};

inline QList<Burst> findBursts(const qint16 *samples, qint64 count, int threshold)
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

inline double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Runs the event loop for real: QTest::qWait() sleeps between its rounds, which would make
// the recorder see its data late.
inline void spin(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

inline bool spinUntil(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        spin(2);
    }
    return true;
}

// ---- where a sound lies in a recording
//
// The sound server passes our 16-bit samples to its monitor unchanged, so a cue that was
// played whole and without a gap is in the recording sample for sample. Where it begins
// there depends on how long the machine took to start it; that is found from the samples
// themselves, never from a clock or a level threshold.

constexpr int kSampleTolerance = 2;          // in 16-bit steps
constexpr qint64 kMatchFrames = kRate / 100; // 10 ms of a sound tell where it is

inline bool samplesMatch(const qint16 *got, const qint16 *expected, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        if (std::abs(int(got[i]) - int(expected[i])) > kSampleTolerance)
            return false;
    }
    return true;
}

// The first frame of a sound that is clearly not silence; -1 when it is silent throughout.
inline qint64 firstSounding(const qint16 *samples, qint64 count)
{
    for (qint64 i = 0; i < count; ++i) {
        if (std::abs(int(samples[i])) > 4 * kSampleTolerance)
            return i;
    }
    return -1;
}

// The first place at or after frame `from` of the recording where the sound begins: where
// the 10 ms from its first sounding frame on are recorded as they are, taken back to the
// sound's own frame 0. -1 when they are nowhere.
inline qint64 findSound(const qint16 *recording, qint64 recorded, qint64 from, const qint16 *sound, qint64 count)
{
    const qint64 anchor = firstSounding(sound, count);
    if (anchor < 0)
        return -1;
    const qint64 window = std::min(kMatchFrames, count - anchor);
    for (qint64 at = from + anchor; at + window <= recorded; ++at) {
        if (samplesMatch(recording + at, sound + anchor, window))
            return at - anchor;
    }
    return -1;
}

// What a sound and its recording from frame `at` on have in common, frame by frame.
struct Comparison
{
    qint64 frames = 0;      // compared
    qint64 wrong = 0;       // frames not as expected
    qint64 firstWrong = -1; // the first of them, in frames of the sound
    int got = 0;            // what the recording holds there
    int expected = 0;       // and what it should
    qint64 sameRun = 0;     // frames as expected before the first wrong one

    bool ok() const { return wrong == 0; }
    QString describe(const QString &what) const
    {
        if (ok())
            return QStringLiteral("%1: all %2 frames as expected").arg(what).arg(frames);
        return QStringLiteral("%1: %2 of %3 frames were not as expected, the first %4 instead "
                              "of %5 at frame %6")
            .arg(what)
            .arg(wrong)
            .arg(frames)
            .arg(got)
            .arg(expected)
            .arg(firstWrong);
    }
};

// Compares the recording from frame `at` on with `count` frames given by `expected(i)`;
// frames past the end of the recording count as silence.
inline Comparison compareWith(const qint16 *recording, qint64 recorded, qint64 at, qint64 count,
                              const std::function<int(qint64)> &expected)
{
    Comparison c;
    c.frames = count;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 frame = at + i;
        const int got = frame >= 0 && frame < recorded ? recording[frame] : 0;
        const int want = expected(i);
        if (std::abs(got - want) <= kSampleTolerance)
            continue;
        if (c.wrong++ == 0) {
            c.firstWrong = i;
            c.got = got;
            c.expected = want;
            c.sameRun = i;
        }
    }
    if (c.wrong == 0)
        c.sameRun = count;
    return c;
}

inline Comparison compareSound(const qint16 *recording, qint64 recorded, qint64 at, const qint16 *sound, qint64 count)
{
    return compareWith(recording, recorded, at, count, [sound](qint64 i) { return sound[i]; });
}

inline Comparison compareToSilence(const qint16 *recording, qint64 recorded, qint64 from, qint64 to)
{
    return compareWith(recording, recorded, from, std::max<qint64>(to - from, 0), [](qint64) { return 0; });
}

// For a message when a sound's beginning is not in the recording: which frame of the sound
// the first sound recorded after `from` is, or -1 when it is none of them.
inline qint64 whereRecordedSoundStarts(const qint16 *recording, qint64 recorded, qint64 from, const qint16 *sound,
                                       qint64 count)
{
    const qint64 first = firstSounding(recording + from, recorded - from);
    if (first < 0)
        return -1;
    const qint64 at = from + first;
    const qint64 window = std::min(kMatchFrames, recorded - at);
    for (qint64 i = 0; i + window <= count; ++i) {
        if (samplesMatch(recording + at, sound + i, window))
            return i;
    }
    return -1;
}

// ---- a private PulseAudio server with a null sink

inline bool socketAnswers(const QString &path)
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

// The whole environment of the sound server and of the recorder: a home and runtime folder of
// their own, and nothing of the desktop the test runs on. Given a display, libdbus would start
// a session bus on it for the server (dbus-launch), which the server waits for; so there is
// no display, and the bus address is one of their own where no bus runs. A desktop's own sound
// server must not be taken for this one either.
inline QProcessEnvironment soundToolEnvironment(const QString &runtimeDir)
{
    QProcessEnvironment env;
    env.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH", QStringLiteral("/usr/bin:/bin")));
    env.insert(QStringLiteral("HOME"), runtimeDir + QStringLiteral("/home"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir);
    env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"),
               QStringLiteral("unix:path=") + runtimeDir + QStringLiteral("/bus"));
    return env;
}

// Runs as a child of the test, which it does not outlive even when the test crashes.
class SoundServer
{
public:
    explicit SoundServer(const QString &runtimeDir)
        : m_dir(runtimeDir)
    {
    }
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

        m_process = std::make_unique<QProcess>();
        m_process->setProcessEnvironment(soundToolEnvironment(m_dir));
        m_process->setStandardOutputFile(QProcess::nullDevice());
        m_process->setStandardErrorFile(QProcess::nullDevice());
        m_process->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        const QString log = m_dir + QStringLiteral("/server.log");
        // Like a desktop's sound server, it asks for realtime scheduling (and goes without
        // where that is not allowed), so that on a busy machine the stalls left to catch are
        // the program's. Its sink does not rewind: after an underrun, PulseAudio has a sink
        // play newly written data over what it had already mixed ahead, further back than a
        // monitor can take back, and the recording then lacks the first frames of a cue that
        // the sink did play. Without rewinds, the monitor shows the stream's data in order.
        m_process->start(program,
                         {
                             QStringLiteral("--daemonize=no"),
                             QStringLiteral("--exit-idle-time=-1"),
                             QStringLiteral("--system=false"),
                             QStringLiteral("-n"),
                             QStringLiteral("--realtime=yes"),
                             QStringLiteral("--high-priority=yes"),
                             QStringLiteral("--log-target=file:") + log,
                             QStringLiteral("-L"),
                             QStringLiteral("module-null-sink sink_name=nullsink norewinds=1"),
                             QStringLiteral("-L"),
                             QStringLiteral("module-native-protocol-unix auth-anonymous=1 socket=") + socketPath(),
                         });
        if (!m_process->waitForStarted(10000))
            return QStringLiteral("pulseaudio did not start: ") + m_process->errorString();
        const QDeadlineTimer deadline(20000);
        while (!socketAnswers(socketPath())) {
            if (m_process->state() == QProcess::NotRunning)
                return QStringLiteral("pulseaudio exited with code %1, see %2").arg(m_process->exitCode()).arg(log);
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

    // Sends the signal and returns at once (SIGSTOP, SIGCONT: a server that stalls).
    void signal(int signal) const
    {
        if (const qint64 id = pid(); id > 0)
            ::kill(pid_t(id), signal);
    }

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
        QObject::connect(&m_process, &QProcess::readyReadStandardOutput, &m_process, [this] { take(); });
        m_process.setProcessEnvironment(soundToolEnvironment(QFileInfo(path).absolutePath()));
        m_process.setStandardErrorFile(path + QStringLiteral(".log"));
        m_process.start(program,
                        {
                            QStringLiteral("--server=") + server,
                            QStringLiteral("--latency-msec=10"),
                            QStringLiteral("-d"),
                            QStringLiteral("nullsink.monitor"),
                            QStringLiteral("--format=s16le"),
                            QStringLiteral("--rate=%1").arg(kRate),
                            QStringLiteral("--channels=1"),
                            QStringLiteral("--raw"),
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

    // Keeps a copy of the recording beside the temporary files, for a look after a failure,
    // and says where (for a message).
    QString keep() const
    {
        QString tag = QString::fromLatin1(QTest::currentTestFunction());
        if (QTest::currentDataTag())
            tag += u'-' + QString::fromLatin1(QTest::currentDataTag()).replace(u' ', u'_');
        const QString copy = QDir::temp().filePath(
            QStringLiteral("tst_wavplayer-%1-%2.raw").arg(tag).arg(QCoreApplication::applicationPid()));
        QFile::remove(copy);
        QFile out(copy);
        if (!out.open(QIODevice::WriteOnly) || out.write(m_data) != m_data.size())
            return QStringLiteral("; the recording could not be kept");
        return QStringLiteral("; the recording (raw s16le, mono, %1 Hz) is kept as %2").arg(kRate).arg(copy);
    }
    const qint16 *samples() const { return reinterpret_cast<const qint16 *>(m_data.constData()); }
    // When the frame was played by the sound server (steady clock, ns).
    qint64 frameTime(qint64 frame) const { return m_origin + frame * 1000000000 / kRate; }

    // Where the sound begins in the recording at or after frame `from`, -1 if nowhere.
    qint64 find(const std::vector<qint16> &sound, qint64 from) const
    {
        return findSound(samples(), frames(), from, sound.data(), qint64(sound.size()));
    }
    Comparison compare(qint64 at, const std::vector<qint16> &sound) const
    {
        return compareSound(samples(), frames(), at, sound.data(), qint64(sound.size()));
    }
    Comparison compareSilence(qint64 from, qint64 to) const { return compareToSilence(samples(), frames(), from, to); }
    // Which frame of the sound the first sound recorded after `from` is; -1 if none.
    qint64 soundStartsAt(const std::vector<qint16> &sound, qint64 from) const
    {
        return whereRecordedSoundStarts(samples(), frames(), from, sound.data(), qint64(sound.size()));
    }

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

// Lets the recording take in `ms` more milliseconds of sound. Counted in recorded frames, so
// a slow machine only makes it take longer; false if the recording stopped growing.
inline bool recordFor(const Recorder &recorder, int ms)
{
    const qint64 until = recorder.frames() + qint64(ms) * kRate / 1000;
    return spinUntil([&] { return recorder.frames() >= until; }, ms + kWaitLimitMs);
}

// Whether this process may give a thread real-time scheduling: tried on a thread of its own.
inline bool realtimeAllowed()
{
    bool allowed = false;
    std::thread probe([&allowed] {
        sched_param param = {};
        param.sched_priority = 1;
        allowed = sched_setscheduler(0, SCHED_RR, &param) == 0;
    });
    probe.join();
    return allowed;
}

// The scheduling policies of this process's threads of the given name.
inline QList<int> threadPolicies(const QString &name)
{
    QList<int> policies;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
        if (comm.open(QIODevice::ReadOnly) && QString::fromUtf8(comm.readAll()).trimmed() == name)
            policies.append(sched_getscheduler(tid.toInt()));
    }
    return policies;
}

inline QString underruns(const SoundOutput &output)
{
    return QStringLiteral(" (%1 underruns)").arg(output.underrunCount());
}

// Why a sound was not found in the recording after frame `from`, for a message.
inline QString notFound(const Recorder &recorder, const std::vector<qint16> &sound, qint64 from,
                        const SoundOutput &output)
{
    QString text = QStringLiteral("the sound's first %1 ms are nowhere in the %2 frames recorded "
                                  "after frame %3; ")
                       .arg(kMatchFrames * 1000 / kRate)
                       .arg(recorder.frames() - from)
                       .arg(from);
    const qint64 first =
        from < recorder.frames() ? firstSounding(recorder.samples() + from, recorder.frames() - from) : -1;
    if (first < 0) {
        text += QStringLiteral("nothing sounded");
    } else {
        const qint64 frame = recorder.soundStartsAt(sound, from);
        text += frame >= 0
            ? QStringLiteral("the first sound recorded, at frame %1, is the sound from its frame %2")
                  .arg(from + first)
                  .arg(frame)
            : QStringLiteral("the first sound recorded, at frame %1, is not part of it").arg(from + first);
    }
    return text + underruns(output);
}

// The macros below are for the member functions of a test class that keeps the test's server
// as m_server and, when it could not be set up, why as m_serverProblem.

// Every failure to set up the sound server shows as a failure of the tests that need it.
#define REQUIRE_SOUND_SERVER()                                                                                         \
    do {                                                                                                               \
        if (!m_serverProblem.isEmpty())                                                                                \
            QFAIL(qPrintable(m_serverProblem));                                                                        \
    } while (false)

// Opens an output on the test's server and starts recording what it plays.
#define OPEN_LIVE_OUTPUT(output, recorder, dir)                                                                        \
    SoundOutput output;                                                                                                \
    QVERIFY2(spinUntil([&] { return (output).isOpen(); }, kWaitLimitMs),                                               \
             "the output did not open on the test's sound server");                                                    \
    Recorder recorder;                                                                                                 \
    {                                                                                                                  \
        const QString problem = (recorder).start(m_server->serverString(), (dir).filePath("monitor.raw"));             \
        QVERIFY2(problem.isEmpty(), qPrintable(problem));                                                              \
    }                                                                                                                  \
    QVERIFY(spinUntil([&] { return (recorder).frames() >= kRate / 4; }, kWaitLimitMs))

// A check of what was recorded; when it fails, the recording is kept for a look.
#define VERIFY_RECORDED(condition, recorder, message)                                                                  \
    do {                                                                                                               \
        if (!(condition))                                                                                              \
            QFAIL(qPrintable((message) + (recorder).keep()));                                                          \
    } while (false)
