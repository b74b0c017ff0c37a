#pragma once

#include "core/cueplayer.h"

#include <QFileInfo>
#include <QStringList>

// A stand-in for a sound player that records what it is asked to do. By default a sound
// "plays" in no time, so the player stands at its end after every play(), as a real one
// does once its sound has finished; keepSounding holds it mid-sound instead.
class RecordingPlayer : public CuePlayer
{
public:
    RecordingPlayer(const QString &name, QStringList *log, qint32 length = 1000)
        : m_name(name)
        , m_log(log)
        , m_length(length)
    {
    }

    qint32 position() const override { return m_position; }
    qint32 length() const override { return m_length; }
    void setPosition(qint32 frame) override
    {
        m_position = frame;
        m_log->append(QStringLiteral("rewind %1").arg(m_name));
    }
    void play() override
    {
        m_log->append(QStringLiteral("play %1 from %2").arg(m_name).arg(m_position));
        if (!keepSounding)
            m_position = m_length;
    }

    void prepare() override { ++prepared; }

    void standAt(qint32 frame) { m_position = frame; }

    bool keepSounding = false;
    int prepared = 0; // times prepare() was called

private:
    QString m_name;
    QStringList *m_log;
    qint32 m_length;
    qint32 m_position = 0;
};

// Opens recording players named after their files ("Good.wav") and keeps one log for all.
struct CueRecorder
{
    QStringList log;
    QHash<QString, RecordingPlayer *> players;

    CuePlayerFactory factory()
    {
        return [this](const QString &path) {
            const QString name = QFileInfo(path).fileName();
            auto player = std::make_unique<RecordingPlayer>(name, &log);
            players.insert(name, player.get());
            log.append(QStringLiteral("open %1").arg(path));
            return player;
        };
    }

    // The cues that were played, in order, by file name.
    QStringList played() const
    {
        QStringList names;
        for (const QString &entry : log) {
            if (entry.startsWith(QLatin1String("play ")))
                names.append(entry.section(QLatin1Char(' '), 1, 1));
        }
        return names;
    }
};
