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
#include <chrono>
#include <utility>

#include <sched.h>

namespace {

constexpr int kBytesPerFrame = MixFormat::BytesPerFrame;
// The most handed over at once: more than the queue; the server asks for the rest again.
constexpr qint32 kMaxBlockFrames = 12288;
// What is mixed is converted and handed over in pieces of this size: a whole block, so that
// a cue written over the queue reaches the server as one write. In pieces, a server that
// stalls between them (a loaded machine) and then plays on to catch up could read the
// silence still queued under the pieces it had not yet taken.
constexpr qint32 kChunkFrames = kMaxBlockFrames;
// What the server asks for is added to the queue once it comes to this much: each write takes
// a block of the shared memory pool until it has been played, so writing at every request of
// RequestMs would keep some 125 blocks (and as many pages) in use for the queue. Cues do not
// wait for it: they are written over the queue.
constexpr int kFeedStepMs = 20;
// After a failed attempt the server is tried again at a cue, but not more often than this.
constexpr int kRetryMs = 1000;
// How long cues wait for a connection being made before they run on in silence.
constexpr int kConnectWaitMs = 2000;
// A cue that joins another is mixed into the queue from this far ahead of where the server was
// last known to be reading (carried on by the clock), so that the write reaches the server
// before its read point does: the server reads in the sink's few-millisecond blocks.
constexpr int kJoinAheadMs = 10;
// The sums kept for mixing the queue again (a power of two): the last kMaxBlockFrames handed
// over, which is all that rewriteAhead() ever mixes again.
constexpr qint64 kHistoryFrames = 1 << 14;
static_assert(kMaxBlockFrames > qint64(SoundOutput::SampleRate) * SoundOutput::QueueMs / 1000);
static_assert(kHistoryFrames >= kMaxBlockFrames && (kHistoryFrames & (kHistoryFrames - 1)) == 0);

qint64 nowNs()
{
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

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
    m_block.resize(kChunkFrames);
    m_history.resize(kHistoryFrames);
    m_lastBusyNs = nowNs();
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

bool SoundOutput::isResting() const
{
    return m_restingNow;
}

qint64 SoundOutput::feedCount() const
{
    return m_feeds;
}

void SoundOutput::wake()
{
    m_lastBusyNs = nowNs();
    if (!m_loop || !m_restingNow)
        return;
    pa_threaded_mainloop_lock(m_loop);
    setResting(false);
    pa_threaded_mainloop_unlock(m_loop);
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
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
    {
        QMutexLocker locker(&m_voiceMutex);
        runOnSilently();
        const auto found = m_voices.find(quint32(voice));
        if (found != m_voices.end()) {
            cutVoice(found->second);
            m_active.removeAll(quint32(voice));
            m_voices.erase(found);
        }
    }
    if (m_loop) {
        if (std::exchange(m_writeFailed, false))
            setLink(Link::Lost);
        pa_threaded_mainloop_unlock(m_loop);
    }
}

void SoundOutput::startVoice(Voice voice)
{
    // The sound thread's lock is taken before the voice is started: otherwise the sound thread
    // could mix the new voice into the block it is adding behind the queue, and the cue would
    // wait for everything queued instead of being written over the silence at the read point.
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
    // A resting stream is set going before the voice is started, so that the silence it is
    // filled up with goes in before the voice is mixed in.
    if (m_loop && m_open && m_resting) {
        m_lastBusyNs = nowNs();
        setResting(false);
    }
    bool started = false;
    {
        QMutexLocker locker(&m_voiceMutex);
        runOnSilently();
        settle();
        const auto found = m_voices.find(quint32(voice));
        if (found != m_voices.end()) {
            VoiceState &state = found->second;
            if (!state.sounding && state.position < qint32(state.samples->size())) {
                state.mixing = true;
                state.sounding = true;
                state.heardFrom = state.position;
                state.writtenAt = -1;
                m_active.append(quint32(voice));
                started = true;
            }
        }
    }
    if (!m_loop)
        return;
    if (started) {
        m_lastBusyNs = nowNs();
        if (m_open) {
            startWaitingVoices();
        } else if (m_link == Link::Lost && (!m_lastAttempt.isValid() || m_lastAttempt.hasExpired(kRetryMs))) {
            connectToServer();
        }
    }
    if (std::exchange(m_writeFailed, false))
        setLink(Link::Lost);
    pa_threaded_mainloop_unlock(m_loop);
}

void SoundOutput::stopVoice(Voice voice)
{
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
    {
        QMutexLocker locker(&m_voiceMutex);
        runOnSilently();
        const auto found = m_voices.find(quint32(voice));
        if (found != m_voices.end()) {
            cutVoice(found->second);
            m_active.removeAll(quint32(voice));
        }
    }
    if (m_loop) {
        if (std::exchange(m_writeFailed, false))
            setLink(Link::Lost);
        pa_threaded_mainloop_unlock(m_loop);
    }
}

bool SoundOutput::isVoiceActive(Voice voice) const
{
    QMutexLocker locker(&m_voiceMutex);
    runOnSilently();
    settle();
    const auto found = m_voices.find(quint32(voice));
    return found != m_voices.end() && found->second.sounding;
}

qint32 SoundOutput::voicePosition(Voice voice) const
{
    QMutexLocker locker(&m_voiceMutex);
    runOnSilently();
    settle();
    const auto found = m_voices.find(quint32(voice));
    return found != m_voices.end() ? heardPosition(found->second) : 0;
}

void SoundOutput::setVoicePosition(Voice voice, qint32 frame)
{
    bool restart = false;
    if (m_loop)
        pa_threaded_mainloop_lock(m_loop);
    {
        QMutexLocker locker(&m_voiceMutex);
        runOnSilently();
        settle();
        const auto found = m_voices.find(quint32(voice));
        if (found != m_voices.end()) {
            // A sounding voice goes on from the new position: what is queued of it is taken out.
            restart = found->second.sounding;
            if (restart) {
                cutVoice(found->second);
                m_active.removeAll(quint32(voice));
            }
            found->second.position = std::clamp(frame, 0, qint32(found->second.samples->size()));
        }
    }
    if (m_loop) {
        if (std::exchange(m_writeFailed, false))
            setLink(Link::Lost);
        pa_threaded_mainloop_unlock(m_loop);
    }
    if (restart)
        startVoice(voice);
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
        pa_sample_spec sampleFormat;
        sampleFormat.format = PA_SAMPLE_S16LE;
        sampleFormat.rate = SampleRate;
        sampleFormat.channels = 1;
        m_stream = pa_stream_new(m_context, "cues", &sampleFormat, nullptr);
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
    if (m_link == Link::Open && link != Link::Open) {
        // What was handed over and not yet played is gone with the stream: each voice goes on
        // from what was heard of it.
        for (auto &[id, voice] : m_voices) {
            if (!voice.sounding)
                continue;
            voice.position = heardPosition(voice);
            voice.heardFrom = voice.position;
            voice.writtenAt = -1;
            voice.mixing = voice.position < qint32(voice.samples->size());
            voice.sounding = voice.mixing;
            if (voice.mixing && !m_active.contains(id))
                m_active.append(id);
        }
    }
    if (link == Link::Open) {
        m_written = 0;
        m_lastSound = 0;
        m_streamOffset = 0;
        m_offsetKnown = true;
        m_timingQueries = 0;
        m_played = 0;
        m_playedAtNs = 0;
    }
    m_resting = false; // a new stream starts uncorked
    m_restingNow = false;
    m_link = link;
    m_open = link == Link::Open;
    m_silentClock.invalidate();
    if (link == Link::Connecting)
        m_lastAttempt.start();
}

void SoundOutput::setResting(bool resting)
{
    if (!m_stream || !m_open || m_resting == resting)
        return;
    if (!resting) {
        // What the server asked for around the cork goes in first: it plays a stream set going
        // again only once the queue is nearly full, and asks for nothing more meanwhile. Only
        // silence is added, as nothing sounds while the stream rests.
        const size_t writable = pa_stream_writable_size(m_stream);
        if (writable != size_t(-1) && writable >= size_t(kBytesPerFrame)) {
            writeBlock(qint32(std::min<qint64>(qint64(writable) / kBytesPerFrame, kMaxBlockFrames)), PA_SEEK_RELATIVE);
            ++m_feeds;
            if (!m_open)
                return;
        }
    }
    if (pa_operation *corking = pa_stream_cork(m_stream, resting ? 1 : 0, nullptr, nullptr))
        pa_operation_unref(corking);
    m_resting = resting;
    m_restingNow = resting;
    if (!resting) {
        // Nothing was played while the stream was corked.
        QMutexLocker locker(&m_voiceMutex);
        m_playedAtNs = nowNs();
    }
}

void SoundOutput::onWritable(size_t bytes)
{
    // A corked stream is filled up as it is set going again (setResting).
    if (!m_open || m_resting)
        return;
    bool sounding = false;
    {
        QMutexLocker locker(&m_voiceMutex);
        settle();
        sounding = anySounding();
        // A cue that is to join another waits for the server to say where the last write at
        // the read point went; its answer brings the cue in and writes this block.
        if (!m_offsetKnown && std::any_of(m_active.begin(), m_active.end(), [this](quint32 id) {
                return m_voices.at(id).writtenAt < 0;
            }))
            return;
    }
    const qint64 frames = qint64(bytes) / kBytesPerFrame;
    if (frames >= framesFor(kFeedStepMs)) {
        writeBlock(qint32(std::min<qint64>(frames, kMaxBlockFrames)), PA_SEEK_RELATIVE);
        ++m_feeds;
    }
    const qint64 now = nowNs();
    if (sounding) {
        // What the server has played tells when each sounding voice has been heard to its end.
        m_lastBusyNs = now;
        requestTimingInfo(false);
    } else if (now - m_lastBusyNs > qint64(RestAfterMs) * 1000000) {
        setResting(true);
    }
}

void SoundOutput::requestTimingInfo(bool force)
{
    if (!m_stream || (!force && m_timingQueries > 0))
        return;
    pa_operation *query = pa_stream_update_timing_info(
        m_stream, [](pa_stream *, int success, void *self) { static_cast<SoundOutput *>(self)->onTimingInfo(success); },
        this);
    if (query) {
        ++m_timingQueries;
        pa_operation_unref(query);
    }
}

void SoundOutput::onTimingInfo(int success)
{
    m_timingQueries = std::max(m_timingQueries - 1, 0);
    if (!m_stream || !m_open || !success)
        return;
    const pa_timing_info *info = pa_stream_get_timing_info(m_stream);
    // After a later write at the read point the answer no longer says where our frames are;
    // the answer to the question asked after that write will.
    if (!info || info->write_index_corrupt)
        return;
    m_streamOffset = info->write_index / kBytesPerFrame - m_written;
    m_offsetKnown = true;
    if (!info->read_index_corrupt) {
        QMutexLocker locker(&m_voiceMutex);
        m_played = std::max(m_played, info->read_index / kBytesPerFrame - m_streamOffset);
        m_playedAtNs = nowNs();
        settle();
    }
    startWaitingVoices();
    if (std::exchange(m_writeFailed, false)) {
        setLink(Link::Lost);
        return;
    }
    const size_t writable = pa_stream_writable_size(m_stream);
    if (writable != size_t(-1) && writable >= size_t(framesFor(kFeedStepMs) * kBytesPerFrame))
        onWritable(writable);
}

void SoundOutput::startWaitingVoices()
{
    bool silence = false;
    {
        QMutexLocker locker(&m_voiceMutex);
        settle();
        const bool waiting =
            std::any_of(m_active.begin(), m_active.end(), [this](quint32 id) { return m_voices.at(id).writtenAt < 0; });
        if (!waiting)
            return;
        silence = m_lastSound <= m_played;
        // Another cue's end is still queued: the new one is mixed into it from just ahead of the
        // read point, once the server has said where the last write at the read point went.
        // Should the queue be nearly played out, the next block takes the new cue.
        if (!silence && m_offsetKnown)
            rewriteAhead([this](qint64 from, qint64 to) { mixVoices(from, qint32(to - from), true); });
    }
    if (silence) {
        // Only silence is queued from the read point on: the cue replaces it from there and
        // waits for nothing but the sink. The server's answer to the question asked right
        // after the write says where it went.
        writeBlock(std::min<qint32>(m_queueFrames, kMaxBlockFrames), PA_SEEK_RELATIVE_ON_READ);
        requestTimingInfo(true);
    }
}

bool SoundOutput::rewriteAhead(const std::function<void(qint64 from, qint64 to)> &change)
{
    if (!m_stream || !m_open || !m_offsetKnown)
        return false;
    const qint64 from = std::max(estimatedReadPoint(), m_played);
    if (from >= m_written || m_written - from > kMaxBlockFrames)
        return false;
    change(from, m_written);
    if (!handOver(from, qint32(m_written - from), PA_SEEK_ABSOLUTE))
        m_writeFailed = true;
    return true;
}

void SoundOutput::cutVoice(VoiceState &voice)
{
    if (!voice.sounding)
        return;
    qint32 stopAt = voice.position;
    if (voice.writtenAt >= 0) {
        // What is queued of the voice from just ahead of the read point is taken out again;
        // what lies before that point still sounds.
        const qint64 end = voice.writtenAt + (voice.position - voice.heardFrom);
        rewriteAhead([&](qint64 from, qint64 to) {
            for (qint64 frame = std::max(from, voice.writtenAt); frame < std::min(to, end); ++frame)
                m_history[size_t(frame & (kHistoryFrames - 1))] -=
                    (*voice.samples)[size_t(voice.heardFrom + (frame - voice.writtenAt))];
            stopAt =
                qint32(std::clamp<qint64>(voice.heardFrom + (from - voice.writtenAt), voice.heardFrom, voice.position));
            // The last sound queued is now that of another voice, or lies before `from`.
            qint64 last = std::min(m_lastSound, from);
            for (const auto &[id, other] : m_voices) {
                if (&other != &voice && other.sounding && other.writtenAt >= 0)
                    last = std::max(last, other.writtenAt + (other.position - other.heardFrom));
            }
            m_lastSound = last;
        });
    }
    voice.position = stopAt;
    voice.mixing = false;
    voice.sounding = false;
    voice.writtenAt = -1;
}

void SoundOutput::writeBlock(qint32 frames, int seekMode)
{
    if (frames <= 0 || !m_stream)
        return;
    {
        QMutexLocker locker(&m_voiceMutex);
        if (seekMode == PA_SEEK_RELATIVE_ON_READ) {
            // The write lands where the server is reading: everything before it has been read.
            m_played = m_written;
            m_playedAtNs = nowNs();
            m_offsetKnown = false;
        }
        mixVoices(m_written, frames, false);
    }
    const qint64 from = m_written;
    m_written += frames;
    if (!handOver(from, frames, seekMode))
        setLink(Link::Lost);
}

bool SoundOutput::handOver(qint64 from, qint32 frames, int seekMode)
{
    // The first piece goes where seekMode says; the others follow it.
    for (qint32 done = 0; done < frames;) {
        const qint32 count = std::min(frames - done, kChunkFrames);
        for (qint32 i = 0; i < count; ++i)
            m_block[size_t(i)] =
                qint16(std::clamp<qint32>(m_history[size_t((from + done + i) & (kHistoryFrames - 1))], -32768, 32767));
        int64_t offset = 0;
        pa_seek_mode_t mode = done == 0 ? pa_seek_mode_t(seekMode) : PA_SEEK_RELATIVE;
        if (seekMode == PA_SEEK_ABSOLUTE) {
            offset = (from + done + m_streamOffset) * kBytesPerFrame;
            mode = PA_SEEK_ABSOLUTE;
        }
        if (pa_stream_write(m_stream, m_block.data(), size_t(count) * kBytesPerFrame, nullptr, offset, mode) < 0)
            return false;
        done += count;
    }
    return true;
}

qint32 SoundOutput::mixVoices(qint64 from, qint32 frames, bool onlyWaiting)
{
    constexpr qint64 mask = kHistoryFrames - 1;
    if (!onlyWaiting) {
        for (qint32 i = 0; i < frames; ++i)
            m_history[size_t((from + i) & mask)] = 0;
    }
    qint32 filled = 0;
    for (qsizetype i = 0; i < m_active.size();) {
        VoiceState &voice = m_voices.at(m_active.at(i));
        if (onlyWaiting && voice.writtenAt >= 0) {
            ++i;
            continue;
        }
        if (voice.writtenAt < 0)
            voice.writtenAt = from;
        const qint32 length = qint32(voice.samples->size());
        const qint32 count = std::max(std::min(frames, length - voice.position), 0);
        const qint16 *source = voice.samples->data() + voice.position;
        for (qint32 k = 0; k < count; ++k)
            m_history[size_t((from + k) & mask)] += source[k];
        filled = std::max(filled, count);
        voice.position += count;
        if (voice.position < length) {
            ++i;
        } else {
            voice.mixing = false;
            m_active.removeAt(i);
        }
    }
    if (filled > 0)
        m_lastSound = std::max(m_lastSound, from + filled);
    return filled;
}

qint64 SoundOutput::estimatedReadPoint() const
{
    qint64 at = m_played;
    if (!m_resting && m_playedAtNs > 0)
        at += (nowNs() - m_playedAtNs) * SampleRate / 1000000000;
    return at + framesFor(kJoinAheadMs);
}

qint32 SoundOutput::heardPosition(const VoiceState &voice) const
{
    if (!voice.sounding || voice.writtenAt < 0)
        return voice.position;
    return qint32(std::min<qint64>(voice.position, voice.heardFrom + std::max<qint64>(m_played - voice.writtenAt, 0)));
}

void SoundOutput::settle() const
{
    for (auto &[id, voice] : m_voices) {
        if (voice.sounding && !voice.mixing && (m_link != Link::Open || heardPosition(voice) >= voice.position))
            voice.sounding = false;
    }
}

bool SoundOutput::anySounding() const
{
    return std::any_of(m_voices.begin(), m_voices.end(), [](const auto &entry) { return entry.second.sounding; });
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
            voice.mixing = false;
            voice.sounding = false;
            m_active.removeAt(i);
        }
    }
}
