#pragma once

#include "core/cueplayer.h"

#include <memory>

class QObject;
class QString;

// What the sound module (libtsifrokhod_sound.so, built from audio/) gives the program. The
// program loads the module with dlopen just after its first frame, so that libpulse,
// libsndfile and their codecs cost nothing before the window is on the screen; the program
// itself links none of them and includes only this header of the sound layer.
class SoundLayer
{
public:
    virtual ~SoundLayer() = default;

    // A player of one sound file, given as a path relative to the working directory.
    virtual std::unique_ptr<CuePlayer> openPlayer(const QString &path) = 0;
    // Wakes the sound stream at every key press and click in the window (wakeSoundOnInput).
    virtual void wakeOnInput(QObject &window) = 0;
    // Times the stream ran dry (SoundOutput::underrunCount); safe to call from a signal handler.
    virtual int underrunCount() const = 0;
};

// The module's one exported function, looked up by this name: it opens the sound output as a
// child of parent and returns the layer, which lives as long as the process.
using SoundLayerEntry = SoundLayer *(*)(QObject *parent);
inline constexpr char kSoundLayerEntryName[] = "tsifrokhod_open_sound_layer";
// The module's file name, the same in the build tree and where it is installed.
inline constexpr char kSoundModuleFileName[] = "libtsifrokhod_sound.so";
