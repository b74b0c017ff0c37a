#include "audio/soundoutput.h"

#include <QCoreApplication>
#include <QMutexLocker>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/mainloop-api.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <algorithm>

#include <sched.h>

namespace {

constexpr int kBytesPerFrame = MixFormat::BytesPerFrame;
constexpr qint32 kMaxBlockFrames = SoundOutput::SampleRate; // one second
// After a failed attempt the server is tried again at a cue, but not more often than this.
constexpr int kRetryMs = 1000;
// How long cues wait for a connection being made before they run on in silence.
constexpr int kConnectWaitMs = 2000;

qint64 framesFor(int ms)
{
    return qint64(SoundOutput::SampleRate) * ms / 1000;
}

// The sound thread mixes and feeds the stream, so it must not wait behind busy programs: a
// stall longer than what is queued is a gap in the sound. It asks for real-time round-robin
// scheduling, below the sound server's own, as a desktop's sound server gets it; where the
// system does not allow that, it stays as it is.
void raiseSoundThreadPriority(pa_mainloop_api *api, pa_defer_event *event, void *)
{
    api->defer_free(event);
    sched_param param = {};
    param.sched_priority = std::min(3, sched_get_priority_max(SCHED_RR));
    sched_setscheduler(0, SCHED_RR, &param);
}

// The stream's buffer, in bytes. The server keeps QueueMs queued and, with early requests,
// asks for more as soon as RequestMs has played, so the queue stays nearly full all the time;
// it also sets the sink's own latency to that step. (Without early requests the sink's latency
// would be tlength - 2 * minreq: a deep queue would mean a slow sink or a queue that runs low
// between requests.)
pa_buffer_attr bufferAttributes()
{
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = uint32_t(framesFor(SoundOutput::QueueMs) * kBytesPerFrame);
    attr.minreq = uint32_t(framesFor(SoundOutput::RequestMs) * kBytesPerFrame);
    attr.prebuf = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    return attr;
}

} // namespace

SoundOutput::SoundOutput(QObject *parent)
    : QObject(parent)
{
    m_sum.resize(kMaxBlockFrames);
    m_block.resize(kMaxBlockFrames);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop) {
        setLink(Link::Lost);
        return;
    }
    pa_threaded_mainloop_set_name(m_loop, "sound");
    if (pa_threaded_mainloop_start(m_loop) < 0) {
        pa_threaded_mainloop_free(m_loop);
        m_loop = nullptr;
        setLink(Link::Lost);
        return;
    }
    pa_threaded_mainloop_lock(m_loop);
    pa_mainloop_api *api = pa_threaded_mainloop_get_api(m_loop);
    api->defer_new(api, raiseSoundThreadPriority, nullptr);
    connectToServer();
    pa_threaded_mainloop_unlock(m_loop);
}

SoundOutput::~SoundOutput()
{
    if (m_loop) {
        pa_threaded_mainloop_lock(m_loop);
        dropConnection();
        pa_threaded_mainloop_unlock(m_loop);
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }
}

bool SoundOutput::isOpen() const
{
    return m_open;
}

qint32 SoundOutput::bufferFrames() const
{
    return m_open ? m_queueFrames.load() : 0;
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
    runOnSilently();
    m_active.removeAll(quint32(voice));
    m_voices.erase(quint32(voice));
}

void SoundOutput::startVoice(Voice voice)
{
    {
        QMutexLocker locker(&m_voiceMutex);
        runOnSilently();
        const auto found = m_voices.find(quint32(voice));
        if (found == m_voices.end())
            return;
        VoiceState &state = found->second;
        if (state.active || state.position >= qint32(state.samples->size()))
            return;
        state.active = true;
        m_active.append(quint32(voice));
    }
    if (!m_loop)
        return;
    pa_threaded_mainloop_lock(m_loop);
    if (m_open)
        writeOverQueue();
    else if (m_link == Link::Lost && (!m_lastAttempt.isValid() || m_lastAttempt.hasExpired(kRetryMs)))
        connectToServer();
    pa_threaded_mainloop_unlock(m_loop);
}

void SoundOutput::stopVoice(Voice voice)
{
    QMutexLocker locker(&m_voiceMutex);
    runOnSilently();
    const auto found = m_voices.find(quint32(voice));
    if (found == m_voices.end())
        return;
    found->second.active = false;
    m_active.removeAll(quint32(voice));
}

bool SoundOutput::isVoiceActive(Voice voice) const
{
    QMutexLocker locker(&m_voiceMutex);
    runOnSilently();
    const auto found = m_voices.find(quint32(voice));
    return found != m_voices.end() && found->second.active;
}

qint32 SoundOutput::voicePosition(Voice voice) const
{
    QMutexLocker locker(&m_voiceMutex);
    runOnSilently();
    const auto found = m_voices.find(quint32(voice));
    return found != m_voices.end() ? found->second.position : 0;
}

void SoundOutput::setVoicePosition(Voice voice, qint32 frame)
{
    QMutexLocker locker(&m_voiceMutex);
    runOnSilently();
    const auto found = m_voices.find(quint32(voice));
    if (found != m_voices.end())
        found->second.position = std::clamp(frame, 0, qint32(found->second.samples->size()));
}

void SoundOutput::connectToServer()
{
    dropConnection();
    setLink(Link::Connecting);

    pa_proplist *properties = pa_proplist_new();
    const QByteArray name = QCoreApplication::applicationName().toUtf8();
    pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, name.isEmpty() ? "tsifrokhod" : name.constData());
    pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "tsifrokhod");
    m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), nullptr, properties);
    pa_proplist_free(properties);
    if (!m_context) {
        setLink(Link::Lost);
        return;
    }
    pa_context_set_state_callback(
        m_context, [](pa_context *, void *self) { static_cast<SoundOutput *>(self)->onContextState(); }, this);
    // No autospawn: a desktop starts its own sound server, and one started here would belong
    // to this program.
    if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
        dropConnection();
}

void SoundOutput::dropConnection()
{
    if (m_stream) {
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_underflow_callback(m_stream, nullptr, nullptr);
        pa_stream_set_buffer_attr_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    if (m_context) {
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        m_context = nullptr;
    }
    setLink(Link::Lost);
}

void SoundOutput::onContextState()
{
    switch (pa_context_get_state(m_context)) {
    case PA_CONTEXT_READY: {
        pa_sample_spec spec;
        spec.format = PA_SAMPLE_S16LE;
        spec.rate = SampleRate;
        spec.channels = 1;
        m_stream = pa_stream_new(m_context, "cues", &spec, nullptr);
        if (!m_stream) {
            setLink(Link::Lost);
            return;
        }
        pa_stream_set_state_callback(
            m_stream, [](pa_stream *, void *self) { static_cast<SoundOutput *>(self)->onStreamState(); }, this);
        pa_stream_set_write_callback(
            m_stream,
            [](pa_stream *, size_t bytes, void *self) { static_cast<SoundOutput *>(self)->onWritable(bytes); }, this);
        pa_stream_set_underflow_callback(
            m_stream, [](pa_stream *, void *self) { ++static_cast<SoundOutput *>(self)->m_underruns; }, this);
        pa_stream_set_buffer_attr_callback(
            m_stream,
            [](pa_stream *stream, void *self) {
                if (const pa_buffer_attr *attr = pa_stream_get_buffer_attr(stream))
                    static_cast<SoundOutput *>(self)->m_queueFrames = qint32(attr->tlength / kBytesPerFrame);
            },
            this);
        const pa_buffer_attr attr = bufferAttributes();
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_EARLY_REQUESTS, nullptr, nullptr) < 0)
            setLink(Link::Lost);
        break;
    }
    case PA_CONTEXT_FAILED:
    case PA_CONTEXT_TERMINATED:
        setLink(Link::Lost);
        break;
    default:
        break;
    }
}

void SoundOutput::onStreamState()
{
    switch (pa_stream_get_state(m_stream)) {
    case PA_STREAM_READY:
        if (const pa_buffer_attr *attr = pa_stream_get_buffer_attr(m_stream))
            m_queueFrames = qint32(attr->tlength / kBytesPerFrame);
        m_silenceWritten = 0;
        setLink(Link::Open);
        break;
    case PA_STREAM_FAILED:
    case PA_STREAM_TERMINATED:
        setLink(Link::Lost);
        break;
    default:
        break;
    }
}

void SoundOutput::setLink(Link link)
{
    QMutexLocker locker(&m_voiceMutex);
    // The voices run on silently up to this moment, by the rule of the old state.
    runOnSilently();
    m_link = link;
    m_open = link == Link::Open;
    m_silentClock.invalidate();
    if (link == Link::Connecting)
        m_lastAttempt.start();
}

void SoundOutput::onWritable(size_t bytes)
{
    if (!m_open)
        return;
    writeBlock(qint32(std::min<qint64>(qint64(bytes) / kBytesPerFrame, kMaxBlockFrames)), PA_SEEK_RELATIVE);
}

void SoundOutput::writeOverQueue()
{
    // Only silence is queued: the cue replaces it from the point the server is playing, so it
    // waits for nothing but the sink. Otherwise what is queued still holds the end of a cue,
    // and the new one follows in the next block the server asks for.
    const qint64 queued = m_queueFrames;
    if (queued > 0 && m_silenceWritten >= queued)
        writeBlock(qint32(std::min<qint64>(queued, kMaxBlockFrames)), PA_SEEK_RELATIVE_ON_READ);
}

void SoundOutput::writeBlock(qint32 frames, int seekMode)
{
    if (frames <= 0 || !m_stream)
        return;
    qint32 filled = 0;
    {
        QMutexLocker locker(&m_voiceMutex);
        filled = mixBlock(frames);
    }
    if (filled > 0)
        m_silenceWritten = frames - filled;
    else if (seekMode == PA_SEEK_RELATIVE)
        m_silenceWritten += frames;
    else
        m_silenceWritten = frames;
    if (pa_stream_write(m_stream, m_block.data(), size_t(frames) * kBytesPerFrame, nullptr, 0, pa_seek_mode_t(seekMode))
        < 0)
        setLink(Link::Lost);
}

qint32 SoundOutput::mixBlock(qint32 frames)
{
    std::fill_n(m_sum.begin(), frames, 0);
    qint32 filled = 0;
    for (qsizetype i = 0; i < m_active.size();) {
        VoiceState &voice = m_voices.at(m_active.at(i));
        const qint32 length = qint32(voice.samples->size());
        const qint32 count = std::max(std::min(frames, length - voice.position), 0);
        const qint16 *from = voice.samples->data() + voice.position;
        for (qint32 k = 0; k < count; ++k)
            m_sum[size_t(k)] += from[k];
        filled = std::max(filled, count);
        voice.position += count;
        if (voice.position < length) {
            ++i;
        } else {
            voice.active = false;
            m_active.removeAt(i);
        }
    }
    for (qint32 i = 0; i < frames; ++i)
        m_block[size_t(i)] = qint16(std::clamp<qint32>(m_sum[size_t(i)], -32768, 32767));
    return filled;
}

void SoundOutput::runOnSilently() const
{
    const bool waiting =
        m_link == Link::Connecting && m_lastAttempt.isValid() && !m_lastAttempt.hasExpired(kConnectWaitMs);
    if (m_link == Link::Open || waiting || m_active.isEmpty()) {
        m_silentClock.invalidate();
        return;
    }
    if (!m_silentClock.isValid()) {
        m_silentClock.start();
        m_silentFrames = 0;
        return;
    }
    const qint64 due = m_silentClock.nsecsElapsed() * SampleRate / 1000000000;
    const qint64 frames = due - m_silentFrames;
    m_silentFrames = due;
    for (qsizetype i = 0; i < m_active.size();) {
        VoiceState &voice = m_voices.at(m_active.at(i));
        const qint32 length = qint32(voice.samples->size());
        voice.position = qint32(std::min<qint64>(voice.position + frames, length));
        if (voice.position < length) {
            ++i;
        } else {
            voice.active = false;
            m_active.removeAt(i);
        }
    }
}
