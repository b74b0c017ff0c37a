#include "app/soundloader.h"

#include "audio/soundlayer.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <dlfcn.h>
#include <utility>

// A cue player that stands in for the module's until it is loaded: it keeps the position it
// was given, whether it was asked to play and to prepare, and hands all that on to the real
// player the moment there is one. Without one it is a silent player of an empty sound.
class SoundLoader::PendingPlayer : public CuePlayer
{
public:
    PendingPlayer(SoundLoader &loader, QString path)
        : m_loader(&loader)
        , m_path(std::move(path))
    {
        loader.m_players.push_back(this);
        // Relative to the working directory of now, as the module's own player takes it.
        m_path = QFileInfo(m_path).absoluteFilePath();
        if (loader.m_layer)
            attach(*loader.m_layer);
    }

    ~PendingPlayer() override
    {
        if (m_loader)
            std::erase(m_loader->m_players, this);
    }

    PendingPlayer(const PendingPlayer &) = delete;
    PendingPlayer &operator=(const PendingPlayer &) = delete;

    void attach(SoundLayer &layer)
    {
        if (m_real)
            return;
        m_real = layer.openPlayer(m_path);
        if (m_prepareAsked)
            m_real->prepare();
        if (m_position != 0)
            m_real->setPosition(m_position);
        if (m_playAsked)
            m_real->play();
    }

    qint32 position() const override { return m_real ? m_real->position() : m_position; }
    qint32 length() const override { return m_real ? m_real->length() : 0; }

    void setPosition(qint32 frame) override
    {
        if (m_real)
            m_real->setPosition(frame);
        else
            m_position = std::max(frame, 0);
    }

    void play() override
    {
        if (m_real)
            m_real->play();
        else
            m_playAsked = true;
    }

    void prepare() override
    {
        if (!m_real && m_loader)
            m_loader->load(); // attaches this player too
        if (m_real)
            m_real->prepare();
        else
            m_prepareAsked = true;
    }

private:
    QPointer<SoundLoader> m_loader;
    QString m_path;
    std::unique_ptr<CuePlayer> m_real;
    qint32 m_position = 0;
    bool m_playAsked = false;
    bool m_prepareAsked = false;
};

SoundLoader::SoundLoader(QStringList directories, QObject *parent)
    : QObject(parent)
    , m_directories(std::move(directories))
{
    setObjectName(QStringLiteral("soundLoader"));
}

SoundLoader::~SoundLoader() = default;

QStringList SoundLoader::installedDirectories()
{
    const QString programDir = QCoreApplication::applicationDirPath();
    return {QDir::cleanPath(programDir + QLatin1Char('/') + QStringLiteral(TSIFROKHOD_SOUND_MODULE_DIR)), programDir};
}

CuePlayerFactory SoundLoader::playerFactory()
{
    QPointer<SoundLoader> loader(this);
    return [loader](const QString &path) -> std::unique_ptr<CuePlayer> {
        if (!loader)
            return nullptr;
        return std::make_unique<PendingPlayer>(*loader, path);
    };
}

void SoundLoader::loadAfterFirstFrame(QWidget &window)
{
    m_window = &window;
    window.installEventFilter(this);
}

bool SoundLoader::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Paint && watched == m_window) {
        // Seen before the window paints: the timer fires once the frame has gone out.
        watched->removeEventFilter(this);
        QTimer::singleShot(0, this, [this] { load(); });
    }
    return false;
}

bool SoundLoader::load()
{
    if (m_tried)
        return m_layer != nullptr;
    m_tried = true;
    for (const QString &directory : std::as_const(m_directories)) {
        if (directory.isEmpty() || QDir::isRelativePath(directory))
            continue; // a relative folder would be looked up from the working folder
        const QString path = directory + QLatin1Char('/') + QLatin1String(kSoundModuleFileName);
        if (!QFileInfo(path).isFile())
            continue;
        // Missing sound libraries make dlopen fail; the program then stays silent.
        void *module = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!module)
            continue;
        const auto entry = reinterpret_cast<SoundLayerEntry>(dlsym(module, kSoundLayerEntryName));
        if (!entry) {
            dlclose(module);
            continue;
        }
        m_layer = entry(QCoreApplication::instance());
        m_loadedPath = path;
        break;
    }
    if (!m_layer)
        return false;
    // A copy: attaching a player may not add or remove any, but stay safe if it does.
    const std::vector<PendingPlayer *> players = m_players;
    for (PendingPlayer *player : players)
        player->attach(*m_layer);
    if (m_window)
        m_layer->wakeOnInput(*m_window);
    return true;
}

bool SoundLoader::isLoaded() const
{
    return m_layer != nullptr;
}

QString SoundLoader::loadedPath() const
{
    return m_loadedPath;
}

int SoundLoader::underrunCount() const
{
    return m_layer ? m_layer->underrunCount() : -1;
}
