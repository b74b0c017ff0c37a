#pragma once

#include "audio/soundoutput.h"
#include "core/cueplayer.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// A cue player whose whole sound file is decoded into memory and handed to the shared
// SoundOutput as one of its voices; play() only starts that voice. The file is decoded at
// prepare() or at the first call that needs the sound, whichever comes first, so that the
// main window can put off the cues it does not need for its first frame. A file that cannot
// be read gives an empty, silent player.
class WavPlayer : public CuePlayer
{
public:
    WavPlayer(SoundOutput &output, const QString &path);
    ~WavPlayer() override;

    WavPlayer(const WavPlayer &) = delete;
    WavPlayer &operator=(const WavPlayer &) = delete;

    qint32 position() const override;
    qint32 length() const override;
    void setPosition(qint32 frame) override;
    void play() override;
    void prepare() override;

    bool isPlaying() const;
    // The decoded sound in the output's mix format (mono, 16 bit, SoundOutput::SampleRate).
    const std::vector<qint16> &samples() const;

private:
    // Decodes the file and adds the voice, once.
    void load() const;

    QPointer<SoundOutput> m_output;
    QString m_path;
    mutable std::shared_ptr<const std::vector<qint16>> m_samples; // null until load()
    mutable SoundOutput::Voice m_voice{};
    // Where the player stood when last asked: all that is left once the output has gone.
    mutable qint32 m_lastPosition = 0;
};

// Opens WavPlayers on the given output; the output must outlive the players' use.
CuePlayerFactory wavPlayerFactory(SoundOutput &output);

// Wakes the output (SoundOutput::wake()) at every key press and mouse click that goes to the
// window or to anything in it, so that a stream put to rest is going again long before the
// answer's Enter asks for a cue. Watches the whole application for as long as the window lives.
void wakeSoundOnInput(SoundOutput &output, QObject &window);
