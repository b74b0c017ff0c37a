// Sound modules for tst_soundloader, each built as libtsifrokhod_sound.so in a folder of its
// own. The recording one (FAKE_SOUND_RECORDING) gives players that write what they are asked
// into a log the test reads through fake_sound_log(); the one without FAKE_SOUND_RECORDING
// exports no entry point at all. The one built with FAKE_SOUND_NEEDS_ABSENT_LIBRARY needs a
// library that is not where the loader can find it, as on a machine without libpulse.

#include "audio/soundlayer.h"

#ifdef FAKE_SOUND_RECORDING
#include "recordingplayer.h"

#include <QFileInfo>
#include <QStringList>

#ifdef FAKE_SOUND_NEEDS_ABSENT_LIBRARY
extern "C" int tsifrokhod_absent_library_function();
#endif

namespace {

QStringList soundLog;

class RecordingLayer : public SoundLayer
{
public:
    std::unique_ptr<CuePlayer> openPlayer(const QString &path) override
    {
        const QString name = QFileInfo(path).fileName();
        soundLog.append(QStringLiteral("open %1").arg(path));
        return std::make_unique<RecordingPlayer>(name, &soundLog);
    }
    void wakeOnInput(QObject &window) override
    {
        soundLog.append(QStringLiteral("wake on %1").arg(window.objectName()));
    }
    int underrunCount() const override { return 7; }
};

} // namespace

extern "C" __attribute__((visibility("default"))) QStringList *fake_sound_log()
{
    return &soundLog;
}

extern "C" __attribute__((visibility("default"))) SoundLayer *tsifrokhod_open_sound_layer(QObject *)
{
#ifdef FAKE_SOUND_NEEDS_ABSENT_LIBRARY
    soundLog.append(QString::number(tsifrokhod_absent_library_function()));
#endif
    soundLog.append(QStringLiteral("opened"));
    return new RecordingLayer;
}
#else
extern "C" __attribute__((visibility("default"))) int not_a_sound_module()
{
    return 1;
}
#endif
