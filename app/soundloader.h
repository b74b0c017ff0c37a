#pragma once

#include "core/cueplayer.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class SoundLayer;
class QWidget;

// Loads the sound module (audio/soundlayer.h) once the main window's first frame is out, and
// until then hands out stand-in cue players that remember what they were asked: a cue played
// before the module is in sounds as soon as it is. Where the module or the sound libraries it
// needs are missing, the stand-ins stay silent for the whole run and nothing else changes.
class SoundLoader : public QObject
{
    Q_OBJECT

public:
    // directories: where to look for the module, in order; see installedDirectories().
    explicit SoundLoader(QStringList directories, QObject *parent = nullptr);
    ~SoundLoader() override;

    // Where the program looks: the folder given at build time relative to the executable's
    // (the installed libdir/tsifrokhod), then the executable's own folder (the build tree).
    // Never the working folder, never a path taken from the environment.
    static QStringList installedDirectories();

    // Players that become the module's once it is loaded.
    CuePlayerFactory playerFactory();
    // Loads the module in the first turn of the event loop after the window's first paint,
    // and from then on wakes the sound at the window's key presses and clicks.
    void loadAfterFirstFrame(QWidget &window);
    // Loads the module now, once; false where it could not be loaded (the sound stays off).
    bool load();
    bool isLoaded() const;
    // The module file that was loaded (empty before, or when none could be).
    QString loadedPath() const;
    // SoundLayer::underrunCount of the loaded module, -1 before; safe in a signal handler.
    int underrunCount() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    class PendingPlayer;

    QStringList m_directories;
    bool m_tried = false;
    SoundLayer *m_layer = nullptr; // lives as long as the process: the module is never unloaded
    QString m_loadedPath;
    QPointer<QWidget> m_window;
    std::vector<PendingPlayer *> m_players; // the stand-ins alive now
};
