#pragma once

#include "core/options.h"
#include "quiz/form3.h"
#include "recordingplayer.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QtTest>

#include <memory>

// Types any text, one key per character (QTest::keyClicks knows only ASCII).
inline void typeText(QWidget *widget, const QString &text)
{
    for (const char32_t c : text.toUcs4()) {
        const QString character = QString::fromUcs4(&c, 1);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &press);
        QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, character);
        QApplication::sendEvent(widget, &release);
    }
}

// A main window in its own temporary working directory, with recording sound players and
// a generator whose clock stands still (the draw must not depend on it).
class Form3Fixture
{
public:
    // optionFile: the content of option.dat before the start; a null array for none.
    explicit Form3Fixture(const QByteArray &optionFile = QByteArray(), quint64 seed = 2002)
    {
        QDir::setCurrent(dir.path());
        if (!optionFile.isNull()) {
            QFile file(QStringLiteral("option.dat"));
            if (file.open(QIODevice::WriteOnly))
                file.write(optionFile);
        }
        form = std::make_unique<Form3>(options, cues.factory(),
                                       QuestionGenerator([] { return 36000.0f; }, RandomGenerator(seed)));
        QObject::connect(form.get(), &Form3::endProgram, [this] { ++endProgramCalls; });
    }

    ~Form3Fixture()
    {
        form.reset();
        QDir::setCurrent(QDir::tempPath());
    }

    bool showActive()
    {
        form->show();
        QApplication::setActiveWindow(form.get());
        return QTest::qWaitForWindowActive(form.get());
    }

    template <typename T = QWidget> T *control(const char *name) const
    {
        return form->findChild<T *>(QLatin1String(name));
    }

    QLineEdit *text(const char *name) const { return control<QLineEdit>(name); }
    QLabel *label(const char *name) const { return control<QLabel>(name); }
    QPushButton *button(const char *name) const { return control<QPushButton>(name); }
    QString verdictLine() const { return control<QTextEdit>("Text4")->toPlainText(); }

    QByteArray optionFileContent() const
    {
        QFile file(dir.filePath(QStringLiteral("option.dat")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
    Options options;
    CueRecorder cues;
    std::unique_ptr<Form3> form;
    int endProgramCalls = 0;
};
