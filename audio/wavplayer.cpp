/*
 * Plays a sound file as one voice of the shared output and keeps that output awake while the user
 * is active. Calls that need the sound go through load() first, so m_voice is valid before it is
 * handed on. The output may be destroyed first: the player then still answers from its own samples
 * and last position.
 */
#include "audio/wavplayer.h"

#include "audio/decodewav.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFileInfo>

#include <algorithm>

WavPlayer::WavPlayer(SoundOutput &output, const QString &path)
    : m_output(&output)
    , m_path(QFileInfo(path).absoluteFilePath()) // relative to the working directory of now
{
}

WavPlayer::~WavPlayer()
{
    if (m_output && m_samples)
        m_output->removeVoice(m_voice);
}

void WavPlayer::load() const
{
    if (m_samples)
        return;
    // Set even when decoding yields nothing, so a bad file is not tried again.
    m_samples = std::make_shared<const std::vector<qint16>>(decodeWav(m_path));
    if (m_output)
        m_voice = m_output->addVoice(m_samples);
}

void WavPlayer::prepare()
{
    load();
}

qint32 WavPlayer::position() const
{
    load();
    if (m_output)
        m_lastPosition = m_output->voicePosition(m_voice);
    return m_lastPosition;
}

qint32 WavPlayer::length() const
{
    load();
    return qint32(m_samples->size());
}

void WavPlayer::setPosition(qint32 frame)
{
    // length() loads the sound, so the voice exists below; with 4410 frames, 5000 becomes 4410 and
    // -1 becomes 0.
    m_lastPosition = std::clamp(frame, 0, length());
    if (m_output)
        m_output->setVoicePosition(m_voice, m_lastPosition);
}

void WavPlayer::play()
{
    load();
    if (m_output)
        m_output->startVoice(m_voice);
}

bool WavPlayer::isPlaying() const
{
    load();
    return m_output && m_output->isVoiceActive(m_voice);
}

const std::vector<qint16> &WavPlayer::samples() const
{
    load();
    return *m_samples;
}

CuePlayerFactory wavPlayerFactory(SoundOutput &output)
{
    SoundOutput *shared = &output;
    return [shared](const QString &path) -> std::unique_ptr<CuePlayer> {
        return std::make_unique<WavPlayer>(*shared, path);
    };
}

namespace {

class SoundWaker : public QObject
{
public:
    SoundWaker(SoundOutput &output, QObject &window)
        : QObject(&window)
        , m_output(&output)
        , m_window(&window)
    {
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        // The filter sees every event of the application's thread, so the cheap type test comes
        // before the walk up the parents.
        if ((type == QEvent::KeyPress || type == QEvent::MouseButtonPress) && m_output && inWindow(watched))
            m_output->wake();
        // Returning true would swallow the key press or click.
        return false;
    }

private:
    bool inWindow(const QObject *object) const
    {
        for (; object; object = object->parent()) {
            if (object == m_window)
                return true;
        }
        return false;
    }

    QPointer<SoundOutput> m_output;
    // A plain pointer will do, as the window owns this object as its child.
    QObject *m_window;
};

} // namespace

void wakeSoundOnInput(SoundOutput &output, QObject &window)
{
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(new SoundWaker(output, window));
}
