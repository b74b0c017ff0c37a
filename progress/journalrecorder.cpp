/*
 * Times each question and turns judged answers into journal lines, which wait in a list until they
 * are handed to the writer. The timer restarts at questionShown or when the watched window becomes
 * enabled, recordLater reads it together with the clock, and writePending empties the list. The
 * destructor writes whatever is still waiting, so a line put off is written at the latest when the
 * recorder goes.
 */
#include "progress/journalrecorder.h"

#include "progress/journalsettings.h"

#include <QEvent>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace {

// Calls back when the watched window has been enabled again.
class EnabledWatch : public QObject
{
public:
    EnabledWatch(QWidget *window, std::function<void()> enabled)
        : m_window(window)
        , m_enabled(std::move(enabled))
    {
        window->installEventFilter(this);
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // EnabledChange comes for disabling as well as enabling, so the window's present state
        // decides.
        if (watched == m_window && event->type() == QEvent::EnabledChange && m_window->isEnabled())
            m_enabled();
        // False lets the event go on to the window, which must still handle it.
        return false;
    }

private:
    QWidget *m_window;
    std::function<void()> m_enabled;
};

} // namespace

JournalRecorder::JournalRecorder(const QString &journalPath, const QString &settingsPath)
    : m_writer(journalPath)
    , m_settingsPath(settingsPath.isEmpty() ? QString::fromLatin1(kJournalSettingsFileName) : settingsPath)
    , m_clock([] { return QDateTime::currentDateTimeUtc(); })
    , m_keep(loadKeepJournal(m_settingsPath))
{
    m_questionTime.start();
}

JournalRecorder::~JournalRecorder()
{
    writePending();
}

void JournalRecorder::restartWhenEnabled(QWidget *window)
{
    m_enabledWatch = std::make_unique<EnabledWatch>(window, [this] { questionShown(); });
}

void JournalRecorder::questionShown()
{
    m_questionTime.start();
}

void JournalRecorder::record(const QString &factorA, const QString &factorB, const QString &entry, bool right,
                             bool seriesEnd, int seriesTests, int seriesErrors)
{
    recordLater(factorA, factorB, entry, right, seriesEnd, seriesTests, seriesErrors);
    writePending();
}

void JournalRecorder::recordLater(const QString &factorA, const QString &factorB, const QString &entry, bool right,
                                  bool seriesEnd, int seriesTests, int seriesErrors)
{
    // The switch is looked at here and not in writePending, so lines already waiting are written
    // even after it is turned off.
    if (!m_keep)
        return;
    JournalEntry line;
    line.factorA = factorA.toInt();
    line.factorB = factorB.toInt();
    line.entry = entry;
    line.right = right;
    // Whole tenths, and at most a day: a question left on show overnight is still one line.
    line.tenths = int(std::min<qint64>(m_questionTime.elapsed() / 100, 864000));
    line.seriesEnd = seriesEnd;
    line.seriesTests = seriesEnd ? seriesTests : 0;
    line.seriesErrors = seriesEnd ? seriesErrors : 0;
    m_pending.append({line, m_clock()});
}

void JournalRecorder::writePending()
{
    // The list is emptied before writing: each line is tried once, and a failed one is not kept
    // for another try.
    const QList<std::pair<JournalEntry, QDateTime>> lines = std::exchange(m_pending, {});
    for (auto [line, checked] : lines) {
        line.setDateTime(checked.toLocalTime());
        if (!m_writer.append(line) && m_notice.isEmpty())
            m_notice = QStringLiteral("Не все ответы записаны в журнал %1: %2.")
                           .arg(QFileInfo(m_writer.path()).fileName(), m_writer.reason());
    }
}

QString JournalRecorder::setKeepsJournal(bool keep)
{
    // Set before saving, so the choice holds for this run even when the file cannot be written.
    m_keep = keep;
    const QString reason = saveKeepJournal(keep, m_settingsPath);
    if (reason.isEmpty())
        return {};
    return QStringLiteral("Переключатель «Вести журнал» не сохранён в %1: %2.")
        .arg(QFileInfo(m_settingsPath).fileName(), reason);
}
