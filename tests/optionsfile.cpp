// Loads or saves option.dat at the path on its command line and prints, in UTF-8, the text
// the program would show: the reason a save failed (nothing when it worked), or the
// message a load or a save left. The options tests run it as other users, where root would
// be let through, and in the C locale.
//   optionsfile save PATH [COUNT]      saves 16777215,0,1,0,COUNT (20 unless given), prints the reason
//   optionsfile save-message PATH      the same save, prints the message box's text
//   optionsfile load PATH              prints the message box's text
// A last argument "no-free-files" runs the operation with every file descriptor taken, as
// a program that leaked them would; "one-free-file" leaves it one, which the save's first
// open takes, so that the limit is reached halfway through the save.
#include "core/options.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// Lowers the limit of open files to the descriptors open now and `spare` more, so that the
// open after those fails; `before` gets the limit to restore.
bool takeFreeDescriptors(rlimit &before, int spare)
{
    const int lowestFree = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
    if (lowestFree < 0)
        return false;
    ::close(lowestFree);
    if (::getrlimit(RLIMIT_NOFILE, &before) != 0)
        return false;
    rlimit limit = before;
    limit.rlim_cur = rlim_t(lowestFree) + rlim_t(spare);
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

} // namespace

int main(int argc, char **argv)
{
    // As the program's QApplication does: the system's texts would come in the user's language.
    std::setlocale(LC_ALL, "");
    if (argc < 3)
        return 2;
    int last = argc;
    int spare = -1; // descriptors left free for the operation; -1: no limit
    if (std::strcmp(argv[argc - 1], "no-free-files") == 0)
        spare = 0;
    else if (std::strcmp(argv[argc - 1], "one-free-file") == 0)
        spare = 1;
    if (spare >= 0)
        --last;
    const QString path = QString::fromLocal8Bit(argv[2]);
    Options options{
        .BackgroundColor = 16777215, .SoundAtStart = 0, .SoundOnRight = 0, .SoundOnWrong = 1, .TestCount = 20};
    if (last == 4)
        options.TestCount = qint16(std::atoi(argv[3]));
    else if (last != 3)
        return 2;
    const bool fewFreeFiles = spare >= 0;
    rlimit before = {};
    if (fewFreeFiles && !takeFreeDescriptors(before, spare))
        return 3;

    QString text;
    if (std::strcmp(argv[1], "save") == 0)
        text = SaveOptions(options, path).reason;
    else if (std::strcmp(argv[1], "save-message") == 0)
        text = SaveOptions(options, path).message();
    else if (std::strcmp(argv[1], "load") == 0)
        text = LoadOptions(path).message();
    else
        return 2;
    // Only the operation runs short of descriptors; what checks the helper at its end needs some.
    if (fewFreeFiles && ::setrlimit(RLIMIT_NOFILE, &before) != 0)
        return 3;
    std::fputs(text.toUtf8().constData(), stdout);
    return 0;
}
