#include "audio/soundoutput.h"

#include <QAudioDevice>
#include <QAudioSink>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QIODevice>
#include <QMediaDevices>
#include <QMutex>
#include <QStringView>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <sched.h>

namespace {

constexpr int kBytesPerFrame = MixFormat::BytesPerFrame;
constexpr qint32 kMaxBlockFrames = SoundOutput::SampleRate; // one second

QtMessageHandler previousHandler = nullptr;

// Qt's PulseAudio layer reports a missing or vanished sound server with warnings, and again
// at each attempt to reconnect. The program is silent then by design, so those messages (and
// only those) are dropped.
bool isSoundServerNoise(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtWarningMsg && type != QtCriticalMsg)
        return false;
    const char *category = context.category ? context.category : "";
    if (qstrcmp(category, "qt.multimedia.pulseaudio.output") == 0)
        return true;
    if (qstrcmp(category, "default") != 0)
        return false;
    // Some of them come through operator<< and arrive in quotes.
    QStringView text(message);
    if (text.startsWith(u'"'))
        text = text.mid(1);
    return text.startsWith(u"PulseAudioService:") || text.startsWith(u"Stream error:")
        || text.startsWith(u"Failed to get server information") || text.startsWith(u"Failed to get sink information");
}

void soundServerQuietHandler(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isSoundServerNoise(type, context, message))
        return;
    if (previousHandler)
        previousHandler(type, context, message);
    else
        qt_message_output(type, context, message);
}

void quietSoundServerMessages()
{
    // Once per process: the reconnect attempts outlive any one SoundOutput.
    static const bool installed = [] {
        previousHandler = qInstallMessageHandler(soundServerQuietHandler);
        return true;
    }();
    Q_UNUSED(installed);
}

// Sinks of outputs that have gone: stopped, but not deleted yet. After an underrun, Qt 6.4
// asks the sound server to drain the stream and gives the answer the sink itself, and it
// does not withdraw that request when the sink stops; an answer still on its way then calls
// into a deleted sink. The server answers in order, so once a newer sink has opened (a round
// trip later) no such answer is left, and the stopped sinks can go. The last ones are left
// to the end of the process.
QMutex retiredSinksMutex;
QList<QAudioSink *> *retiredSinks = new QList<QAudioSink *>; // never freed, on purpose

void retireSink(QAudioSink *sink)
{
    QMutexLocker locker(&retiredSinksMutex);
    retiredSinks->append(sink);
}

void deleteRetiredSinks()
{
    QList<QAudioSink *> sinks;
    {
        QMutexLocker locker(&retiredSinksMutex);
        sinks.swap(*retiredSinks);
    }
    qDeleteAll(sinks);
}

// The sound thread, and the sound server's client thread that Qt starts from it (which takes
// over its scheduling), must not wait behind busy programs: a stall longer than what is queued
// in the stream is a gap in the sound. So the thread asks for real-time round-robin scheduling,
// below the sound server's own, as a desktop's sound server gets it; where the system does not
// allow that, it stays as it is.
void raiseSoundThreadPriority()
{
    sched_param param = {};
    param.sched_priority = std::min(3, sched_get_priority_max(SCHED_RR));
    sched_setscheduler(0, SCHED_RR, &param);
}

QMutex soundThreadMutex;
QThread *soundThreadInstance = nullptr;

void stopSoundThread()
{
    QMutexLocker locker(&soundThreadMutex);
    if (!soundThreadInstance)
        return;
    soundThreadInstance->quit();
    // A sound server that stopped answering in the middle of a call must not keep the
    // program from ending; the thread is then left to the end of the process.
    if (soundThreadInstance->wait(QDeadlineTimer(2000)))
        delete soundThreadInstance;
    soundThreadInstance = nullptr;
}

// One sound thread for the whole run, ended with the application. Qt makes its connection to
// the sound server in the thread that first opens a stream and retries it there after a loss,
// so that thread must outlive every SoundOutput, and reconnecting never blocks the window.
QThread *soundThread()
{
    QMutexLocker locker(&soundThreadMutex);
    if (!soundThreadInstance) {
        soundThreadInstance = new QThread;
        soundThreadInstance->setObjectName(QStringLiteral("sound"));
        // Run in the new thread itself, before anything of Qt's sound layer is made there.
        QObject::connect(soundThreadInstance, &QThread::started, soundThreadInstance, &raiseSoundThreadPriority,
                         Qt::DirectConnection);
        soundThreadInstance->start(QThread::TimeCriticalPriority);
        qAddPostRoutine(stopSoundThread);
    }
    return soundThreadInstance;
}

} // namespace

SoundOutput::SoundOutput(QObject *parent)
    : QObject(parent)
{
    quietSoundServerMessages();
    m_sum.resize(kMaxBlockFrames);
    m_block.resize(kMaxBlockFrames);
    m_context = new QObject;
    m_context->moveToThread(soundThread());
    QMetaObject::invokeMethod(m_context, [this] {
        m_feedTimer = new QTimer(m_context);
        m_feedTimer->setTimerType(Qt::PreciseTimer);
        m_feedTimer->setInterval(FeedPeriodMs);
        connect(m_feedTimer, &QTimer::timeout, m_context, [this] { service(false); });
        service(true);
    });
}

SoundOutput::~SoundOutput()
{
    {
        QMutexLocker locker(&m_voiceMutex);
        m_active.clear();
        m_voices.clear();
    }
    const QThread *sound = m_context->thread();
    if (sound && sound->isRunning())
        QMetaObject::invokeMethod(
            m_context, [this] { shutDown(); }, Qt::BlockingQueuedConnection);
    else
        shutDown(); // after the application: the sound thread is gone
    delete m_context;
}

QAudioFormat SoundOutput::mixFormat()
{
    QAudioFormat format;
    format.setSampleRate(SampleRate);
    format.setChannelCount(1);
    format.setChannelConfig(QAudioFormat::ChannelConfigMono);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

bool SoundOutput::isOpen() const
{
    return m_open;
}

qint32 SoundOutput::bufferFrames() const
{
    return m_open ? m_bufferFrames.load() : 0;
}

int SoundOutput::underrunCount() const
{
    return m_underruns;
}

SoundOutput::Voice SoundOutput::addVoice(std::shared_ptr<const std::vector<qint16>> samples)
{
    QMutexLocker locker(&m_voiceMutex);
    const quint32 id = ++m_lastVoice;
    if (!samples)
        samples = std::make_shared<const std::vector<qint16>>();
    m_voices.emplace(id, VoiceState{std::move(samples)});
    return Voice{id};
}

void SoundOutput::removeVoice(Voice voice)
{
    QMutexLocker locker(&m_voiceMutex);
    m_active.removeAll(quint32(voice));
    m_voices.erase(quint32(voice));
}

void SoundOutput::startVoice(Voice voice)
{
    {
        QMutexLocker locker(&m_voiceMutex);
        const auto found = m_voices.find(quint32(voice));
        if (found == m_voices.end())
            return;
        VoiceState &state = found->second;
        if (state.active || state.position >= qint32(state.samples->size()))
            return;
        state.active = true;
        m_active.append(quint32(voice));
    }
    // The sound thread is idle between its ticks, so the first samples go out at once.
    QMetaObject::invokeMethod(m_context, [this] { service(true); });
}

void SoundOutput::stopVoice(Voice voice)
{
    QMutexLocker locker(&m_voiceMutex);
    const auto found = m_voices.find(quint32(voice));
    if (found == m_voices.end())
        return;
    found->second.active = false;
    m_active.removeAll(quint32(voice));
}

bool SoundOutput::isVoiceActive(Voice voice) const
{
    QMutexLocker locker(&m_voiceMutex);
    const auto found = m_voices.find(quint32(voice));
    return found != m_voices.end() && found->second.active;
}

qint32 SoundOutput::voicePosition(Voice voice) const
{
    QMutexLocker locker(&m_voiceMutex);
    const auto found = m_voices.find(quint32(voice));
    return found != m_voices.end() ? found->second.position : 0;
}

void SoundOutput::setVoicePosition(Voice voice, qint32 frame)
{
    QMutexLocker locker(&m_voiceMutex);
    const auto found = m_voices.find(quint32(voice));
    if (found != m_voices.end())
        found->second.position = std::clamp(frame, 0, qint32(found->second.samples->size()));
}

bool SoundOutput::anyVoiceActive() const
{
    QMutexLocker locker(&m_voiceMutex);
    return !m_active.isEmpty();
}

void SoundOutput::service(bool mayOpen)
{
    const bool open = m_sink && m_device && m_sink->state() != QAudio::StoppedState;
    if (!open) {
        dropSink();
        if (mayOpen)
            openSink();
    }
    if (m_open) {
        writeAhead();
        return;
    }
    if (!anyVoiceActive()) {
        m_silentClock.invalidate();
        m_feedTimer->stop();
        return;
    }
    if (!m_feedTimer->isActive())
        m_feedTimer->start();
    advanceSilently();
}

bool SoundOutput::openSink()
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return false;

    // No parent: Qt hands a sink's parent on to the sink's platform part, and a stopped sink
    // may have to outlive this output (see retiredSinks). The sound thread deletes the ones
    // that failed or were lost.
    auto *sink = new QAudioSink(device, mixFormat());
    sink->setBufferSize(qsizetype(SampleRate) * BufferMs / 1000 * kBytesPerFrame);
    QIODevice *io = sink->start();
    if (!io || sink->state() == QAudio::StoppedState) {
        sink->deleteLater();
        return false;
    }
    m_sink = sink;
    m_device = io;
    m_wasActive = false;
    connect(sink, &QAudioSink::stateChanged, m_context, [this](QAudio::State state) {
        if (state == QAudio::ActiveState) {
            m_wasActive = true;
        } else if (state == QAudio::IdleState && m_wasActive) {
            m_wasActive = false;
            ++m_underruns;
        }
    });
    m_bufferFrames = qint32(sink->bufferSize() / kBytesPerFrame);
    m_open = true;
    m_streamClock.start();
    m_cushionEndNs = 0;
    m_silentClock.invalidate();
    m_feedTimer->start();
    // Starting this sink waited for the server's answer, which comes after any answer meant
    // for the sinks stopped before. Deleting a sink runs the event loop, so not from here.
    QMetaObject::invokeMethod(m_context, &deleteRetiredSinks, Qt::QueuedConnection);
    return true;
}

void SoundOutput::dropSink()
{
    m_open = false;
    if (!m_sink)
        return;
    // The sink may be the sender of the signal being handled; destroying it later is safe.
    m_sink->disconnect(m_context);
    m_sink->deleteLater();
    m_sink = nullptr;
    m_device.clear();
}

void SoundOutput::writeAhead()
{
    // bytesFree() is negative once the server's stream has failed and Qt has not noticed
    // yet; a write then would fail inside Qt, so nothing is written until it has.
    const qsizetype freeBytes = m_sink->bytesFree();
    if (freeBytes < 0)
        return;
    qint64 frames = freeBytes / kBytesPerFrame;
    const qint64 now = m_streamClock.nsecsElapsed();
    if (frames > 0 || m_cushionEndNs < now)
        m_cushionEndNs = now; // the server has taken all of it

    // The stream's buffer is kept short so that a cue starts at once, but that leaves no
    // room for a stall of a few milliseconds. While a cue sounds, more is queued beyond the
    // buffer: it costs nothing to the cue already under way, and it drains away after it
    // (a cue asked for meanwhile waits for it). With every core busy, this thread or Qt's
    // sound server thread can stall for 40 ms, which 30 ms did not cover.
    if (anyVoiceActive()) {
        const qint64 queued = (m_cushionEndNs - now) * SampleRate / 1000000000;
        const qint64 extra = std::max<qint64>(qint64(SampleRate) * CushionMs / 1000 - queued, 0);
        frames += extra;
        m_cushionEndNs += extra * 1000000000 / SampleRate;
    }
    if (frames <= 0)
        return;
    frames = std::min<qint64>(frames, kMaxBlockFrames);
    mixBlock(qint32(frames), true);
    m_device->write(reinterpret_cast<const char *>(m_block.data()), qint64(frames) * kBytesPerFrame);
}

void SoundOutput::advanceSilently()
{
    if (!m_silentClock.isValid()) {
        m_silentClock.start();
        m_silentFrames = 0;
        return;
    }
    const qint64 due = m_silentClock.nsecsElapsed() * SampleRate / 1000000000;
    for (qint64 frames = due - m_silentFrames; frames > 0;) {
        const qint32 step = qint32(std::min<qint64>(frames, kMaxBlockFrames));
        mixBlock(step, false);
        frames -= step;
    }
    m_silentFrames = due;
}

void SoundOutput::mixBlock(qint32 frames, bool render)
{
    if (render)
        std::fill_n(m_sum.begin(), frames, 0);
    {
        QMutexLocker locker(&m_voiceMutex);
        for (qsizetype i = 0; i < m_active.size();) {
            VoiceState &voice = m_voices.at(m_active.at(i));
            const qint32 length = qint32(voice.samples->size());
            const qint32 count = std::max(std::min(frames, length - voice.position), 0);
            if (render) {
                const qint16 *from = voice.samples->data() + voice.position;
                for (qint32 k = 0; k < count; ++k)
                    m_sum[size_t(k)] += from[k];
            }
            voice.position += count;
            if (voice.position < length) {
                ++i;
            } else {
                voice.active = false;
                m_active.removeAt(i);
            }
        }
    }
    if (!render)
        return;
    for (qint32 i = 0; i < frames; ++i)
        m_block[size_t(i)] = qint16(std::clamp<qint32>(m_sum[size_t(i)], -32768, 32767));
}

void SoundOutput::shutDown()
{
    m_open = false;
    delete m_feedTimer;
    m_feedTimer = nullptr;
    if (m_sink) {
        m_sink->disconnect(m_context);
        m_sink->stop();
        retireSink(m_sink);
        m_sink = nullptr;
    }
    m_context->moveToThread(thread());
}
