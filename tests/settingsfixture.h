#pragma once

#include "form3fixture.h"
#include "settings/form1.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QSlider>
#include <QTimer>

#include <functional>

// Answers the modal windows that open while it lives (message boxes, the colour dialog),
// one answer each in order, from inside the window's own event loop. A window it has no
// answer for is closed, so that a test never hangs on a dialog it did not expect.
class ModalWatcher : public QObject
{
public:
    using Answer = std::function<void(QWidget *)>;

    explicit ModalWatcher(QList<Answer> answers = {})
        : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, &ModalWatcher::look);
        m_timer.start(0);
    }

    int seen() const { return m_seen; }

private:
    void look()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (!modal || !modal->isVisible())
            return;
        if (modal == m_current) { // its answer left it open
            modal->close();
            return;
        }
        m_current = modal;
        ++m_seen;
        if (m_answers.isEmpty())
            modal->close();
        else
            m_answers.takeFirst()(modal);
    }

    QTimer m_timer;
    QList<Answer> m_answers;
    QPointer<QWidget> m_current;
    int m_seen = 0;
};

// A main window started from an option.dat content, with its settings window opened the
// pupil's way, by a click on the settings picture.
class SettingsFixture : public Form3Fixture
{
public:
    using Form3Fixture::Form3Fixture;

    bool openSettings()
    {
        if (!showActive())
            return false;
        QTest::mouseClick(control("Image1"), Qt::LeftButton);
        settings = qobject_cast<Form1 *>(form->settingsWindow());
        if (!settings)
            return false;
        // The offscreen platform activates no window that belongs to another; a window
        // manager does (the end-to-end tests show it under three of them).
        QApplication::setActiveWindow(settings);
        return QTest::qWaitForWindowActive(settings.data()) && QApplication::activeWindow() == settings;
    }

    template <typename T = QWidget> T *setting(const char *name) const
    {
        return settings ? settings->findChild<T *>(QLatin1String(name)) : nullptr;
    }

    QCheckBox *checkBox(const char *name) const { return setting<QCheckBox>(name); }
    QSlider *slider() const { return setting<QSlider>("Slider1"); }

    // Clicks the exit picture.
    void leave() { QTest::mouseClick(setting("Image1"), Qt::LeftButton); }

    bool settingsGone()
    {
        return QTest::qWaitFor([this] { return settings.isNull(); });
    }

    // Lets a window that closed itself go, without waiting for anything else.
    void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    QPointer<Form1> settings;
};

// What the pupil did in one opening of the colour dialog, and what the dialog showed.
struct ColourVisit
{
    QColor startedAt;
    QString okText;
    QString cancelText;
    bool found = false;
};

// Types the colour into the dialog's HTML box and presses OK; an empty colour presses Cancel.
inline ModalWatcher::Answer colourAnswer(const QString &html, ColourVisit *visit)
{
    return [html, visit](QWidget *modal) {
        auto *dialog = qobject_cast<QColorDialog *>(modal);
        auto *buttons = modal->findChild<QDialogButtonBox *>();
        if (!dialog || !buttons) {
            modal->close();
            return;
        }
        visit->found = true;
        visit->startedAt = dialog->currentColor();
        QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
        QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel);
        visit->okText = ok ? ok->text() : QString();
        visit->cancelText = cancel ? cancel->text() : QString();
        if (html.isEmpty()) {
            QTest::mouseClick(cancel, Qt::LeftButton);
            return;
        }
        QLineEdit *htmlBox = nullptr;
        for (QLineEdit *edit : dialog->findChildren<QLineEdit *>()) {
            if (edit->text().startsWith(QLatin1Char('#')))
                htmlBox = edit;
        }
        if (!htmlBox) {
            modal->close();
            return;
        }
        htmlBox->selectAll();
        QTest::keyClicks(htmlBox, html);
        QTest::mouseClick(ok, Qt::LeftButton);
    };
}
