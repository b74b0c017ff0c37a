#pragma once

// The settings of the program's own sound stream, for the benchmarks' streams: the reference's
// and benchx's calibration clicks. The format and the sizes come from the program's constants
// (audio/mixformat.h, SoundOutput::QueueMs and RequestMs), so they follow any change there;
// the flag is the one audio/soundoutput.cpp connects its stream with. With the same settings a
// stream of the benchmarks runs the sink at the latency the program's own stream sets.
// Connection is the one way both open such a stream.

#include "audio/mixformat.h"
#include "audio/soundoutput.h"

#include <pulse/context.h>
#include <pulse/def.h>
#include <pulse/sample.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>

#include <cstdint>
#include <functional>
#include <utility>

namespace CueStream {

static_assert(MixFormat::BytesPerFrame == 2, "the mix format is mono, signed 16 bit");

inline pa_sample_spec sampleSpec()
{
    return {PA_SAMPLE_S16LE, uint32_t(MixFormat::SampleRate), 1};
}

inline uint32_t bytesFor(int ms)
{
    return uint32_t(int64_t(MixFormat::SampleRate) * ms / 1000 * MixFormat::BytesPerFrame);
}

// QueueMs queued; the server asks for more in steps of RequestMs.
inline pa_buffer_attr bufferAttributes()
{
    pa_buffer_attr attr;
    attr.maxlength = uint32_t(-1);
    attr.tlength = bytesFor(SoundOutput::QueueMs);
    attr.minreq = bytesFor(SoundOutput::RequestMs);
    attr.prebuf = uint32_t(-1);
    attr.fragsize = uint32_t(-1);
    return attr;
}

// Early requests: the server asks for more after every RequestMs played, and runs the sink at
// that latency.
constexpr pa_stream_flags_t Flags = PA_STREAM_EARLY_REQUESTS;

// A threaded main loop with one context and one playback stream with the settings above (and
// extraFlags). write(stream, bytes) runs in the loop's thread, with its lock held, at each of
// the server's requests. The stream opens shortly after construction; failed() tells that
// it will not. The accessors are for a caller that holds the lock.
class Connection
{
public:
    using Writer = std::function<void(pa_stream *stream, size_t bytes)>;

    Connection(const char *client, const char *streamName, pa_stream_flags_t extraFlags, Writer write)
        : m_streamName(streamName)
        , m_extraFlags(extraFlags)
        , m_write(std::move(write))
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop || pa_threaded_mainloop_start(m_loop) < 0) {
            if (m_loop)
                pa_threaded_mainloop_free(m_loop);
            m_loop = nullptr;
            m_failed = true;
            return;
        }
        lock();
        m_context = pa_context_new(pa_threaded_mainloop_get_api(m_loop), client);
        pa_context_set_state_callback(
            m_context, [](pa_context *, void *self) { static_cast<Connection *>(self)->onContextState(); }, this);
        if (pa_context_connect(m_context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            m_failed = true;
        unlock();
    }

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    ~Connection()
    {
        if (!m_loop)
            return;
        lock();
        if (m_stream) {
            pa_stream_set_state_callback(m_stream, nullptr, nullptr);
            pa_stream_set_write_callback(m_stream, nullptr, nullptr);
            pa_stream_disconnect(m_stream);
            pa_stream_unref(m_stream);
        }
        pa_context_set_state_callback(m_context, nullptr, nullptr);
        pa_context_disconnect(m_context);
        pa_context_unref(m_context);
        unlock();
        pa_threaded_mainloop_stop(m_loop);
        pa_threaded_mainloop_free(m_loop);
    }

    bool started() const { return m_loop != nullptr; }
    void lock() { pa_threaded_mainloop_lock(m_loop); }
    void unlock() { pa_threaded_mainloop_unlock(m_loop); }

    pa_context *context() const { return m_context; }
    pa_stream *stream() const { return m_stream; }
    bool ready() const { return m_ready; }
    bool failed() const { return m_failed; }

private:
    void onContextState()
    {
        const pa_context_state_t state = pa_context_get_state(m_context);
        if (state == PA_CONTEXT_FAILED || state == PA_CONTEXT_TERMINATED)
            m_failed = true;
        if (state != PA_CONTEXT_READY || m_stream)
            return;
        const pa_sample_spec format = sampleSpec();
        m_stream = pa_stream_new(m_context, m_streamName, &format, nullptr);
        if (!m_stream) {
            m_failed = true;
            return;
        }
        pa_stream_set_state_callback(
            m_stream,
            [](pa_stream *stream, void *self) {
                auto *connection = static_cast<Connection *>(self);
                const pa_stream_state_t streamState = pa_stream_get_state(stream);
                connection->m_ready = streamState == PA_STREAM_READY;
                if (streamState == PA_STREAM_FAILED || streamState == PA_STREAM_TERMINATED)
                    connection->m_failed = true;
            },
            this);
        pa_stream_set_write_callback(
            m_stream,
            [](pa_stream *stream, size_t bytes, void *self) {
                static_cast<Connection *>(self)->m_write(stream, bytes);
            },
            this);
        const pa_buffer_attr attr = bufferAttributes();
        if (pa_stream_connect_playback(m_stream, nullptr, &attr, pa_stream_flags_t(Flags | m_extraFlags), nullptr,
                                       nullptr)
            < 0)
            m_failed = true;
    }

    const char *m_streamName;
    pa_stream_flags_t m_extraFlags;
    Writer m_write;
    pa_threaded_mainloop *m_loop = nullptr;
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    bool m_ready = false;
    bool m_failed = false;
};

} // namespace CueStream
