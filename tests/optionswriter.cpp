// Saves option.dat in the working directory over and over, alternating two settings,
// until it is killed. It writes one byte to its standard output once the first save is
// done, so that the save-under-kill test knows the loop is running.
#include "settings/options.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    Options a = defaultOptions();
    Options b;
    b.BackgroundColor = 16777215;
    b.SoundAtStart = 0;
    b.SoundOnWrong = 1;
    b.SoundOnRight = 0;
    b.TestCount = 20;
    for (unsigned long i = 0;; ++i) {
        if (!SaveOptions(i % 2 ? b : a).isEmpty()) {
            std::fputs("optionswriter: save failed\n", stderr);
            return 1;
        }
        if (i == 0 && write(STDOUT_FILENO, "+", 1) != 1)
            return 1;
    }
}
