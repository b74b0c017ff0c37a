#pragma once

// The one format every sound of the program is decoded to and mixed in: 44100 Hz, mono,
// signed 16 bit.
namespace MixFormat {
constexpr int SampleRate = 44100;
constexpr int BytesPerFrame = 2;
} // namespace MixFormat
