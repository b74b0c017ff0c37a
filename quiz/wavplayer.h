#pragma once

#include "quiz/cueplayer.h"

#include <QPointer>
#include <QString>
#include <QtGlobal>

#include <atomic>
#include <vector>

class SoundOutput;

// A cue player whose whole sound file is decoded into memory when it is opened, so that
// play() only has to hand the samples to the shared SoundOutput. A file that cannot be
// read gives an empty, silent player.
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
    friend class SoundOutput;

    // Adds the next frames from the play position to sum (or only skips them when sum is
    // null) and moves the position on; false once the end is reached. Called by the output's
    // sound thread, under its voice lock.
    bool mixInto(qint32 *sum, qint32 frames);

    QPointer<SoundOutput> m_output;
    std::vector<qint16> m_samples;
    std::atomic<qint32> m_position = 0;
};

// Opens WavPlayers on the given output; the output must outlive the players' use.
CuePlayerFactory wavPlayerFactory(SoundOutput &output);
