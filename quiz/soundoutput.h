#pragma once

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QtGlobal>

#include <atomic>
#include <vector>

class QAudioSink;
class QIODevice;
class QTimer;
class WavPlayer;

// The program's one way to the loudspeaker: a single push-mode audio stream, opened once and
// kept fed (with silence between cues) by a sound thread, into which the playing cues are
// mixed. Qt 6.4 loses cues on a restarted stream, and a busy window must not starve the sound.
class SoundOutput : public QObject
{
    Q_OBJECT

public:
    static constexpr int SampleRate = 44100; // mix format: 44100 Hz, mono, signed 16 bit
    static constexpr int BufferMs = 10;      // audio asked to be queued ahead in the stream
    static constexpr int FeedPeriodMs = 3;   // how often the stream is topped up
    static constexpr int CushionMs = 60;     // queued on top of that while a cue sounds

    explicit SoundOutput(QObject *parent = nullptr);
    ~SoundOutput() override;

    static QAudioFormat mixFormat();

    // True while a live stream to the sound server is open; it opens shortly after
    // construction, and after a loss of the server again at the next play().
    bool isOpen() const;
    // Frames the sound server keeps queued ahead of playback (0 while closed).
    qint32 bufferFrames() const;
    // Times the stream ran dry while open: each one is a short gap in the sound.
    int underrunCount() const;

private:
    friend class WavPlayer;

    // Called by WavPlayer from the thread that owns it; a voice is a player being mixed in.
    void startVoice(WavPlayer *voice);
    void stopVoice(WavPlayer *voice);
    bool isVoiceActive(const WavPlayer *voice) const;
    void setVoicePosition(WavPlayer *voice, qint32 frame);

    // The rest runs in the sound thread.
    void service(bool mayOpen);
    bool openSink();
    void dropSink();
    void writeAhead();
    void advanceSilently();
    void mixBlock(qint32 frames, bool render);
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

    mutable QMutex m_voiceMutex; // guards m_voices and the voices' play positions
    QList<WavPlayer *> m_voices;

    std::atomic<bool> m_open = false;
    std::atomic<qint32> m_bufferFrames = 0;
    std::atomic<int> m_underruns = 0;
};
