// Adds answers to a journal at the path on its command line. The journal tests run it as
// another user, where root would be let through, and kill it while it writes.
//   journalfile append PATH   adds one line and prints, in UTF-8, why it failed (nothing when it worked)
//   journalfile loop PATH     adds lines until it is killed; writes one byte to its standard
//                             output once the first line is in
#include "progress/journal.h"

#include <cstdio>
#include <cstring>
#include <unistd.h>

namespace {

JournalEntry answer(unsigned long i)
{
    JournalEntry entry;
    entry.setDateTime(QDateTime(QDate(2026, 12, 25), QTime(9, 15, 3)));
    entry.factorA = int(2 + i % 7);
    entry.factorB = int(2 + (i / 7) % 7);
    entry.entry = QString::number(entry.factorA * entry.factorB + int(i % 2));
    entry.right = i % 2 == 0;
    entry.tenths = int(i % 100);
    entry.seriesEnd = i % 10 == 9;
    entry.seriesTests = entry.seriesEnd ? 10 : 0;
    entry.seriesErrors = entry.seriesEnd ? 5 : 0;
    return entry;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3)
        return 2;
    JournalWriter writer(QString::fromLocal8Bit(argv[2]));
    if (std::strcmp(argv[1], "append") == 0) {
        if (!writer.append(answer(0)))
            std::fputs(writer.reason().toUtf8().constData(), stdout);
        return 0;
    }
    if (std::strcmp(argv[1], "loop") != 0)
        return 2;
    for (unsigned long i = 0;; ++i) {
        if (!writer.append(answer(i))) {
            std::fputs("journalfile: append failed\n", stderr);
            return 1;
        }
        if (i == 0 && write(STDOUT_FILENO, "+", 1) != 1)
            return 1;
    }
}
