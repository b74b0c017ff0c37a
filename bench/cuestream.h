#pragma once

// The settings of the program's own sound stream, for the benchmarks' streams: the reference's
// and benchx's calibration clicks. The format and the sizes come from the program's constants
// (audio/mixformat.h, SoundOutput::QueueMs and RequestMs), so they follow any change there;
// the flag is the one audio/soundoutput.cpp connects its stream with. With the same settings a
// stream of the benchmarks runs the sink at the latency the program's own stream sets.

#include "audio/mixformat.h"
#include "audio/soundoutput.h"

#include <pulse/def.h>
#include <pulse/sample.h>

#include <cstdint>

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

} // namespace CueStream
