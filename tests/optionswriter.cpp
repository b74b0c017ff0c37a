// Saves option.dat in the working directory over and over, alternating two settings,
// until it is killed. It writes one byte to its standard output once the first save is
// done, so that the save-under-kill test knows the loop is running.
#include "core/options.h"

#include <cstdio>
#include <unistd.h>

int main()
{
    const Options a = defaultOptions();
    const Options b{
        .BackgroundColor = 16777215, .SoundAtStart = 0, .SoundOnRight = 0, .SoundOnWrong = 1, .TestCount = 20};
    for (unsigned long i = 0;; ++i) {
        if (!SaveOptions(i % 2 ? b : a).ok()) {
            std::fputs("optionswriter: save failed\n", stderr);
            return 1;
        }
        if (i == 0 && write(STDOUT_FILENO, "+", 1) != 1)
            return 1;
    }
}
