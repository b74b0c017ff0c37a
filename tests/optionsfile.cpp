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
        const Options options{
            .BackgroundColor = 16777215, .SoundAtStart = 0, .SoundOnRight = 0, .SoundOnWrong = 1, .TestCount = 20};
        text = SaveOptions(options, path).reason;
    } else if (std::strcmp(argv[1], "load") == 0) {
        text = LoadOptions(path).message();
    } else {
        return 2;
    }
    std::fputs(text.toUtf8().constData(), stdout);
    return 0;
}
