// Linked into the benchmark build of the program. When the environment has
// TSIFROKHOD_BENCH_UNDERRUNS set to a file name, the program writes the count of its sound
// stream's underruns (SoundLoader::underrunCount: -1 while the sound module is not in) into
// that file when it is ended with SIGTERM, as benchx ends it, and then exits. Without the
// variable it does nothing.

#include "app/soundloader.h"

#include <QCoreApplication>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<SoundLoader *> output = nullptr;
int reportFd = -1;

void reportAndExit(int)
{
    // Only what a signal handler may do: an atomic read, formatting into a local buffer, write.
    const SoundLoader *sound = output.load();
    char text[32];
    const int length = std::snprintf(text, sizeof text, "%d\n", sound ? sound->underrunCount() : -1);
    if (reportFd >= 0 && length > 0) {
        const ssize_t written = write(reportFd, text, size_t(length));
        (void)written;
    }
    _exit(0);
}

void installUnderrunReport()
{
    const QByteArray path = qgetenv("TSIFROKHOD_BENCH_UNDERRUNS");
    if (path.isEmpty())
        return;
    reportFd = open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // main() makes the loader a child of the application, right after this runs.
    QTimer::singleShot(0, QCoreApplication::instance(), [] {
        output = QCoreApplication::instance()->findChild<SoundLoader *>();
        std::signal(SIGTERM, reportAndExit);
    });
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(installUnderrunReport)
