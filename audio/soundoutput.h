#pragma once

#include "audio/mixformat.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

struct pa_context;
struct pa_stream;
struct pa_threaded_mainloop;

// The program's one way to the loudspeaker: a single playback stream to the sound server
// (PulseAudio, or PipeWire through its PulseAudio service), opened once and kept fed with
// silence between cues, into which the playing voices are mixed. A voice is a decoded sound
// with a play position; the output owns both, and callers address a voice by its handle.
//
// Why a stream of our own through libpulse rather than Qt Multimedia: a cue must start within
// a few milliseconds of the key press, yet the stream must hold enough sound to ride out a
// busy machine, or the sound breaks up. Only libpulse lets a cue that starts in silence be
// written over the silence already queued, from the point the server is playing
// (PA_SEEK_RELATIVE_ON_READ), so the stream can hold QueueMs while a cue waits only for the
// sink's own few milliseconds. QAudioSink can only append, so a cue waits for everything
// queued; QSoundEffect and QMediaPlayer open a stream per sound, and Qt 6.4 loses cues on a
// stream that is restarted. Nothing is opened or decoded per play: each cue is decoded once.
class SoundOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr int SampleRate = MixFormat::SampleRate;
    static constexpr int QueueMs = 60;  // sound the server keeps queued in the stream
    static constexpr int RequestMs = 3; // the step in which it asks for more, and the sink's latency

    // Names one voice of this output; Voice{} names none.
    enum class Voice : quint32 {};

    explicit SoundOutput(QObject *parent = nullptr);
    ~SoundOutput() override;

    // True while a live stream to the sound server is open. It opens shortly after
    // construction; after a loss of the server, the next startVoice() tries again.
    bool isOpen() const;
    // Frames the sound server keeps queued ahead of playback (0 while closed).
    qint32 bufferFrames() const;
    // Times the stream ran dry while open: each one is a short gap in the sound.
    int underrunCount() const;

    // Takes a decoded sound (mix format) as a new voice, standing at frame 0 and silent.
    Voice addVoice(std::shared_ptr<const std::vector<qint16>> samples);
    // Silences the voice and forgets it; its handle names nothing afterwards.
    void removeVoice(Voice voice);

    // Mixes the voice in from its position on, until it reaches its end or is stopped; a
    // voice that is already sounding or stands at its end is left as it is.
    void startVoice(Voice voice);
    void stopVoice(Voice voice);
    bool isVoiceActive(Voice voice) const;
    // The voice's play position in frames, from 0 to its length (0 for no voice).
    qint32 voicePosition(Voice voice) const;
    void setVoicePosition(Voice voice, qint32 frame);

private:
    struct VoiceState
    {
        std::shared_ptr<const std::vector<qint16>> samples;
        qint32 position = 0;
        bool active = false;
    };

    // Where the connection to the sound server stands.
    enum class Link { Connecting, Open, Lost };

    // These run in the sound thread, or elsewhere with the sound thread's lock held.
    void connectToServer();
    void dropConnection();
    void onContextState();
    void onStreamState();
    void onWritable(size_t bytes);
    void writeOverQueue();
    void writeBlock(qint32 frames, int seekMode);
    void setLink(Link link);

    // With m_voiceMutex held.
    qint32 mixBlock(qint32 frames);
    void runOnSilently() const;

    pa_threaded_mainloop *m_loop = nullptr; // the sound thread
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::vector<qint32> m_sum;
    std::vector<qint16> m_block;
    // Silence written since the last frame any voice filled: once it is as long as the
    // queue, everything the server holds is silence and a new cue may be written over it.
    qint64 m_silenceWritten = 0;

    mutable QMutex m_voiceMutex; // guards everything below but the atomics
    mutable std::map<quint32, VoiceState> m_voices;
    mutable QList<quint32> m_active; // the voices being mixed, in the order they were started
    quint32 m_lastVoice = 0;
    // Without a stream the voices run on in silence, by this clock, so that a cue still ends
    // when it would have; while a connection is being made they wait for it instead.
    mutable QElapsedTimer m_silentClock;
    mutable qint64 m_silentFrames = 0;
    Link m_link = Link::Connecting;
    QElapsedTimer m_lastAttempt; // since the last attempt to connect began

    std::atomic<bool> m_open = false;
    std::atomic<qint32> m_queueFrames = 0;
    std::atomic<int> m_underruns = 0;
};
