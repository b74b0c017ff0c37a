// Loads or saves option.dat at the path on its command line and prints, in UTF-8, the text
// the program would show: the reason a save failed (nothing when it worked), or the
// message a load left. The options tests run it as another user, where root would be let
// through.
//   optionsfile save PATH   saves 16777215,0,1,0,20
//   optionsfile load PATH
#include "settings/options.h"

#include <cstdio>
#include <cstring>

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    const QString path = QString::fromLocal8Bit(argv[2]);
    QString text;
    if (std::strcmp(argv[1], "save") == 0) {
        Options options;
        options.BackgroundColor = 16777215;
        options.SoundAtStart = 0;
        options.SoundOnWrong = 1;
        options.SoundOnRight = 0;
        options.TestCount = 20;
        text = SaveOptions(options, path);
    } else if (std::strcmp(argv[1], "load") == 0) {
        Options options;
        text = LoadOptions(options, path).message;
    } else {
        return 2;
    }
    std::fputs(text.toUtf8().constData(), stdout);
    return 0;
}
