/*
 * Ties a decoded sound to a voice of the output for the player's lifetime, through a pointer that
 * turns null once the output is destroyed, so the player may outlast it.
 */
#include "quiz/wavplayer.h"

#include "audio/decodewav.h"

#include <algorithm>

// Members are initialised in the header's order, so the samples are decoded before addVoice()
// takes them.
WavPlayer::WavPlayer(SoundOutput &output, const QString &path)
    : m_output(&output)
    , m_samples(std::make_shared<const std::vector<qint16>>(decodeWav(path)))
    , m_voice(output.addVoice(m_samples))
{
}

WavPlayer::~WavPlayer()
{
    if (m_output)
        m_output->removeVoice(m_voice);
}

qint32 WavPlayer::position() const
{
    if (m_output)
        m_lastPosition = m_output->voicePosition(m_voice);
    return m_lastPosition;
}

qint32 WavPlayer::length() const
{
    return qint32(m_samples->size());
}

void WavPlayer::setPosition(qint32 frame)
{
    // With 500 samples, 900 becomes 500 and -5 becomes 0; an empty sound allows only 0.
    m_lastPosition = std::clamp(frame, 0, length());
    if (m_output)
        m_output->setVoicePosition(m_voice, m_lastPosition);
}

void WavPlayer::play()
{
    if (m_output)
        m_output->startVoice(m_voice);
}

bool WavPlayer::isPlaying() const
{
    return m_output && m_output->isVoiceActive(m_voice);
}

const std::vector<qint16> &WavPlayer::samples() const
{
    return *m_samples;
}

CuePlayerFactory wavPlayerFactory(SoundOutput &output)
{
    SoundOutput *shared = &output;
    return [shared](const QString &path) -> std::unique_ptr<CuePlayer> {
        // Each call decodes the file again and adds a separate voice.
        return std::make_unique<WavPlayer>(*shared, path);
    };
}
