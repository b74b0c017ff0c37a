#pragma once

#include <QString>
#include <QtGlobal>

#include <functional>
#include <memory>

// One hidden sound player of the main window: a single sound file with a play position.
// Position and length are counted in sample frames; a player stands at its end
// (position() == length()) after its sound has finished, until it is rewound.
class CuePlayer
{
public:
    virtual ~CuePlayer() = default;

    virtual qint32 position() const = 0;
    virtual qint32 length() const = 0;
    virtual void setPosition(qint32 frame) = 0;
    // Starts playing from the current position and returns at once; while the sound is
    // still playing, a further play() changes nothing.
    virtual void play() = 0;
    // Gets the sound ready now rather than at its first use (a player may put off reading
    // its file until it is needed); changes nothing that can be heard.
    virtual void prepare() {}
};

// Opens the player of one sound file, given as a path relative to the working directory.
using CuePlayerFactory = std::function<std::unique_ptr<CuePlayer>(const QString &path)>;

// Sounds one cue: rewinds a player that stands at its end, and plays it when the
// option that switches the cue on equals 1.
void PlayCue(CuePlayer &player, qint16 option);
