#include "app/soundloader.h"
#include "common/accessibility.h"
#include "core/options.h"
#include "quiz/form3.h"

#include <QApplication>
#include <QDesktopServices>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstdio>
#include <cstdlib>

namespace {

bool displayAvailable()
{
    // Qt aborts with a core dump when it cannot reach a display; say it plainly instead.
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char *argv[])
{
    if (!displayAvailable()) {
        std::fputs("tsifrokhod: нет графического дисплея (переменная DISPLAY не задана), окно открыть негде.\n",
                   stderr);
        return EXIT_FAILURE;
    }

    // Before the application exists, so that assistive technology meets it by its name.
    installAccessibility();
    QApplication app(argc, argv);
    installAccessibility();
    QApplication::setStyle(QStringLiteral("Fusion"));

    // Qt's own dialogs and buttons speak Russian like the rest of the program.
    QTranslator qtTranslator;
    if (qtTranslator.load(QLocale(QLocale::Russian), QStringLiteral("qtbase"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTranslator);

    Options options; // the five settings, in force for the whole run
    // The sound layer comes in just after the first frame; a start cue asked before that
    // sounds once it is in. Without the module or its libraries the program runs silently.
    SoundLoader sound(SoundLoader::installedDirectories(), &app);
    Form3 mainWindow(options, sound.playerFactory(), QuestionGenerator());
    QObject::connect(&mainWindow, &Form3::endProgram, &app, [] { QCoreApplication::exit(0); });
    QObject::connect(&mainWindow, &Form3::openUrlRequested, &app,
                     [](const QUrl &url) { QDesktopServices::openUrl(url); });
    // From then on the sound stream rests while nothing sounds; the pupil's first key or
    // click wakes it.
    sound.loadAfterFirstFrame(mainWindow);
    mainWindow.show();
    const int status = app.exec();
    // Nothing is saved at the end (option.dat is written when the settings window closes),
    // so the program ends here at once, without tearing down the windows and the sound
    // thread one by one: the sound server drops the stream with the connection.
    std::fflush(nullptr);
    std::_Exit(status);
}
