// The entry point of the sound module: the one symbol it exports (see soundlayer.h).

#include "audio/soundlayer.h"
#include "audio/soundoutput.h"
#include "audio/wavplayer.h"

#include <QObject>

namespace {

class WavSoundLayer : public SoundLayer
{
public:
    explicit WavSoundLayer(QObject *parent)
        : m_output(new SoundOutput(parent))
    {
    }

    WavSoundLayer(const WavSoundLayer &) = delete;
    WavSoundLayer &operator=(const WavSoundLayer &) = delete;

    std::unique_ptr<CuePlayer> openPlayer(const QString &path) override
    {
        return std::make_unique<WavPlayer>(*m_output, path);
    }

    void wakeOnInput(QObject &window) override { wakeSoundOnInput(*m_output, window); }

    int underrunCount() const override { return m_output->underrunCount(); }

private:
    // Owned by its parent, or by no one: the program ends without tearing the sound down.
    SoundOutput *m_output;
};

} // namespace

extern "C" __attribute__((visibility("default"))) SoundLayer *tsifrokhod_open_sound_layer(QObject *parent)
{
    return new WavSoundLayer(parent);
}
