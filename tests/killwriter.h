#pragma once

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtTest>

#include <csignal>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

// Starts a writer program with its arguments (in `folder`, or where the test is when that is
// empty), waits until it says on its output that its first write is done, lets it go on
// writing for `delay` and kills it.
inline void killWriterMidway(const QByteArray &writer, const QList<QByteArray> &arguments, const QString &folder,
                             useconds_t delay)
{
    int ready[2];
    QCOMPARE(pipe(ready), 0);
    const QByteArray directory = QFile::encodeName(folder);
    std::vector<char *> argv{const_cast<char *>(writer.constData())};
    for (const QByteArray &argument : arguments)
        argv.push_back(const_cast<char *>(argument.constData()));
    argv.push_back(nullptr);
    const pid_t child = fork();
    QVERIFY(child >= 0);
    if (child == 0) {
        close(ready[0]);
        if ((!directory.isEmpty() && chdir(directory.constData()) != 0) || dup2(ready[1], STDOUT_FILENO) < 0)
            _exit(2);
        execv(writer.constData(), argv.data());
        _exit(3);
    }
    close(ready[1]);
    char byte = 0;
    const bool started = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    QVERIFY2(started, "the writer did not start writing");
    usleep(delay);
    ::kill(child, SIGKILL);
    int status = 0;
    QCOMPARE(waitpid(child, &status, 0), child);
    QVERIFY2(WIFSIGNALED(status), "the writer stopped before it was killed");
}
