#pragma once

#include "audio/mixformat.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QtGlobal>

#include <atomic>
#include <functional>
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
// busy machine or a sound server that stalls, or the sound breaks up. Only libpulse lets
// queued sound be written over: a cue that starts in silence replaces the silence from the
// point the server is playing (PA_SEEK_RELATIVE_ON_READ), and a cue that joins another is
// mixed into what is queued from just ahead of that point (PA_SEEK_ABSOLUTE), so the stream
// can hold QueueMs while a cue waits only for the sink's own few milliseconds. QAudioSink can
// only append, so a cue waits for everything queued. Nothing is opened or decoded per play.
//
// A voice's position is what the server has played of it, not what has been handed over: a
// cue shorter than the queue is handed over whole at once, yet sounds, and counts as playing,
// until the server has played its last frame.
//
// After RestAfterMs with nothing sounding and no wake(), the stream is corked: the server asks
// for nothing and the sink may suspend. wake() (a key press or click) or a cue uncorks it.
class SoundOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr int SampleRate = MixFormat::SampleRate;
    static constexpr int QueueMs = 250;       // sound the server keeps queued in the stream
    static constexpr int RequestMs = 2;       // the step in which it asks for more, and the sink's latency
    static constexpr int RestAfterMs = 10000; // silence and no wake() this long: the stream rests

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
    // True while the stream is corked for want of cues and input (see wake()).
    bool isResting() const;
    // The blocks the server has asked for and been given so far: it stands still while the
    // stream rests.
    qint64 feedCount() const;

    // Someone is at the keyboard or the mouse, so a cue may soon be asked for: a resting
    // stream is set going again now rather than at the cue, and the rest is put off.
    // Cheap while the stream is not resting; may be called for every key press.
    void wake();

    // Takes a decoded sound (mix format) as a new voice, standing at frame 0 and silent.
    Voice addVoice(std::shared_ptr<const std::vector<qint16>> samples);
    // Silences the voice and forgets it; its handle names nothing afterwards.
    void removeVoice(Voice voice);

    // Mixes the voice in from its position on, until it reaches its end or is stopped; a
    // voice that is already sounding or stands at its end is left as it is.
    void startVoice(Voice voice);
    void stopVoice(Voice voice);
    bool isVoiceActive(Voice voice) const;
    // The voice's play position in frames, from 0 to its length (0 for no voice): how much
    // of it the server has played.
    qint32 voicePosition(Voice voice) const;
    void setVoicePosition(Voice voice, qint32 frame);

private:
    struct VoiceState
    {
        std::shared_ptr<const std::vector<qint16>> samples;
        qint32 position = 0;   // the next frame to hand over (to play, while there is no stream)
        bool mixing = false;   // in m_active: frames are still to be handed over
        bool sounding = false; // started, and its last frame handed over not yet played
        qint32 heardFrom = 0;  // its position when it was started
        qint64 writtenAt = -1; // where frame heardFrom went in the stream (-1: not yet written)
    };

    // Where the connection to the sound server stands.
    enum class Link { Connecting, Open, Lost };

    // These run in the sound thread, or elsewhere with the sound thread's lock held.
    void connectToServer();
    void dropConnection();
    void onContextState();
    void onStreamState();
    void onWritable(size_t bytes);
    void onTimingInfo(int success);
    void requestTimingInfo(bool force);
    void startWaitingVoices();
    bool rewriteAhead(const std::function<void(qint64 from, qint64 to)> &change);
    void cutVoice(VoiceState &voice);
    void writeBlock(qint32 frames, int seekMode);
    // Converts the mixed frames [from, from + frames) and writes them to the stream, the
    // first at seekMode (with PA_SEEK_ABSOLUTE, from's own place); false if a write failed.
    bool handOver(qint64 from, qint32 frames, int seekMode);
    void setLink(Link link);
    void setResting(bool resting);

    // With m_voiceMutex held.
    qint32 mixVoices(qint64 from, qint32 frames, bool onlyWaiting);
    qint64 estimatedReadPoint() const;
    qint32 heardPosition(const VoiceState &voice) const;
    void settle() const;
    bool anySounding() const;
    void runOnSilently() const;

    pa_threaded_mainloop *m_loop = nullptr; // the sound thread
    pa_context *m_context = nullptr;
    pa_stream *m_stream = nullptr;
    std::vector<qint16> m_block; // one piece of what is handed over, converted from m_history
    // The sums handed over lately, unclipped, by frame (modulo its size): what is queued can be
    // mixed again with one voice more or one less.
    std::vector<qint32> m_history;
    // Frames are counted from the stream's opening in the order they were handed over ("our
    // frames"); a write at the read point drops the silence it replaces from that count.
    qint64 m_written = 0;      // our frames handed over
    qint64 m_lastSound = 0;    // our frame after the last one any voice filled
    qint64 m_streamOffset = 0; // the stream's byte index / frame size, less our frame
    bool m_offsetKnown = true; // false from a write at the read point until the server says where it went
    int m_timingQueries = 0;   // asked of the server and not yet answered
    bool m_resting = false;
    bool m_writeFailed = false; // a write over the queue failed: the link is lost once the voices are let go

    mutable QMutex m_voiceMutex; // guards everything below but the atomics
    mutable std::map<quint32, VoiceState> m_voices;
    mutable QList<quint32> m_active; // the voices being mixed, in the order they were started
    quint32 m_lastVoice = 0;
    // What the server has played, in our frames (it may have played a little more), and when
    // it said so (steady clock, ns).
    qint64 m_played = 0;
    qint64 m_playedAtNs = 0;
    // Without a stream the voices run on in silence, by this clock, so that a cue still ends
    // when it would have; while a connection is being made they wait for it instead.
    mutable QElapsedTimer m_silentClock;
    mutable qint64 m_silentFrames = 0;
    Link m_link = Link::Connecting;
    QElapsedTimer m_lastAttempt; // since the last attempt to connect began

    std::atomic<bool> m_open = false;
    std::atomic<bool> m_restingNow = false;
    std::atomic<qint32> m_queueFrames = 0;
    std::atomic<int> m_underruns = 0;
    std::atomic<qint64> m_feeds = 0;
    std::atomic<qint64> m_lastBusyNs = 0; // the last cue sounding, or the last wake()
};
