// The benchmarks' reference: what any Qt 6 Widgets program of the main window's size costs,
// with none of the program's own work. A fixed window of 368 x 231 logical pixels with a
// label, a line edit and ten buttons, placed where the main window has its verdict box, its
// answer box and its keypad, so that the same X client can drive both. Enter in the line
// edit writes a verdict into the label and clears the line edit; a button adds its digit.
//
// Built twice. Without REFERENCE_PULSE it is Widgets alone. With it, it also does what the
// program does for sound, in the plainest way: it decodes the three cues from sound/ with
// libsndfile at start and opens one libpulse playback stream with the program's settings
// (bench/cuestream.h: the mix format, SoundOutput::QueueMs queued, requests of
// SoundOutput::RequestMs, early requests), fed from a threaded main loop at the server's
// requests with silence or the playing cue. It plays the start cue at once and the
// wrong-answer cue at every Enter (a cue still playing is not restarted). A cue asked for
// while only silence is queued is written over that silence from the point the server is
// playing (PA_SEEK_RELATIVE_ON_READ), as the program does; otherwise it follows what is
// queued.

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QWidget>

#ifdef REFERENCE_PULSE
#include "cuestream.h"

#include <QFile>

#include <pulse/context.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sndfile.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>
#endif

namespace {

#ifdef REFERENCE_PULSE

std::vector<int16_t> decode(const QString &path)
{
    std::vector<int16_t> samples;
    SF_INFO info = {};
    SNDFILE *file = sf_open(QFile::encodeName(path).constData(), SFM_READ, &info);
    if (!file)
        return samples;
    // The cues are mono at 44100 Hz; anything else only has its first channel kept.
    std::vector<short> frame(size_t(std::max(info.channels, 1)) * 4096);
    for (;;) {
        const sf_count_t got = sf_readf_short(file, frame.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i)
            samples.push_back(frame[size_t(i * info.channels)]);
    }
    sf_close(file);
    return samples;
}

class Sound
{
public:
    enum Cue { Start, Right, Wrong };

    // The cues are decoded first, then the stream is opened.
    Sound()
        : m_cues{{decode(QStringLiteral("sound/hello.wav")), decode(QStringLiteral("sound/Good.wav")),
                  decode(QStringLiteral("sound/bum.wav"))}}
        , m_connection("reference", "cues", pa_stream_flags_t(0), [this](pa_stream *, size_t bytes) {
            write(int64_t(bytes / MixFormat::BytesPerFrame), PA_SEEK_RELATIVE);
        })
    {
    }

    void play(Cue cue)
    {
        if (!m_connection.started())
            return;
        m_connection.lock();
        if (m_playing < 0) {
            m_playing = cue;
            m_position = 0;
            // Only silence queued: the cue replaces it from the point the server is playing.
            const pa_buffer_attr *attr =
                m_connection.ready() ? pa_stream_get_buffer_attr(m_connection.stream()) : nullptr;
            const int64_t queueFrames = attr ? int64_t(attr->tlength / MixFormat::BytesPerFrame) : 0;
            if (attr && m_silenceWritten >= queueFrames)
                write(queueFrames, PA_SEEK_RELATIVE_ON_READ);
        }
        m_connection.unlock();
    }

private:
    // Writes frames of the playing cue, then silence; in the sound thread, or with its lock held.
    void write(int64_t frames, pa_seek_mode_t seek)
    {
        pa_stream *stream = m_connection.stream();
        if (frames <= 0 || !stream)
            return;
        m_block.assign(size_t(frames), 0);
        int64_t filled = 0;
        if (m_playing >= 0) {
            const std::vector<int16_t> &cue = m_cues[size_t(m_playing)];
            filled = std::min(frames, int64_t(cue.size()) - m_position);
            std::copy_n(cue.begin() + m_position, filled, m_block.begin());
            m_position += filled;
            if (m_position >= int64_t(cue.size()))
                m_playing = -1;
        }
        if (filled > 0)
            m_silenceWritten = frames - filled;
        else if (seek == PA_SEEK_RELATIVE)
            m_silenceWritten += frames;
        else
            m_silenceWritten = frames;
        pa_stream_write(stream, m_block.data(), size_t(frames) * MixFormat::BytesPerFrame, nullptr, 0, seek);
    }

    std::array<std::vector<int16_t>, 3> m_cues; // by Cue
    // Silence written since the last frame of a cue: once it is as long as the queue, only
    // silence is queued.
    int64_t m_silenceWritten = 0;
    std::vector<int16_t> m_block;
    int m_playing = -1;
    int64_t m_position = 0;
    CueStream::Connection m_connection; // last: its thread stops before the rest goes
};

#endif

class Window : public QWidget
{
public:
    Window()
    {
        setWindowTitle(QStringLiteral("Образец для замеров"));
        setFixedSize(368, 231);

        m_verdict = new QLabel(this);
        m_verdict->setGeometry(112, 72, 249, 49);
        m_verdict->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
        m_verdict->setWordWrap(true);
        m_verdict->setAutoFillBackground(true);

        m_answer = new QLineEdit(this);
        m_answer->setGeometry(288, 8, 37, 37);
        m_answer->setMaxLength(4);
        connect(m_answer, &QLineEdit::returnPressed, this, [this] { check(); });

        for (int i = 0; i < 10; ++i) {
            const QChar digit = QLatin1Char("1234567890"[i]);
            auto *button = new QPushButton(QString(digit), this);
            button->setGeometry(16 + 48 * (i % 5), i < 5 ? 136 : 184, 33, 33);
            button->setFocusPolicy(Qt::TabFocus);
            connect(button, &QPushButton::clicked, this, [this, digit] { m_answer->insert(QString(digit)); });
        }

        newQuestion();
        m_answer->setFocus();
#ifdef REFERENCE_PULSE
        m_sound.play(Sound::Start);
#endif
    }

private:
    void newQuestion()
    {
        m_a = QRandomGenerator::global()->bounded(2, 9);
        m_b = QRandomGenerator::global()->bounded(2, 9);
        m_verdict->setText(QStringLiteral("Сколько будет %1 x %2?").arg(m_a).arg(m_b));
    }

    void check()
    {
        const bool right = m_answer->text().toInt() == m_a * m_b;
        // The number of the answer keeps the text new, so that the label repaints every time.
        ++m_answers;
        m_verdict->setText(
            right ? QStringLiteral("%1. Правильно!").arg(m_answers)
                  : QStringLiteral("%1. Неправильно! %2 x %3 = %4").arg(m_answers).arg(m_a).arg(m_b).arg(m_a * m_b));
#ifdef REFERENCE_PULSE
        m_sound.play(right ? Sound::Right : Sound::Wrong);
#endif
        m_answer->clear();
        m_a = QRandomGenerator::global()->bounded(2, 9);
        m_b = QRandomGenerator::global()->bounded(2, 9);
    }

#ifdef REFERENCE_PULSE
    Sound m_sound;
#endif
    QLabel *m_verdict = nullptr;
    QLineEdit *m_answer = nullptr;
    int m_a = 0;
    int m_b = 0;
    int m_answers = 0;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setStyle(QStringLiteral("Fusion"));
    Window window;
    window.show();
    return app.exec();
}
