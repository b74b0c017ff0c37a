#pragma once

#include "audio/soundoutput.h"
#include "quiz/cueplayer.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <memory>
#include <vector>

// A cue player whose whole sound file is decoded into memory when it is opened and handed to
// the shared SoundOutput as one of its voices; play() only starts that voice. A file that
// cannot be read gives an empty, silent player.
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

    bool isPlaying() const;
    // The decoded sound in the output's mix format (mono, 16 bit, SoundOutput::SampleRate).
    const std::vector<qint16> &samples() const;

private:
    QPointer<SoundOutput> m_output;
    std::shared_ptr<const std::vector<qint16>> m_samples;
    SoundOutput::Voice m_voice{};
    // Where the player stood when last asked: all that is left once the output has gone.
    mutable qint32 m_lastPosition = 0;
};

// Opens WavPlayers on the given output; the output must outlive the players' use.
CuePlayerFactory wavPlayerFactory(SoundOutput &output);
