#pragma once

#include "audio/mixformat.h"

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;

// The program's one way to the loudspeaker: a single push-mode audio stream, opened once and
// kept fed (with silence between cues) by a sound thread, into which the playing voices are
// mixed. A voice is a decoded sound with a play position; the output owns both, and callers
// address a voice by its handle.
//
// Why not QSoundEffect or QMediaPlayer: each of them opens and starts a stream of its own for
// its sound, and Qt 6.4 loses cues on a stream that is restarted. Neither has the
// play position the cues need, counted exactly so that position equals length at the end:
// QSoundEffect has none, QMediaPlayer one in milliseconds. A stream kept open and topped up
// from a thread of its own is also what keeps a cue from waiting for a busy window; what is
// left of the cue's onset is the stream's buffer: the 10 ms buffer gives 5.1 ms from Enter to
// the cue's first sample at the sink (bench/README.md), and nothing is opened or decoded per
// play: each cue is decoded once (the start cue before the first frame, the two answer cues
// just after it).
class SoundOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr int SampleRate = MixFormat::SampleRate;
    static constexpr int BufferMs = 10;    // audio asked to be queued ahead in the stream
    static constexpr int FeedPeriodMs = 3; // how often the stream is topped up
    static constexpr int CushionMs = 60;   // queued on top of that while a cue sounds

    // Names one voice of this output; Voice{} names none.
    enum class Voice : quint32 {};

    explicit SoundOutput(QObject *parent = nullptr);
    ~SoundOutput() override;

    static QAudioFormat mixFormat();

    // True while a live stream to the sound server is open; it opens shortly after
    // construction, and after a loss of the server again at the next startVoice().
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

    // The rest runs in the sound thread.
    void service(bool mayOpen);
    bool openSink();
    void dropSink();
    void writeAhead();
    void advanceSilently();
    void mixBlock(qint32 frames, bool render);
    bool anyVoiceActive() const;
    void shutDown();

    QObject *m_context = nullptr; // lives in the sound thread; the feed timer hangs on it
    QAudioSink *m_sink = nullptr;
    QPointer<QIODevice> m_device; // owned by m_sink; Qt deletes it when the server goes away
    QTimer *m_feedTimer = nullptr;
    QElapsedTimer m_silentClock; // runs the voices on while there is no stream
    qint64 m_silentFrames = 0;
    QElapsedTimer m_streamClock;
    qint64 m_cushionEndNs = 0; // when what is queued beyond the stream's buffer runs out
    std::vector<qint32> m_sum;
    std::vector<qint16> m_block;
    bool m_wasActive = false;

    mutable QMutex m_voiceMutex; // guards the voices, their positions and the active list
    std::map<quint32, VoiceState> m_voices;
    QList<quint32> m_active; // the voices being mixed, in the order they were started
    quint32 m_lastVoice = 0;

    std::atomic<bool> m_open = false;
    std::atomic<qint32> m_bufferFrames = 0;
    std::atomic<int> m_underruns = 0;
};
