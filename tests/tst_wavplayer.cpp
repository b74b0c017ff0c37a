#include "audio/soundoutput.h"
#include "audio/wavplayer.h"
#include "core/cueplayer.h"
#include "soundfixture.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <sndfile.h>

#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace {

// A cue asked for while only silence is queued is written over it from the point the server
// plays, so it waits for the sink's few milliseconds alone; appended behind the queue it would
// wait for all of it. A cue that joins another is mixed in 10 ms ahead of the read point: most
// cues asked for in silence start sooner than half of that.
constexpr double kInSilenceMs = 5;

double queuedMs(const SoundOutput &output)
{
    return output.bufferFrames() * 1000.0 / kRate;
}

QString waitedBehindQueue(double latency, const SoundOutput &output)
{
    return QStringLiteral("the cue sounded %1 ms after play(), with %2 ms queued in the stream: it waited "
                          "behind what was queued")
        .arg(latency, 0, 'f', 1)
        .arg(queuedMs(output), 0, 'f', 1);
}

// A cue that plays in silence, for want of a sound server, is played by a clock: a position read
// now is never ahead of the time since play() (read before it), beyond one request's frames.
QString runsAhead(qint32 position, qint64 startedNs)
{
    const qint64 elapsedNs = nowNs() - startedNs;
    const qint64 due = elapsedNs * kRate / 1000000000 + qint64(kRate) * SoundOutput::RequestMs / 1000;
    if (position <= due)
        return {};
    return QStringLiteral("the silent cue stood at frame %1 %2 ms after play(), which is frame %3")
        .arg(position)
        .arg(double(elapsedNs) / 1e6, 0, 'f', 1)
        .arg(elapsedNs * kRate / 1000000000);
}

// Waits for the player to reach its end, checking each position on the way with runsAhead().
QString playOutInTime(const WavPlayer &player, qint64 startedNs)
{
    QString problem;
    const bool ended = spinUntil(
        [&] {
            const qint32 position = player.position();
            if (problem.isEmpty())
                problem = runsAhead(position, startedNs);
            return position == player.length();
        },
        kWaitLimitMs);
    if (!ended && problem.isEmpty())
        problem = QStringLiteral("the silent cue did not reach its end");
    return problem;
}

} // namespace

// The sound player and the output it plays through, heard on a sound server of the test's own.
class TestWavPlayer : public QObject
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
    void fileReadWhenFirstNeeded();
    void noSoundServer();
    void soundThreadsScheduledAsAllowed();

    void playsCue_data();
    void playsCue();
    void playsSameCueTenTimes();
    void mixesTwoVoices_data();
    void mixesTwoVoices();
    void playWhilePlayingDoesNotRestart();
    void cueAskedRightAfterAnotherFollowsIt();
    void cueAskedBeforeTheStreamOpensPlaysWhole();
    void serverStalledWhileCuePlays_data();
    void serverStalledWhileCuePlays();
    void firstCueAfterRestPlaysWhole_data();
    void firstCueAfterRestPlaysWhole();
    void inputInWindowWakesTheStream_data();
    void inputInWindowWakesTheStream();
    void destroyingPlayingPlayerSilencesIt();
    void soundServerComesBack();
    void soundServerLostForGood();

private:
    static bool isChild() { return qEnvironmentVariableIsSet(kChildVariable); }
    void runInChild(const QString &function);
    void playersComeAndGo(SoundOutput &output, WavPlayer &player, const QString &tone);

    std::unique_ptr<QTemporaryDir> m_runtimeDir;
    std::unique_ptr<SoundServer> m_server;
    QString m_serverProblem;
};

void TestWavPlayer::initTestCase()
{
    testHandler = qInstallMessageHandler(recordNoise);

    // An output finds its sound server from the environment each time it connects:
    // everything it needs to find (or not find) the test's own server is set up first.
    m_runtimeDir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_runtimeDir->isValid());
    const QString dir = m_runtimeDir->path();
    QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir));
    qunsetenv("PULSE_RUNTIME_PATH");
    qputenv("PULSE_COOKIE", QFile::encodeName(dir + QStringLiteral("/cookie")));
    qputenv("PULSE_SERVER", QFile::encodeName(QStringLiteral("unix:") + dir + QStringLiteral("/no-server/native")));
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

void TestWavPlayer::cleanupTestCase()
{
    if (m_server)
        m_server->stop();
}

void TestWavPlayer::cleanup()
{
    const QStringList heard = takeNoise();
    QVERIFY2(heard.isEmpty(), qPrintable(QStringLiteral("unexpected messages: ") + heard.join(QStringLiteral(" | "))));
}

// Runs one test function of this program in a process of its own, where the sound layer
// starts from scratch, and takes its verdict; its stderr must stay empty.
void TestWavPlayer::runInChild(const QString &function)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.start(QCoreApplication::applicationFilePath(), {function});
    if (!child.waitForFinished(180000)) {
        // Where it hangs is what a developer needs to know; gdb shows it when it is there.
        QString stacks;
        const QString gdb = QStandardPaths::findExecutable(QStringLiteral("gdb"));
        if (!gdb.isEmpty()) {
            QProcess debugger;
            debugger.start(gdb,
                           {QStringLiteral("-p"), QString::number(child.processId()), QStringLiteral("-batch"),
                            QStringLiteral("-nx"), QStringLiteral("-ex"), QStringLiteral("thread apply all bt 25")});
            debugger.waitForFinished(60000);
            stacks = QStringLiteral("\nits threads:\n") + QString::fromLocal8Bit(debugger.readAllStandardOutput());
        }
        child.kill();
        child.waitForFinished(5000);
        QFAIL(qPrintable(QStringLiteral("the child test did not finish within 3 minutes; it printed:\n")
                         + QString::fromLocal8Bit(child.readAllStandardOutput())
                         + QString::fromLocal8Bit(child.readAllStandardError()) + stacks));
    }
    const QString out = QString::fromLocal8Bit(child.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(child.readAllStandardError());
    for (const QString &line : out.split(u'\n')) {
        if (line.startsWith(QLatin1String("QINFO")))
            qInfo().noquote() << "child:" << line.mid(line.indexOf(u':') + 1).trimmed();
    }
    QVERIFY2(child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0,
             qPrintable(QStringLiteral("child failed:\n") + out + err));
    QVERIFY2(out.contains(QStringLiteral("PASS   : TestWavPlayer::") + function),
             qPrintable(QStringLiteral("child did not run the test:\n") + out));
    QVERIFY2(err.trimmed().isEmpty(), qPrintable(QStringLiteral("child wrote to stderr:\n") + err));
    QVERIFY2(!out.contains(QLatin1String("QWARN")) && !out.contains(QLatin1String("QCRITICAL")),
             qPrintable(QStringLiteral("child printed warnings:\n") + out));
}

void TestWavPlayer::decoding_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("format"); // 0: not written by libsndfile, see content
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<QByteArray>("content"); // for files that are not sound files
    QTest::addColumn<qint32>("expectedLength");
    QTest::addColumn<double>("gain");   // mono result = gain * ramp
    QTest::addColumn<int>("tolerance"); // in 16-bit steps

    const int wav16 = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    QTest::newRow("16-bit mono 44100 Hz") << "mono.wav" << wav16 << 1 << 44100 << QByteArray() << 4410 << 1.0 << 3;
    QTest::newRow("16-bit stereo, channels averaged")
        << "stereo.wav" << wav16 << 2 << 44100 << QByteArray() << 4410 << 0.75 << 3;
    QTest::newRow("22050 Hz doubled") << "half.wav" << wav16 << 1 << 22050 << QByteArray() << 4410 << 1.0 << 3;
    QTest::newRow("48000 Hz resampled") << "dvd.wav" << wav16 << 1 << 48000 << QByteArray() << 4410 << 1.0 << 3;
    QTest::newRow("8-bit unsigned") << "byte.wav" << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 1 << 44100 << QByteArray()
                                    << 4410 << 1.0 << 300;
    QTest::newRow("32-bit float") << "float.wav" << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 1 << 44100 << QByteArray()
                                  << 4410 << 1.0 << 1;
    QTest::newRow("FLAC stereo 22050 Hz")
        << "cue.flac" << (SF_FORMAT_FLAC | SF_FORMAT_PCM_16) << 2 << 22050 << QByteArray() << 4410 << 0.75 << 3;
    QTest::newRow("empty file") << "empty.wav" << 0 << 0 << 0 << QByteArray("") << 0 << 0.0 << 0;
    QTest::newRow("text") << "text.wav" << 0 << 0 << 0 << QByteArray("this is no sound at all, only text\n") << 0 << 0.0
                          << 0;
    static const char brokenHeader[] = "RIFF\x24\x00\x00\x00WAVEfmt \x10\x00\x00\x00\x01\x00";
    QTest::newRow("broken header") << "broken.wav" << 0 << 0 << 0 << QByteArray(brokenHeader, sizeof(brokenHeader) - 1)
                                   << 0 << 0.0 << 0;
    QTest::newRow("missing file") << "missing.wav" << 0 << 0 << 0 << QByteArray() << 0 << 0.0 << 0;
    QTest::newRow("directory") << "folder.wav" << -1 << 0 << 0 << QByteArray() << 0 << 0.0 << 0;
}

void TestWavPlayer::decoding()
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

void TestWavPlayer::setPositionClamps_data()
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

void TestWavPlayer::setPositionClamps()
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

void TestWavPlayer::factoryOpensPathsRelativeToWorkingDirectory()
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

void TestWavPlayer::fileReadWhenFirstNeeded()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("cue.wav"));
    QVERIFY(!writeTone(dir, QStringLiteral("cue.wav"), 0.25, 220).isEmpty());
    SoundOutput output;
    WavPlayer atFirstUse(output, path);
    WavPlayer prepared(output, path);
    // The file changes after both players are opened: what they play is what they read at
    // their first need, once, and a later change of the file changes nothing.
    QVERIFY(QFile::remove(path));
    QVERIFY(!writeTone(dir, QStringLiteral("cue.wav"), 0.5, 330).isEmpty());
    prepared.prepare();
    QCOMPARE(prepared.length(), kRate / 2);
    QVERIFY(QFile::remove(path));
    QCOMPARE(atFirstUse.length(), 0);
    QVERIFY(!writeTone(dir, QStringLiteral("cue.wav"), 0.1, 440).isEmpty());
    QCOMPARE(atFirstUse.length(), 0);
    QCOMPARE(prepared.length(), kRate / 2);
    prepared.prepare();
    QCOMPARE(prepared.length(), kRate / 2);
}

void TestWavPlayer::noSoundServer()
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
    spin(200);
    QVERIFY(!output.isOpen());
    QCOMPARE(output.bufferFrames(), 0);
    WavPlayer player(output, tone);
    QCOMPARE(player.length(), kRate * 3 / 10);
    QCOMPARE(player.position(), 0);

    // Without a server the cue runs on silently, so its position behaves as with one.
    qint64 startedNs = nowNs();
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    for (int i = 0; i < 5; ++i) {
        spin(20);
        const qint32 before = player.position();
        const QString ahead = runsAhead(before, startedNs);
        QVERIFY2(ahead.isEmpty(), qPrintable(ahead));
        player.play(); // no restart
        QVERIFY2(player.position() >= before, "play() while playing moved the position back");
    }
    QVERIFY(player.position() > 0);
    QString ahead = playOutInTime(player, startedNs);
    QVERIFY2(ahead.isEmpty(), qPrintable(ahead));
    QVERIFY(!player.isPlaying());
    spin(100);
    QCOMPARE(player.position(), player.length());

    PlayCue(player, 0); // switched off: rewinds only
    QCOMPARE(player.position(), 0);
    QVERIFY(!player.isPlaying());
    startedNs = nowNs();
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    ahead = playOutInTime(player, startedNs);
    QVERIFY2(ahead.isEmpty(), qPrintable(ahead));

    playersComeAndGo(output, player, tone);
}

// Players made and destroyed around an output without a server: neither side is left broken.
void TestWavPlayer::playersComeAndGo(SoundOutput &output, WavPlayer &player, const QString &tone)
{
    // A player destroyed while it plays leaves the output working.
    auto doomed = std::make_unique<WavPlayer>(output, tone);
    doomed->play();
    QVERIFY(doomed->isPlaying());
    spin(30);
    doomed.reset();
    PlayCue(player, 1);
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));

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

// The output's sound thread, which mixes and feeds the stream, runs with real-time scheduling
// wherever this process may have it, and as before where it may not.
void TestWavPlayer::soundThreadsScheduledAsAllowed()
{
    REQUIRE_SOUND_SERVER();
    SoundOutput output;
    QVERIFY2(spinUntil([&] { return output.isOpen(); }, kWaitLimitMs),
             "the output did not open on the test's sound server");
    const int expected = realtimeAllowed() ? SCHED_RR : SCHED_OTHER;
    const QList<int> sound = threadPolicies(QStringLiteral("sound"));
    QCOMPARE(sound, QList<int>{expected});
}

void TestWavPlayer::playsCue_data()
{
    QTest::addColumn<int>("startPercent"); // where the player is put before play()

    QTest::newRow("whole cue") << 0;
    QTest::newRow("from the middle") << 50;
}

void TestWavPlayer::playsCue()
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
    const qint64 count = qint64(expected.size());
    QVERIFY(firstSounding(expected.data(), count) >= 0);

    player.setPosition(start);
    QCOMPARE(player.position(), start);
    const qint64 from = recorder.frames();
    const qint64 playedAt = nowNs();
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    QVERIFY(recordFor(recorder, 300));
    QCOMPARE(player.position(), player.length()); // stays at its end
    QVERIFY(!player.isPlaying());

    const qint64 at = recorder.find(expected, from);
    VERIFY_RECORDED(at >= 0, recorder, notFound(recorder, expected, from, output));
    const Comparison played = recorder.compare(at, expected);
    VERIFY_RECORDED(played.ok(), recorder, played.describe(QStringLiteral("the cue")) + underruns(output));
    // Nothing else sounded, before the cue or after it.
    const Comparison before = recorder.compareSilence(from, at);
    VERIFY_RECORDED(before.ok(), recorder, before.describe(QStringLiteral("before the cue")));
    const Comparison after = recorder.compareSilence(at + count, recorder.frames());
    VERIFY_RECORDED(after.ok(), recorder, after.describe(QStringLiteral("after the cue")));
    const double latency = msBetween(playedAt, recorder.frameTime(at));
    qInfo("play() to first sample on the server: %.1f ms (%d frames queued in the stream)", latency,
          output.bufferFrames());
    VERIFY_RECORDED(latency < queuedMs(output) / 3, recorder, waitedBehindQueue(latency, output));
}

void TestWavPlayer::playsSameCueTenTimes()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cue = rightAnswerCue(dir);
    QVERIFY(!cue.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer player(output, cue);
    const std::vector<qint16> &sound = player.samples();
    const qint64 count = qint64(sound.size());
    QVERIFY(firstSounding(sound.data(), count) >= 0);

    const qint64 from = recorder.frames();
    std::vector<qint64> playedAt;
    for (int i = 0; i < 10; ++i) {
        if (i > 0) {
            QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
            QVERIFY(recordFor(recorder, 200)); // a pause between two plays
        }
        playedAt.push_back(nowNs());
        PlayCue(player, 1);
        QVERIFY(player.isPlaying());
    }
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    QVERIFY(recordFor(recorder, 300));

    // Ten whole copies one after the other, with silence between them and after them.
    qint64 searchFrom = from;
    std::vector<double> latencies;
    for (int i = 0; i < 10; ++i) {
        const QString what = QStringLiteral("play %1").arg(i + 1);
        const qint64 at = recorder.find(sound, searchFrom);
        VERIFY_RECORDED(at >= 0, recorder, what + QStringLiteral(": ") + notFound(recorder, sound, searchFrom, output));
        const Comparison before = recorder.compareSilence(searchFrom, at);
        VERIFY_RECORDED(before.ok(), recorder, before.describe(QStringLiteral("before ") + what));
        const Comparison played = recorder.compare(at, sound);
        VERIFY_RECORDED(played.ok(), recorder, played.describe(what) + underruns(output));
        latencies.push_back(msBetween(playedAt[size_t(i)], recorder.frameTime(at)));
        searchFrom = at + count;
    }
    const Comparison after = recorder.compareSilence(searchFrom, recorder.frames());
    VERIFY_RECORDED(after.ok(), recorder, after.describe(QStringLiteral("after the tenth play")));
    qInfo("play() to first sample on the server over 10 plays: median %.1f ms, min %.1f, max %.1f", median(latencies),
          *std::min_element(latencies.begin(), latencies.end()), *std::max_element(latencies.begin(), latencies.end()));
    for (const double latency : latencies)
        VERIFY_RECORDED(latency < queuedMs(output) / 3, recorder, waitedBehindQueue(latency, output));
    VERIFY_RECORDED(median(latencies) < kInSilenceMs, recorder,
                    QStringLiteral("over 10 plays the cue sounded a median %1 ms after play(): it was not written "
                                   "over the queued silence at the point the server plays")
                        .arg(median(latencies), 0, 'f', 1));
}

void TestWavPlayer::mixesTwoVoices_data()
{
    QTest::addColumn<double>("first");
    QTest::addColumn<double>("second");
    QTest::addColumn<int>("together"); // expected sample while both sound

    QTest::newRow("summed") << 0.3 << 0.4 << 22937;
    QTest::newRow("clipped") << 0.7 << 0.7 << 32767;
    QTest::newRow("clipped below") << -0.7 << -0.6 << -32768;
}

void TestWavPlayer::mixesTwoVoices()
{
    QFETCH(double, first);
    QFETCH(double, second);
    QFETCH(int, together);

    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString a = writeLevel(dir, QStringLiteral("a.wav"), 1.0, first);
    const QString b = writeLevel(dir, QStringLiteral("b.wav"), 1.0, second);
    QVERIFY(!a.isEmpty() && !b.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer one(output, a);
    WavPlayer two(output, b);
    const int levelOne = one.samples().front();
    const int levelTwo = two.samples().front();
    QVERIFY(std::abs(levelOne + levelTwo) > 32767 || levelOne + levelTwo == together);

    const qint64 from = recorder.frames();
    PlayCue(one, 1);
    // The second voice comes in once the first has played a fifth of its frames; it then has
    // the rest of the first voice's second to overlap it.
    QVERIFY(spinUntil([&] { return one.position() >= one.length() / 5; }, kWaitLimitMs));
    const qint32 oneBefore = one.position();
    PlayCue(two, 1);
    QVERIFY2(one.isPlaying() && two.isPlaying(), "the first voice ended before the second came in");
    QVERIFY(spinUntil([&] { return !one.isPlaying() && !two.isPlaying(); }, kWaitLimitMs));
    QVERIFY(recordFor(recorder, 300));

    // The recording holds the first level alone, then the mix for the rest of the first voice,
    // then the second level alone for the rest of the second: every frame of both, no gap.
    const qint64 at = recorder.find(one.samples(), from);
    VERIFY_RECORDED(at >= 0, recorder, notFound(recorder, one.samples(), from, output));
    qint64 alone = 0;
    while (at + alone < recorder.frames() && alone < one.length()
           && std::abs(recorder.samples()[at + alone] - levelOne) <= kSampleTolerance)
        ++alone;
    VERIFY_RECORDED(alone >= oneBefore && alone < one.length(), recorder,
                    QStringLiteral("the first voice sounded alone for %1 frames; it had played "
                                   "%2 of its %3 when the second came in")
                        .arg(alone)
                        .arg(oneBefore)
                        .arg(one.length()));
    const qint64 both = one.length() - alone;
    const qint64 total = alone + two.length();
    const Comparison mixed = compareWith(recorder.samples(), recorder.frames(), at, total, [&](qint64 i) {
        return i < alone ? levelOne : i < one.length() ? together : levelTwo;
    });
    VERIFY_RECORDED(mixed.ok(), recorder,
                    mixed.describe(QStringLiteral("%1 frames of the first alone, "
                                                  "%2 of both, %3 of the second")
                                       .arg(alone)
                                       .arg(both)
                                       .arg(two.length() - both))
                        + underruns(output));
    const Comparison before = recorder.compareSilence(from, at);
    VERIFY_RECORDED(before.ok(), recorder, before.describe(QStringLiteral("before the first voice")));
    const Comparison after = recorder.compareSilence(at + total, recorder.frames());
    VERIFY_RECORDED(after.ok(), recorder, after.describe(QStringLiteral("after the second voice")));
}

void TestWavPlayer::playWhilePlayingDoesNotRestart()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = writeGlide(dir, QStringLiteral("glide.wav"), 1.0, 300, 900);
    QVERIFY(!file.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer player(output, file);
    const qint64 from = recorder.frames();
    PlayCue(player, 1);
    // Asked again a fifth, two fifths and three fifths of the way through (counted in frames).
    for (int i = 1; i <= 3; ++i) {
        QVERIFY(spinUntil([&] { return player.position() >= player.length() * i / 5; }, kWaitLimitMs));
        QVERIFY2(player.isPlaying(), "the tone ended before it could be asked for again");
        const qint32 before = player.position();
        player.play();
        PlayCue(player, 1);
        QVERIFY2(player.position() >= before, "play() while playing moved the position back");
    }
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    QVERIFY(recordFor(recorder, 300));

    // Once, whole, and nothing after it: a restart would have begun the tone again.
    const qint64 at = recorder.find(player.samples(), from);
    VERIFY_RECORDED(at >= 0, recorder, notFound(recorder, player.samples(), from, output));
    const Comparison played = recorder.compare(at, player.samples());
    VERIFY_RECORDED(played.ok(), recorder, played.describe(QStringLiteral("the tone")) + underruns(output));
    const Comparison after = recorder.compareSilence(at + player.length(), recorder.frames());
    VERIFY_RECORDED(after.ok(), recorder, after.describe(QStringLiteral("after the tone")));
}

// A cue asked for the moment another has been handed over whole, while the end of that one is
// still queued in the stream, must not be written over it: the first sounds to its last
// frame, the second follows.
void TestWavPlayer::cueAskedRightAfterAnotherFollowsIt()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString rising = writeGlide(dir, QStringLiteral("rising.wav"), 0.3, 300, 900);
    const QString falling = writeGlide(dir, QStringLiteral("falling.wav"), 0.3, 1200, 400);
    QVERIFY(!rising.isEmpty() && !falling.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    WavPlayer first(output, rising);
    WavPlayer second(output, falling);
    const qint64 count = first.length();
    QCOMPARE(qint64(second.length()), count);
    for (int round = 0; round < 3; ++round) {
        const QString what = QStringLiteral("round %1: ").arg(round + 1);
        QVERIFY(recordFor(recorder, 200)); // silence first, so the first cue starts in it
        const qint64 from = recorder.frames();
        PlayCue(first, 1);
        QVERIFY(spinUntil([&] { return first.position() == first.length(); }, kWaitLimitMs));
        PlayCue(second, 1);
        QVERIFY(spinUntil([&] { return second.position() == second.length(); }, kWaitLimitMs));
        QVERIFY(recordFor(recorder, 300));

        const qint64 at = recorder.find(first.samples(), from);
        VERIFY_RECORDED(at >= 0, recorder, what + notFound(recorder, first.samples(), from, output));
        const Comparison whole = recorder.compare(at, first.samples());
        VERIFY_RECORDED(whole.ok(), recorder,
                        what + whole.describe(QStringLiteral("the first cue")) + underruns(output));
        const qint64 next = recorder.find(second.samples(), at + count);
        VERIFY_RECORDED(next >= 0, recorder, what + notFound(recorder, second.samples(), at + count, output));
        const Comparison between = recorder.compareSilence(at + count, next);
        VERIFY_RECORDED(between.ok(), recorder, what + between.describe(QStringLiteral("between the cues")));
        const Comparison after = recorder.compare(next, second.samples());
        VERIFY_RECORDED(after.ok(), recorder,
                        what + after.describe(QStringLiteral("the second cue")) + underruns(output));
    }
}

// The start cue is asked for while the output is still connecting to the server: it waits for
// the stream and sounds from its first frame, not from wherever a silent clock had got to.
void TestWavPlayer::cueAskedBeforeTheStreamOpensPlaysWhole()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = writeGlide(dir, QStringLiteral("glide.wav"), 0.5, 300, 900);
    QVERIFY(!file.isEmpty());
    Recorder recorder;
    const QString problem = recorder.start(m_server->serverString(), dir.filePath("monitor.raw"));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(spinUntil([&] { return recorder.frames() >= kRate / 4; }, kWaitLimitMs));

    const qint64 from = recorder.frames();
    SoundOutput output;
    WavPlayer player(output, file);
    player.prepare();
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    QVERIFY(output.isOpen());
    QVERIFY(recordFor(recorder, 300));

    const qint64 at = recorder.find(player.samples(), from);
    VERIFY_RECORDED(at >= 0, recorder, notFound(recorder, player.samples(), from, output));
    const Comparison whole = recorder.compare(at, player.samples());
    VERIFY_RECORDED(whole.ok(), recorder, whole.describe(QStringLiteral("the cue")) + underruns(output));
    const Comparison before = recorder.compareSilence(from, at);
    VERIFY_RECORDED(before.ok(), recorder, before.describe(QStringLiteral("before the cue")));
}

void TestWavPlayer::serverStalledWhileCuePlays_data()
{
    QTest::addColumn<double>("seconds");
    QTest::addColumn<int>("stopAtPercent"); // of the cue played when the server stops

    QTest::newRow("a cue longer than the queue, a quarter played") << 0.6 << 25;
    QTest::newRow("a cue shorter than the queue, just asked for") << 0.15 << 0;
}

// The sound server stops (SIGSTOP) for 150 ms while a cue plays, as a loaded machine can make
// it: the queue holds the sound through the stall, the player counts as playing until the
// server has played the cue's last frame, and the whole cue is recorded.
void TestWavPlayer::serverStalledWhileCuePlays()
{
    QFETCH(double, seconds);
    QFETCH(int, stopAtPercent);

    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = writeGlide(dir, QStringLiteral("glide.wav"), seconds, 300, 900);
    QVERIFY(!file.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);
    QVERIFY2(output.bufferFrames() >= kRate / 4,
             qPrintable(QStringLiteral("%1 frames queued").arg(output.bufferFrames())));

    WavPlayer player(output, file);
    player.prepare();
    const qint64 from = recorder.frames();
    PlayCue(player, 1);
    QVERIFY(spinUntil([&] { return player.position() >= player.length() * stopAtPercent / 100; }, kWaitLimitMs));
    {
        // Let go again whatever happens below, or every later test would wait for the server.
        struct Resume
        {
            const SoundServer &server;
            ~Resume() { server.signal(SIGCONT); }
        } resume{*m_server};
        m_server->signal(SIGSTOP);
        spin(20); // what the server sent before it stopped
        const qint32 stalledAt = player.position();
        spin(130);
        QVERIFY2(player.isPlaying(), "the cue stopped counting as playing while the server played nothing");
        QCOMPARE(player.position(), stalledAt);
        QVERIFY(stalledAt < player.length());
    }
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    QVERIFY(!player.isPlaying());
    QVERIFY(recordFor(recorder, 300));

    const qint64 at = recorder.find(player.samples(), from);
    VERIFY_RECORDED(at >= 0, recorder, notFound(recorder, player.samples(), from, output));
    const Comparison whole = recorder.compare(at, player.samples());
    VERIFY_RECORDED(whole.ok(), recorder, whole.describe(QStringLiteral("the cue")) + underruns(output));
    const Comparison before = recorder.compareSilence(from, at);
    VERIFY_RECORDED(before.ok(), recorder, before.describe(QStringLiteral("before the cue")));
    const Comparison after = recorder.compareSilence(at + player.length(), recorder.frames());
    VERIFY_RECORDED(after.ok(), recorder, after.describe(QStringLiteral("after the cue")));
}

void TestWavPlayer::firstCueAfterRestPlaysWhole_data()
{
    QTest::addColumn<bool>("wakeFirst");

    QTest::newRow("asked for while the stream rests") << false;
    QTest::newRow("asked for after a key woke the stream") << true;
}

// After a while with nothing to play the stream rests: the server asks for nothing more. The
// first cue after the rest, whether a key press woke the stream first or not, sounds whole.
void TestWavPlayer::firstCueAfterRestPlaysWhole()
{
    QFETCH(bool, wakeFirst);

    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cue = rightAnswerCue(dir);
    QVERIFY(!cue.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);
    WavPlayer player(output, cue);
    player.prepare();

    PlayCue(player, 1);
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    QVERIFY2(!output.isResting(), "the stream rested right after a cue");
    QVERIFY2(spinUntil([&] { return output.isResting(); }, SoundOutput::RestAfterMs + kWaitLimitMs),
             "the stream never rested");
    const qint64 feeds = output.feedCount();
    QVERIFY(recordFor(recorder, 500));
    QCOMPARE(output.feedCount(), feeds); // nothing asked for while resting

    if (wakeFirst) {
        output.wake();
        QVERIFY(!output.isResting());
        QVERIFY(spinUntil([&] { return output.feedCount() > feeds; }, kWaitLimitMs));
        QVERIFY(recordFor(recorder, 100)); // the Enter comes a little after the key
    }
    const qint64 from = recorder.frames();
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    QVERIFY(!output.isResting());
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    QVERIFY(recordFor(recorder, 300));

    const qint64 at = recorder.find(player.samples(), from);
    VERIFY_RECORDED(at >= 0, recorder, notFound(recorder, player.samples(), from, output));
    const Comparison whole = recorder.compare(at, player.samples());
    VERIFY_RECORDED(whole.ok(), recorder,
                    whole.describe(QStringLiteral("the first cue after the rest")) + underruns(output));
    const Comparison before = recorder.compareSilence(from, at);
    VERIFY_RECORDED(before.ok(), recorder, before.describe(QStringLiteral("before the cue")));
}

void TestWavPlayer::inputInWindowWakesTheStream_data()
{
    QTest::addColumn<int>("type");

    QTest::newRow("key press") << int(QEvent::KeyPress);
    QTest::newRow("mouse click") << int(QEvent::MouseButtonPress);
}

// A key press or click that goes to the window, or to anything in it, wakes a resting stream;
// one that goes elsewhere, or a key let go, does not.
void TestWavPlayer::inputInWindowWakesTheStream()
{
    QFETCH(int, type);

    REQUIRE_SOUND_SERVER();
    SoundOutput output;
    QVERIFY(spinUntil([&] { return output.isOpen(); }, kWaitLimitMs));
    QObject window;
    QObject control(&window);
    QObject elsewhere;
    wakeSoundOnInput(output, window);
    QVERIFY2(spinUntil([&] { return output.isResting(); }, SoundOutput::RestAfterMs + kWaitLimitMs),
             "the stream never rested");

    const auto send = [](QObject &to, QEvent::Type what) {
        if (what == QEvent::KeyPress || what == QEvent::KeyRelease) {
            QKeyEvent key(what, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
            QCoreApplication::sendEvent(&to, &key);
        } else {
            QEvent event(what);
            QCoreApplication::sendEvent(&to, &event);
        }
    };
    const qint64 feeds = output.feedCount();
    send(elsewhere, QEvent::Type(type));
    send(control, QEvent::KeyRelease);
    spin(200);
    QVERIFY2(output.isResting(), "input outside the window woke the stream");
    QCOMPARE(output.feedCount(), feeds);

    send(control, QEvent::Type(type));
    QVERIFY2(!output.isResting(), "input in the window left the stream resting");
    QVERIFY(spinUntil([&] { return output.feedCount() > feeds; }, kWaitLimitMs));
}

void TestWavPlayer::destroyingPlayingPlayerSilencesIt()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString file = writeGlide(dir, QStringLiteral("glide.wav"), 1.0, 300, 900);
    QVERIFY(!file.isEmpty());
    OPEN_LIVE_OUTPUT(output, recorder, dir);

    const qint64 from = recorder.frames();
    auto doomed = std::make_unique<WavPlayer>(output, file);
    const std::vector<qint16> sound = doomed->samples();
    const qint64 count = qint64(sound.size());
    doomed->play();
    QVERIFY(spinUntil([&] { return doomed->position() >= doomed->length() / 10; }, kWaitLimitMs));
    const qint32 reached = doomed->position();
    doomed.reset();
    QVERIFY(recordFor(recorder, 400));
    QVERIFY(output.isOpen());

    WavPlayer next(output, file);
    next.play();
    QVERIFY(spinUntil([&] { return next.position() == next.length(); }, kWaitLimitMs));
    QVERIFY(recordFor(recorder, 300));

    // The destroyed player's tone stops short, with every frame it had played; then silence
    // until the next player's tone, which sounds whole.
    const qint64 first = recorder.find(sound, from);
    VERIFY_RECORDED(first >= 0, recorder, notFound(recorder, sound, from, output));
    const Comparison before = recorder.compareSilence(from, first);
    VERIFY_RECORDED(before.ok(), recorder,
                    before.describe(QStringLiteral("before the destroyed player")) + underruns(output));
    const qint64 played = recorder.compare(first, sound).sameRun;
    VERIFY_RECORDED(played >= reached && played < count, recorder,
                    QStringLiteral("the destroyed player sounded %1 frames of %2; it had played "
                                   "%3 when it was destroyed")
                        .arg(played)
                        .arg(count)
                        .arg(reached));
    const qint64 second = recorder.find(sound, first + played);
    VERIFY_RECORDED(second >= 0, recorder,
                    QStringLiteral("the next player: ") + notFound(recorder, sound, first + played, output));
    const Comparison between = recorder.compareSilence(first + played, second);
    VERIFY_RECORDED(between.ok(), recorder, between.describe(QStringLiteral("after the destroyed player")));
    const Comparison whole = recorder.compare(second, sound);
    VERIFY_RECORDED(whole.ok(), recorder, whole.describe(QStringLiteral("the next player")) + underruns(output));
    const Comparison after = recorder.compareSilence(second + count, recorder.frames());
    VERIFY_RECORDED(after.ok(), recorder, after.describe(QStringLiteral("after the next player")));
}

void TestWavPlayer::soundServerComesBack()
{
    REQUIRE_SOUND_SERVER();
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString tone = writeTone(dir, QStringLiteral("tone.wav"), 0.6, 440);
    QVERIFY(!tone.isEmpty());
    auto output = std::make_unique<SoundOutput>();
    QVERIFY(spinUntil([&] { return output->isOpen(); }, kWaitLimitMs));
    WavPlayer player(*output, tone);

    PlayCue(player, 1);
    spin(100);
    const qint64 lostAt = nowNs();
    m_server->kill(SIGKILL);
    QVERIFY(spinUntil([&] { return !output->isOpen(); }, kWaitLimitMs));
    // Back at once: the output tries it again at a cue, at most once a second.
    const QString problem = m_server->start();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));

    // The program goes on meanwhile: the cue runs to its end silently, and cues can be played.
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    PlayCue(player, 1);
    QVERIFY(player.isPlaying());
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));

    Recorder recorder;
    const QString recording = recorder.start(m_server->serverString(), dir.filePath("monitor.raw"));
    QVERIFY2(recording.isEmpty(), qPrintable(recording));

    // Until the output has reconnected, cues stay silent; a play() after the restart opens it again.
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
          "%.0f ms after the loss",
          plays, msBetween(lostAt, heardAt));
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    output.reset();
}

void TestWavPlayer::soundServerLostForGood()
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
    QVERIFY(spinUntil([&] { return output.isOpen(); }, kWaitLimitMs));
    WavPlayer player(output, tone);
    server.kill(SIGKILL);
    QVERIFY(spinUntil([&] { return !output.isOpen(); }, kWaitLimitMs));

    // Down for several seconds, with a cue asked for every quarter of a second meanwhile:
    // each attempt to reconnect fails, and the server is still found once it is back.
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
    QVERIFY(spinUntil([&] { return player.position() == player.length(); }, kWaitLimitMs));
    spin(300);
    recorder.stop();
    QVERIFY2(!recorder.burstsFrom(0, kThreshold).isEmpty(), "no cue was heard in the 6 s after the server came back");
    QVERIFY(output.isOpen());
    server.stop();
}

QTEST_GUILESS_MAIN(TestWavPlayer)
#include "tst_wavplayer.moc"
