// The benchmarks' reference: what any Qt 6 Widgets program of the main window's size costs,
// with none of the program's own work. A fixed window of 368 x 231 logical pixels with a
// label, a line edit and ten buttons, placed where the main window has its verdict box, its
// answer box and its keypad, so that the same X client can drive both. Enter in the line
// edit writes a verdict into the label and clears the line edit; a button adds its digit.
//
// Built twice. Without REFERENCE_MULTIMEDIA it is Widgets alone. With it, it also does what
// the program does for sound: decodes the three cues from sound/ with libsndfile at start,
// opens one push-mode QAudioSink (44100 Hz mono, 16 bit, 10 ms of buffer) that a 3 ms
// precise timer keeps fed with silence or the playing cue, plays the start cue at once and
// the wrong-answer cue at every Enter (a cue still playing is not restarted).

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QWidget>

#ifdef REFERENCE_MULTIMEDIA
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QFile>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>

#include <sndfile.h>

#include <algorithm>
#include <array>
#include <vector>
#endif

namespace {

#ifdef REFERENCE_MULTIMEDIA

std::vector<qint16> decode(const QString &path)
{
    std::vector<qint16> samples;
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

class Sound : public QObject
{
public:
    enum Cue { Start, Right, Wrong };

    Sound()
    {
        m_cues[Start] = decode(QStringLiteral("sound/hello.wav"));
        m_cues[Right] = decode(QStringLiteral("sound/Good.wav"));
        m_cues[Wrong] = decode(QStringLiteral("sound/bum.wav"));

        QAudioFormat format;
        format.setSampleRate(44100);
        format.setChannelCount(1);
        format.setSampleFormat(QAudioFormat::Int16);
        m_sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), format, this);
        // 10 ms of mono 16-bit, as the program asks for; REFERENCE_BUFFER_MS tries others.
        const int bufferMs = qEnvironmentVariableIntValue("REFERENCE_BUFFER_MS");
        m_sink->setBufferSize(44100 * (bufferMs > 0 ? bufferMs : 10) / 1000 * 2);
        m_device = m_sink->start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(3);
        connect(&m_timer, &QTimer::timeout, this, [this] { feed(); });
        m_timer.start();
    }

    void play(Cue cue)
    {
        if (m_playing >= 0)
            return;
        m_playing = cue;
        m_position = 0;
        feed();
    }

private:
    void feed()
    {
        if (!m_device)
            return;
        const qsizetype frames = m_sink->bytesFree() / 2;
        if (frames <= 0)
            return;
        m_block.assign(size_t(frames), 0);
        if (m_playing >= 0) {
            const std::vector<qint16> &cue = m_cues[size_t(m_playing)];
            const qsizetype count = std::min<qsizetype>(frames, qsizetype(cue.size()) - m_position);
            std::copy_n(cue.begin() + m_position, count, m_block.begin());
            m_position += count;
            if (m_position >= qsizetype(cue.size()))
                m_playing = -1;
        }
        m_device->write(reinterpret_cast<const char *>(m_block.data()), frames * 2);
    }

    std::array<std::vector<qint16>, 3> m_cues;
    QAudioSink *m_sink = nullptr;
    QIODevice *m_device = nullptr;
    QTimer m_timer;
    std::vector<qint16> m_block;
    int m_playing = -1;
    qsizetype m_position = 0;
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
#ifdef REFERENCE_MULTIMEDIA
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
#ifdef REFERENCE_MULTIMEDIA
        m_sound.play(right ? Sound::Right : Sound::Wrong);
#endif
        m_answer->clear();
        m_a = QRandomGenerator::global()->bounded(2, 9);
        m_b = QRandomGenerator::global()->bounded(2, 9);
    }

#ifdef REFERENCE_MULTIMEDIA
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
