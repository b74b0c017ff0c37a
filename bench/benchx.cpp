// benchx: the benchmarks' X client. It starts a program under the running X server, finds
// the program's top-level window (the first one mapped whose _NET_WM_PID is the program's),
// follows everything drawn into that window with the DAMAGE extension, types and clicks with
// XTEST, reads /proc for the program's memory and records the sound server's monitor with
// parec. Every figure is printed as one JSON object per line on standard output; times are
// milliseconds on CLOCK_MONOTONIC.
//
//   benchx startup  [common] [--hold-ms 1000] [--late-ms 0] -- PROGRAM [ARG...]
//       exec to the first damage of the window after it is mapped; VmHWM and VmRSS
//       --hold-ms after that first paint, and VmHWM again --late-ms after it (if above 0).
//   benchx response [common] [--answers 100] -- PROGRAM [ARG...]
//       types 9, 9 and Enter --answers times; Enter to the first damage inside the verdict box.
//   benchx onset    [common] [--cues 10] [--gap-ms 500] [--cue-file sound/bum.wav] -- PROGRAM ...
//       the same answers, spaced by --gap-ms, while recording: Enter to the first sample of
//       the cue in the recording.
//   benchx cues     [common] [--minutes 10] [--gap-ms 450] [--cue-file sound/bum.wav] -- PROGRAM ...
//       the onset's answers for --minutes while recording; per cue the onset, and whether the
//       recording holds the whole cue, sample for sample as the program decodes it.
//   benchx drill    [common] [--checks 10000] [--block 1000] -- PROGRAM [ARG...]
//       clicks the keypad's 9 twice and presses Enter, --checks times; per --block checks the
//       program's VmRSS and VmHWM and every Enter-to-verdict time.
//   benchx startcue [common] -- PROGRAM [ARG...]
//       starts the program while recording: its first paint to the first sample of the start
//       cue (sound/hello.wav) in the recording, and exec to the first paint.
//   benchx calibrate [--clicks 10] [--source nullsink.monitor]
//       plays clicks of its own through the sound server at known times while recording, to
//       show how the recording's time scale relates to the sound server's playback clock;
//       its stream has the program's settings, so the sink runs at the latency it has then.
//
// common: --cwd DIR  --answer-box X,Y,W,H (288,8,37,37)  --verdict-box X,Y,W,H (112,72,249,49)
//         --key-9 X,Y (176,200: the centre of the keypad's 9)  --source nullsink.monitor
//
// The boxes are in the window's own coordinates: where the main window has its answer box
// Text3 and its verdict box Text4, and where the reference has its line edit and label.

// First: the sound layer's header brings Qt's, which must come before Xlib's macros.
#include "cuestream.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <pulse/context.h>
#include <pulse/error.h>
#include <pulse/stream.h>
#include <pulse/thread-mainloop.h>
#include <sndfile.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <random>
#include <signal.h>
#include <string>
#include <sys/types.h>
#include <sys/wait.h>
#include <thread>
#include <time.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr int kThreshold = 328; // -40 dBFS: the first sample louder than this is the onset
constexpr int64_t kMs = 1000000;

int64_t now()
{
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return int64_t(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

double ms(int64_t ns)
{
    return double(ns) / 1e6;
}

// What this process has started, to be ended should it have to give up.
pid_t startedProgram = -1;
pid_t startedRecorder = -1;

[[noreturn]] void fail(const std::string &why)
{
    for (const pid_t pid : {startedProgram, startedRecorder}) {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
    std::printf("{\"error\": \"%s\"}\n", why.c_str());
    std::fflush(stdout);
    std::fprintf(stderr, "benchx: %s\n", why.c_str());
    std::exit(1);
}

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    bool intersects(const Rect &o) const { return x < o.x + o.w && o.x < x + w && y < o.y + o.h && o.y < y + h; }
};

Rect parseRect(const char *text)
{
    Rect r;
    if (std::sscanf(text, "%d,%d,%d,%d", &r.x, &r.y, &r.w, &r.h) != 4)
        fail(std::string("not a box X,Y,W,H: ") + text);
    return r;
}

std::string json(const std::vector<double> &values)
{
    std::string out = "[";
    char buffer[32];
    for (size_t i = 0; i < values.size(); ++i) {
        std::snprintf(buffer, sizeof buffer, "%s%.3f", i ? ", " : "", values[i]);
        out += buffer;
    }
    return out + "]";
}

long statusKb(pid_t pid, const char *field)
{
    char path[64];
    std::snprintf(path, sizeof path, "/proc/%d/status", int(pid));
    FILE *file = std::fopen(path, "r");
    if (!file)
        return -1;
    char line[256];
    long value = -1;
    const size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, file)) {
        if (std::strncmp(line, field, length) == 0 && line[length] == ':') {
            value = std::strtol(line + length + 1, nullptr, 10);
            break;
        }
    }
    std::fclose(file);
    return value;
}

// The first sample of a sound file louder than the threshold, in milliseconds: the cue's own
// lead-in, which is not the program's delay.
double fileLeadMs(const std::string &path)
{
    SF_INFO info = {};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        return 0.0;
    std::vector<short> frames(size_t(std::max(info.channels, 1)) * 4096);
    sf_count_t index = 0;
    double lead = 0.0;
    for (bool found = false; !found;) {
        const sf_count_t got = sf_readf_short(file, frames.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got && !found; ++i, ++index) {
            for (int c = 0; c < info.channels; ++c) {
                if (std::abs(int(frames[size_t(i * info.channels + c)])) > kThreshold) {
                    lead = double(index) * 1000.0 / info.samplerate;
                    found = true;
                    break;
                }
            }
        }
    }
    sf_close(file);
    return lead;
}

// A sound file as the program decodes it for its one mono 16-bit stream: read as floats,
// channels averaged, scaled by 32767 and rounded. Only files at 44100 Hz are taken.
std::vector<int16_t> decodeCue(const std::string &path)
{
    SF_INFO info = {};
    SNDFILE *file = sf_open(path.c_str(), SFM_READ, &info);
    if (!file)
        fail("cannot read the cue " + path);
    if (info.samplerate != kRate || info.channels < 1) {
        sf_close(file);
        fail("the cue " + path + " is not a 44100 Hz file");
    }
    std::vector<int16_t> cue;
    std::vector<float> frames(size_t(info.channels) * 4096);
    for (;;) {
        const sf_count_t got = sf_readf_float(file, frames.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            float sum = 0.0f;
            for (int c = 0; c < info.channels; ++c)
                sum += frames[size_t(i * info.channels + c)];
            const double value = std::clamp(double(sum / float(info.channels)), -1.0, 1.0);
            cue.push_back(int16_t(std::lrint(value * 32767.0)));
        }
    }
    sf_close(file);
    return cue;
}

int64_t firstLoudIn(const std::vector<int16_t> &samples)
{
    for (size_t i = 0; i < samples.size(); ++i) {
        if (std::abs(int(samples[i])) > kThreshold)
            return int64_t(i);
    }
    return -1;
}

// parec writing the monitor of the sound server's sink into a pipe that this process reads
// as the data comes. Each read notes the time and the count of samples so far; since no
// sample can arrive before it is captured, the smallest (arrival - count / rate) over the
// whole recording puts sample n at offset + n / rate on the monotonic clock.
class Recorder
{
public:
    void start(const std::string &source)
    {
        int fds[2];
        if (pipe(fds) != 0)
            fail("pipe");
        m_pid = fork();
        if (m_pid == 0) {
            dup2(fds[1], 1);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0)
                dup2(null, 2);
            close(fds[0]);
            close(fds[1]);
            execlp("parec", "parec", "--latency-msec=10", "-d", source.c_str(), "--format=s16le", "--rate=44100",
                   "--channels=1", "--raw", static_cast<char *>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        startedRecorder = m_pid;
        m_fd = fds[0];
        fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
        m_started = now();
    }

    int fd() const { return m_fd; }
    int64_t started() const { return m_started; }
    const std::vector<int16_t> &samples() const { return m_samples; }

    void readAvailable()
    {
        if (m_fd < 0)
            return;
        char buffer[65536];
        for (;;) {
            const ssize_t got = read(m_fd, buffer, sizeof buffer);
            if (got <= 0)
                break;
            const int64_t t = now();
            for (ssize_t i = 0; i < got; ++i) {
                if (m_haveLow) {
                    m_samples.push_back(int16_t(uint16_t(m_low) | uint16_t(uint8_t(buffer[i])) << 8));
                    m_haveLow = false;
                } else {
                    m_low = uint8_t(buffer[i]);
                    m_haveLow = true;
                }
            }
            m_arrivals.emplace_back(t, int64_t(m_samples.size()));
        }
    }

    void stop()
    {
        readAvailable();
        if (const char *dump = std::getenv("BENCHX_ARRIVALS")) {
            if (FILE *file = std::fopen(dump, "w")) {
                for (const auto &[t, count] : m_arrivals)
                    std::fprintf(file, "%lld %lld\n", (long long)t, (long long)count);
                std::fclose(file);
            }
        }
        if (m_pid > 0) {
            kill(m_pid, SIGTERM);
            waitpid(m_pid, nullptr, 0);
            m_pid = -1;
            startedRecorder = -1;
        }
        readAvailable();
        if (m_fd >= 0)
            close(m_fd);
        m_fd = -1;
    }

    // Monotonic time of sample 0, as seen from around time t. The sink's clock and ours do not
    // run at quite the same speed (the null sink's runs a few hundred ppm fast) and its
    // read-ahead changes when streams come and go, so the lower envelope is taken near t
    // only: the least (arrival - count / rate) of each 100 ms within a second either side,
    // with a straight line fitted through those minima.
    int64_t offsetAt(int64_t t) const
    {
        constexpr int64_t window = 100 * kMs;
        constexpr int64_t reach = 1000 * kMs;
        std::vector<std::pair<double, double>> minima; // window middle, least value (both ns from t)
        int64_t windowStart = INT64_MIN;
        double least = 0.0;
        for (const auto &[arrival, count] : m_arrivals) {
            if (arrival < t - reach || arrival > t + reach)
                continue;
            const double value = double(arrival - t) - double(count) * 1e9 / kRate;
            const int64_t start = t - reach + (arrival - (t - reach)) / window * window;
            if (start != windowStart) {
                if (windowStart != INT64_MIN)
                    minima.emplace_back(double(windowStart + window / 2 - t), least);
                windowStart = start;
                least = value;
            } else {
                least = std::min(least, value);
            }
        }
        if (windowStart != INT64_MIN)
            minima.emplace_back(double(windowStart + window / 2 - t), least);
        if (minima.empty())
            return t;
        if (minima.size() < 3) {
            double best = minima.front().second;
            for (const auto &m : minima)
                best = std::min(best, m.second);
            return t + int64_t(best);
        }
        double sx = 0, sy = 0, sxx = 0, sxy = 0;
        for (const auto &[x, y] : minima) {
            sx += x;
            sy += y;
            sxx += x * x;
            sxy += x * y;
        }
        const double n = double(minima.size());
        const double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
        const double intercept = (sy - slope * sx) / n; // the line's value at t
        return t + int64_t(intercept);
    }

    // How far the reads lag behind the local envelope around t: the median of the lags
    // within half a second. A small figure means the envelope is well supported.
    double lagMsAt(int64_t t) const
    {
        std::vector<double> lags;
        const int64_t base = offsetAt(t);
        for (const auto &[arrival, count] : m_arrivals) {
            if (arrival >= t - 500 * kMs && arrival <= t + 500 * kMs)
                lags.push_back(ms(arrival - count * 1000000000 / kRate - base));
        }
        if (lags.empty())
            return 0.0;
        std::nth_element(lags.begin(), lags.begin() + lags.size() / 2, lags.end());
        return lags[lags.size() / 2];
    }

    // Where time t falls in the recording, and the time of a sample near it.
    int64_t sampleAt(int64_t t) const { return (t - offsetAt(t)) * kRate / 1000000000; }
    int64_t timeOf(int64_t sample, int64_t near) const { return offsetAt(near) + sample * 1000000000 / kRate; }

    // The first sample louder than the threshold in [from, to), or -1.
    int64_t firstLoud(int64_t from, int64_t to) const
    {
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, int64_t(m_samples.size()));
        for (int64_t i = from; i < to; ++i) {
            if (std::abs(int(m_samples[size_t(i)])) > kThreshold)
                return i;
        }
        return -1;
    }

    int peak(int64_t from, int64_t to) const
    {
        from = std::max<int64_t>(from, 0);
        to = std::min<int64_t>(to, int64_t(m_samples.size()));
        int result = 0;
        for (int64_t i = from; i < to; ++i)
            result = std::max(result, std::abs(int(m_samples[size_t(i)])));
        return result;
    }

private:
    pid_t m_pid = -1;
    int m_fd = -1;
    int64_t m_started = 0;
    std::vector<int16_t> m_samples;
    std::vector<std::pair<int64_t, int64_t>> m_arrivals;
    uint8_t m_low = 0;
    bool m_haveLow = false;
};

int ignoreXError(Display *, XErrorEvent *)
{
    // Windows come and go under our feet (a window destroyed before we select on it).
    return 0;
}

struct Damaged
{
    int64_t t;
    Rect area;
};

class Session
{
public:
    Session()
    {
        m_display = XOpenDisplay(nullptr);
        if (!m_display)
            fail("cannot open the display");
        XSetErrorHandler(ignoreXError);
        m_root = DefaultRootWindow(m_display);
        int error = 0;
        if (!XDamageQueryExtension(m_display, &m_damageEvent, &error))
            fail("the X server has no DAMAGE extension");
        int major = 1, minor = 1;
        XDamageQueryVersion(m_display, &major, &minor);
        int eventBase = 0, errorBase = 0;
        if (!XTestQueryExtension(m_display, &eventBase, &errorBase, &major, &minor))
            fail("the X server has no XTEST extension");
        m_pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        XSelectInput(m_display, m_root, SubstructureNotifyMask);
        XSync(m_display, False);
    }

    ~Session()
    {
        finish();
        XCloseDisplay(m_display);
    }

    Recorder *recorder = nullptr;

    void launch(const std::vector<char *> &argv, const std::string &cwd)
    {
        m_exec = now();
        m_child = fork();
        if (m_child == 0) {
            if (!cwd.empty() && chdir(cwd.c_str()) != 0)
                _exit(126);
            close(ConnectionNumber(m_display));
            std::vector<char *> args = argv;
            args.push_back(nullptr);
            execvp(args[0], args.data());
            _exit(127);
        }
        if (m_child < 0)
            fail("fork");
        startedProgram = m_child;
    }

    pid_t child() const { return m_child; }
    int64_t execTime() const { return m_exec; }
    int64_t mapTime() const { return m_map; }
    int64_t exposeTime() const { return m_expose; }
    Window window() const { return m_window; }
    // Another window of the program's (the results window) is on the screen.
    bool otherWindowShown() const { return m_other != 0; }
    std::vector<Damaged> &damage() { return m_damage; }

    // Handles events (and the recorder's data) until done() holds or the deadline passes.
    bool waitUntil(const std::function<bool()> &done, int64_t timeout)
    {
        const int64_t deadline = now() + timeout;
        for (;;) {
            while (XPending(m_display)) {
                XEvent event;
                XNextEvent(m_display, &event);
                handle(event);
            }
            if (recorder)
                recorder->readAvailable();
            if (done())
                return true;
            checkChild();
            const int64_t left = deadline - now();
            if (left <= 0)
                return false;
            pollfd fds[2] = {{ConnectionNumber(m_display), POLLIN, 0}, {recorder ? recorder->fd() : -1, POLLIN, 0}};
            timespec wait = {0, std::min<int64_t>(left, 20 * kMs)};
            ppoll(fds, recorder ? 2 : 1, &wait, nullptr);
        }
    }

    void idle(int64_t duration)
    {
        waitUntil([] { return false; }, duration);
    }

    // The time of the first damage at or after `after` that touches box, or -1 on timeout.
    int64_t waitDamage(const Rect &box, int64_t after, int64_t timeout)
    {
        int64_t when = -1;
        waitUntil(
            [&] {
                for (const Damaged &d : m_damage) {
                    if (d.t >= after && d.area.intersects(box)) {
                        when = d.t;
                        return true;
                    }
                }
                return false;
            },
            timeout);
        return when;
    }

    // Waits for the window and its first damage after it was mapped; returns that time.
    int64_t waitFirstPaint(int64_t timeout)
    {
        if (!waitUntil([&] { return !m_damage.empty(); }, timeout))
            fail("the program's window was not painted within the time allowed");
        return m_damage.front().t;
    }

    void focus(bool other = false)
    {
        XSetInputFocus(m_display, other ? m_other : m_window, RevertToPointerRoot, CurrentTime);
        XSync(m_display, False);
    }

    void movePointer(int x, int y, bool windowCoordinates)
    {
        int rootX = x, rootY = y;
        if (windowCoordinates) {
            Window child;
            XTranslateCoordinates(m_display, m_window, m_root, x, y, &rootX, &rootY, &child);
        }
        XTestFakeMotionEvent(m_display, -1, rootX, rootY, CurrentTime);
        XFlush(m_display);
    }

    // Presses and releases a key; returns the time just before the press went out.
    int64_t key(KeySym symbol)
    {
        const KeyCode code = XKeysymToKeycode(m_display, symbol);
        m_damage.clear();
        XTestFakeKeyEvent(m_display, code, True, CurrentTime);
        XTestFakeKeyEvent(m_display, code, False, CurrentTime);
        const int64_t t = now();
        XFlush(m_display);
        return t;
    }

    int64_t click()
    {
        m_damage.clear();
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        const int64_t t = now();
        XFlush(m_display);
        return t;
    }

    void finish()
    {
        if (m_child <= 0)
            return;
        startedProgram = -1;
        kill(m_child, SIGTERM);
        for (int i = 0; i < 200; ++i) {
            if (waitpid(m_child, nullptr, WNOHANG) == m_child) {
                m_child = -1;
                break;
            }
            usleep(10000);
        }
        if (m_child > 0) {
            kill(m_child, SIGKILL);
            waitpid(m_child, nullptr, 0);
            m_child = -1;
        }
        // The server tears the window down once the program's connection is gone.
        waitUntil([&] { return m_window == 0 || m_windowGone; }, 2000 * kMs);
    }

private:
    void checkChild()
    {
        if (m_child <= 0)
            return;
        int status = 0;
        if (waitpid(m_child, &status, WNOHANG) == m_child) {
            m_child = -1;
            startedProgram = -1;
            fail("the program ended early (status " + std::to_string(status) + ")");
        }
    }

    long windowPid(Window window)
    {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char *data = nullptr;
        long pid = -1;
        if (XGetWindowProperty(m_display, window, m_pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after,
                               &data)
                == Success
            && data && count == 1 && format == 32)
            pid = long(*reinterpret_cast<unsigned long *>(data));
        if (data)
            XFree(data);
        return pid;
    }

    void handle(XEvent &event)
    {
        const int64_t t = now();
        if (event.type == m_damageEvent + XDamageNotify) {
            const auto &damage = reinterpret_cast<XDamageNotifyEvent &>(event);
            if (m_window && damage.drawable == m_window && m_map >= 0)
                m_damage.push_back({t, {damage.area.x, damage.area.y, damage.area.width, damage.area.height}});
            return;
        }
        switch (event.type) {
        case CreateNotify:
            if (event.xcreatewindow.parent == m_root && !event.xcreatewindow.override_redirect) {
                // Not known yet whether it is the program's: follow it from the start, so that
                // nothing it draws once mapped is missed.
                const Window window = event.xcreatewindow.window;
                XSelectInput(m_display, window, StructureNotifyMask | ExposureMask);
                XDamageCreate(m_display, window, XDamageReportRawRectangles);
            }
            break;
        case MapNotify:
            if (event.xmap.event != event.xmap.window || m_child <= 0 || event.xmap.window == m_window
                || windowPid(event.xmap.window) != long(m_child))
                break;
            if (!m_window) {
                m_window = event.xmap.window;
                m_map = t;
            } else {
                m_other = event.xmap.window;
            }
            break;
        case UnmapNotify:
            if (event.xunmap.window == m_other)
                m_other = 0;
            break;
        case Expose:
            if (event.xexpose.window == m_window && m_expose < 0)
                m_expose = t;
            break;
        case DestroyNotify:
            if (event.xdestroywindow.window == m_window && m_window)
                m_windowGone = true;
            if (event.xdestroywindow.window == m_other)
                m_other = 0;
            break;
        default:
            break;
        }
    }

    Display *m_display = nullptr;
    Window m_root = 0;
    int m_damageEvent = 0;
    Atom m_pidAtom = 0;
    pid_t m_child = -1;
    int64_t m_exec = 0;
    Window m_window = 0;
    Window m_other = 0;
    bool m_windowGone = false;
    int64_t m_map = -1;
    int64_t m_expose = -1;
    std::vector<Damaged> m_damage;
};

struct Settings
{
    std::string mode;
    std::string cwd;
    std::vector<char *> program;
    int holdMs = 1000;
    int lateMs = 0;
    int answers = 100;
    int cues = 10;
    int gapMs = 500;
    int checks = 10000;
    double minutes = 10;
    int block = 1000;
    int clicks = 10;
    Rect answerBox{288, 8, 37, 37};
    Rect verdictBox{112, 72, 249, 49};
    int keyX = 176, keyY = 200;
    std::string cueFile = "sound/bum.wav";
    std::string source = "nullsink.monitor";
};

Settings parse(int argc, char **argv)
{
    if (argc < 2)
        fail("usage: benchx startup|response|onset|cues|drill|startcue|calibrate [options] -- PROGRAM [ARG...]");
    Settings s;
    s.mode = argv[1];
    int i = 2;
    auto value = [&](const char *name) -> const char * {
        if (i + 1 >= argc)
            fail(std::string(name) + " needs a value");
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            for (++i; i < argc; ++i)
                s.program.push_back(argv[i]);
            break;
        }
        if (arg == "--cwd")
            s.cwd = value("--cwd");
        else if (arg == "--hold-ms")
            s.holdMs = std::atoi(value("--hold-ms"));
        else if (arg == "--late-ms")
            s.lateMs = std::atoi(value("--late-ms"));
        else if (arg == "--answers")
            s.answers = std::atoi(value("--answers"));
        else if (arg == "--cues")
            s.cues = std::atoi(value("--cues"));
        else if (arg == "--gap-ms")
            s.gapMs = std::atoi(value("--gap-ms"));
        else if (arg == "--minutes")
            s.minutes = std::atof(value("--minutes"));
        else if (arg == "--checks")
            s.checks = std::atoi(value("--checks"));
        else if (arg == "--block")
            s.block = std::atoi(value("--block"));
        else if (arg == "--clicks")
            s.clicks = std::atoi(value("--clicks"));
        else if (arg == "--answer-box")
            s.answerBox = parseRect(value("--answer-box"));
        else if (arg == "--verdict-box")
            s.verdictBox = parseRect(value("--verdict-box"));
        else if (arg == "--key-9") {
            if (std::sscanf(value("--key-9"), "%d,%d", &s.keyX, &s.keyY) != 2)
                fail("--key-9 wants X,Y");
        } else if (arg == "--cue-file")
            s.cueFile = value("--cue-file");
        else if (arg == "--source")
            s.source = value("--source");
        else
            fail("unknown option " + arg);
    }
    if (s.mode != "calibrate" && s.program.empty())
        fail("no program given after --");
    return s;
}

// 9, 9 (each waited for in the answer box) and Enter; the Enter's time.
int64_t answer(Session &session, const Settings &s)
{
    for (int digit = 0; digit < 2; ++digit) {
        const int64_t t = session.key(XK_9);
        session.waitDamage(s.answerBox, t, 500 * kMs);
    }
    return session.key(XK_Return);
}

void startProgram(Session &session, const Settings &s, int settleMs)
{
    session.launch(s.program, s.cwd);
    session.waitFirstPaint(60000 * kMs);
    // The start cue and the window manager's focus come and go before the first answer.
    session.idle(settleMs * kMs);
    session.movePointer(1020, 764, false);
    session.focus();
    session.idle(100 * kMs);
}

// The series ends after test TestCount and the results window opens with the focus; Enter
// closes it, and the main window has the focus again. Waits up to `wait` for it to show;
// true when it had to be closed.
bool closeResultsWindow(Session &session, int64_t wait)
{
    if (!session.waitUntil([&] { return session.otherWindowShown(); }, wait))
        return false;
    session.idle(200 * kMs);
    session.focus(true);
    session.idle(50 * kMs);
    session.key(XK_Return);
    if (!session.waitUntil([&] { return !session.otherWindowShown(); }, 2000 * kMs))
        fail("the results window did not close on Enter");
    session.idle(100 * kMs);
    session.focus();
    session.idle(50 * kMs);
    return true;
}

int runStartup(const Settings &s)
{
    Session session;
    session.launch(s.program, s.cwd);
    const int64_t first = session.waitFirstPaint(60000 * kMs);
    const Rect area = session.damage().front().area;
    session.idle(s.holdMs * kMs);
    const long hwm = statusKb(session.child(), "VmHWM");
    const long rss = statusKb(session.child(), "VmRSS");
    long lateHwm = -1;
    if (s.lateMs > s.holdMs) {
        session.idle(int64_t(s.lateMs - s.holdMs) * kMs);
        lateHwm = statusKb(session.child(), "VmHWM");
    }
    std::printf("{\"mode\": \"startup\", \"map_ms\": %.3f, \"expose_ms\": %.3f, \"first_paint_ms\": %.3f, "
                "\"first_damage\": [%d, %d, %d, %d], \"hwm_kb\": %ld, \"rss_kb\": %ld, \"late_hwm_kb\": %ld}\n",
                ms(session.mapTime() - session.execTime()),
                session.exposeTime() < 0 ? -1.0 : ms(session.exposeTime() - session.execTime()),
                ms(first - session.execTime()), area.x, area.y, area.w, area.h, hwm, rss, lateHwm);
    return 0;
}

int runResponse(const Settings &s)
{
    Session session;
    startProgram(session, s, 1000);
    std::mt19937 random(12345);
    std::vector<double> latencies;
    int timeouts = 0;
    int results = 0;
    for (int i = 0; i < s.answers; ++i) {
        const int64_t enter = answer(session, s);
        const int64_t painted = session.waitDamage(s.verdictBox, enter, 2000 * kMs);
        if (painted < 0)
            ++timeouts;
        else
            latencies.push_back(ms(painted - enter));
        // 10 to 30 ms between answers; a results window shows within them.
        results += closeResultsWindow(session, (10 + int64_t(random() % 20)) * kMs);
    }
    std::printf("{\"mode\": \"response\", \"timeouts\": %d, \"results_windows\": %d, \"latency_ms\": %s}\n", timeouts,
                results, json(latencies).c_str());
    return 0;
}

// Starts the program with the sink's monitor recorded, and returns once the recording flows
// (an idle sink may hold the first data back) and the program has had a moment to settle.
void startRecordedProgram(Session &session, Recorder &recorder, const Settings &s)
{
    session.recorder = &recorder;
    startProgram(session, s, 300);
    recorder.start(s.source);
    if (!session.waitUntil([&] { return recorder.samples().size() >= size_t(kRate / 2); }, 5000 * kMs))
        fail("the recording holds no data");
    session.idle(300 * kMs);
}

int runOnset(const Settings &s)
{
    Session session;
    Recorder recorder;
    startRecordedProgram(session, recorder, s);

    std::mt19937 random(4242);
    std::vector<int64_t> enters;
    std::vector<double> responses;
    for (int i = 0; i < s.cues; ++i) {
        const int64_t enter = answer(session, s);
        enters.push_back(enter);
        const int64_t painted = session.waitDamage(s.verdictBox, enter, 2000 * kMs);
        if (painted >= 0)
            responses.push_back(ms(painted - enter));
        // A random extra wait keeps the Enters from falling in step with any timer of the program.
        session.idle((s.gapMs + int64_t(random() % 50)) * kMs);
        if (closeResultsWindow(session, 0))
            session.idle(s.gapMs * kMs);
    }
    session.idle(300 * kMs);
    session.recorder = nullptr;
    recorder.stop();
    session.finish();

    const double lead = fileLeadMs((s.cwd.empty() ? std::string() : s.cwd + "/") + s.cueFile);
    std::vector<double> onsets;
    std::vector<double> lags;
    int missed = 0;
    int noisy = 0;
    for (const int64_t enter : enters) {
        lags.push_back(recorder.lagMsAt(enter));
        const int64_t at = recorder.sampleAt(enter);
        // Silence is expected before the Enter; what sounds there is the previous cue. The last
        // 5 ms before it are left out: the sink hands the monitor whole blocks, which the time
        // scale spreads back over the time they cover, so a cue in the first block after the
        // Enter can show there.
        if (recorder.peak(at - kRate / 20, at - kRate / 200) > kThreshold)
            ++noisy;
        // A little before the Enter too, so that an error of the time scale would show.
        const int64_t loud = recorder.firstLoud(at - kRate / 200, at + kRate * s.gapMs / 1000);
        if (loud < 0) {
            ++missed;
            continue;
        }
        onsets.push_back(ms(recorder.timeOf(loud, enter) - enter) - lead);
    }
    std::sort(lags.begin(), lags.end());
    std::printf("{\"mode\": \"onset\", \"cue_lead_ms\": %.3f, \"recording_lag_ms\": %.3f, \"missed\": %d, "
                "\"noisy\": %d, \"onset_ms\": %s, \"response_ms\": %s}\n",
                lead, lags.empty() ? 0.0 : lags[lags.size() / 2], missed, noisy, json(onsets).c_str(),
                json(responses).c_str());
    return 0;
}

// How the recording of one cue differs from the cue: samples off by more than one step, and
// the longest run of such samples (a gap in the sound, or a part of it played twice).
struct CueDamage
{
    int64_t differing = 0;
    int64_t longestRun = 0;
};

CueDamage compareCue(const std::vector<int16_t> &recorded, int64_t start, const std::vector<int16_t> &cue)
{
    CueDamage damage;
    int64_t run = 0;
    for (size_t i = 0; i < cue.size(); ++i) {
        const int64_t at = start + int64_t(i);
        const bool off = at < 0 || at >= int64_t(recorded.size()) || std::abs(int(recorded[size_t(at)]) - cue[i]) > 1;
        run = off ? run + 1 : 0;
        damage.differing += off;
        damage.longestRun = std::max(damage.longestRun, run);
    }
    return damage;
}

// Answers for s.minutes, each cue in silence, then looks at every cue in the recording.
// The start cue: the program is started with the recording already flowing, and the first
// sample of hello.wav is looked for from a little before the first paint to 2 s after it.
int runStartCue(const Settings &s)
{
    Session session;
    Recorder recorder;
    session.recorder = &recorder;
    recorder.start(s.source);
    if (!session.waitUntil([&] { return recorder.samples().size() >= size_t(kRate / 2); }, 5000 * kMs))
        fail("the recording holds no data");
    session.idle(200 * kMs);
    session.launch(s.program, s.cwd);
    const int64_t first = session.waitFirstPaint(60000 * kMs);
    session.idle(2300 * kMs);
    session.recorder = nullptr;
    recorder.stop();
    session.finish();

    const double lead = fileLeadMs((s.cwd.empty() ? std::string() : s.cwd + "/") + "sound/hello.wav");
    const int64_t at = recorder.sampleAt(first);
    const int64_t loud = recorder.firstLoud(at - kRate / 10, at + 2 * kRate);
    std::printf("{\"mode\": \"startcue\", \"first_paint_ms\": %.3f, \"cue_lead_ms\": %.3f, \"missed\": %d, "
                "\"onset_ms\": %s}\n",
                ms(first - session.execTime()), lead, loud < 0 ? 1 : 0,
                loud < 0 ? "[]" : json(std::vector<double>{ms(recorder.timeOf(loud, first) - first) - lead}).c_str());
    return 0;
}

int runCues(const Settings &s)
{
    const std::string cuePath = (s.cwd.empty() ? std::string() : s.cwd + "/") + s.cueFile;
    const std::vector<int16_t> cue = decodeCue(cuePath);
    const int64_t cueLoud = firstLoudIn(cue);
    if (cueLoud < 0)
        fail("the cue " + cuePath + " is silent");

    Session session;
    Recorder recorder;
    startRecordedProgram(session, recorder, s);

    std::mt19937 random(2468);
    std::vector<int64_t> enters;
    const int64_t started = now();
    const int64_t until = started + int64_t(s.minutes * 60000) * kMs;
    while (now() < until) {
        enters.push_back(answer(session, s));
        session.idle((s.gapMs + int64_t(random() % 50)) * kMs);
        if (closeResultsWindow(session, 0))
            session.idle(s.gapMs * kMs);
    }
    const double seconds = double(now() - started) / 1e9;
    session.idle(300 * kMs);
    session.recorder = nullptr;
    recorder.stop();
    session.finish();

    const double lead = double(cueLoud) * 1000.0 / kRate;
    std::vector<double> onsets;
    int missed = 0;
    int damaged = 0;
    int64_t differing = 0;
    int64_t longest = 0;
    for (const int64_t enter : enters) {
        const int64_t at = recorder.sampleAt(enter);
        const int64_t loud = recorder.firstLoud(at - kRate / 200, at + kRate * s.gapMs / 1000);
        if (loud < 0) {
            ++missed;
            continue;
        }
        onsets.push_back(ms(recorder.timeOf(loud, enter) - enter) - lead);
        const CueDamage damage = compareCue(recorder.samples(), loud - cueLoud, cue);
        damaged += damage.differing > 0;
        differing += damage.differing;
        longest = std::max(longest, damage.longestRun);
    }
    std::printf("{\"mode\": \"cues\", \"seconds\": %.1f, \"cues\": %d, \"missed\": %d, \"damaged\": %d, "
                "\"differing_samples\": %lld, \"longest_run_ms\": %.3f, \"onset_ms\": %s}\n",
                seconds, int(enters.size()), missed, damaged, (long long)differing, double(longest) * 1000.0 / kRate,
                json(onsets).c_str());
    return 0;
}

int runDrill(const Settings &s)
{
    Session session;
    startProgram(session, s, 1000);
    session.movePointer(s.keyX, s.keyY, true);
    session.idle(100 * kMs);
    std::vector<double> latencies;
    int timeouts = 0;
    int64_t blockStart = now();
    std::printf("{\"mode\": \"drill\", \"checks\": 0, \"rss_kb\": %ld, \"hwm_kb\": %ld}\n",
                statusKb(session.child(), "VmRSS"), statusKb(session.child(), "VmHWM"));
    std::fflush(stdout);
    for (int check = 1; check <= s.checks; ++check) {
        for (int digit = 0; digit < 2; ++digit) {
            const int64_t t = session.click();
            session.waitDamage(s.answerBox, t, 500 * kMs);
        }
        const int64_t enter = session.key(XK_Return);
        const int64_t painted = session.waitDamage(s.verdictBox, enter, 2000 * kMs);
        if (painted < 0)
            ++timeouts;
        else
            latencies.push_back(ms(painted - enter));
        if (closeResultsWindow(session, 0))
            session.movePointer(s.keyX, s.keyY, true);
        if (check % s.block == 0) {
            const int64_t t = now();
            std::printf("{\"mode\": \"drill\", \"checks\": %d, \"rss_kb\": %ld, \"hwm_kb\": %ld, \"seconds\": %.3f, "
                        "\"timeouts\": %d, \"latency_ms\": %s}\n",
                        check, statusKb(session.child(), "VmRSS"), statusKb(session.child(), "VmHWM"),
                        double(t - blockStart) / 1e9, timeouts, json(latencies).c_str());
            std::fflush(stdout);
            latencies.clear();
            timeouts = 0;
            blockStart = t;
        }
    }
    return 0;
}

// A playback stream with the program's own settings (cuestream.h), so that the sink runs at
// the latency the program's stream sets. A threaded main loop feeds it silence at the
// server's requests; click() appends a sound after what is queued.
class ClickStream
{
public:
    ClickStream()
        : m_connection("benchx", "calibration clicks",
                       // Timing updates for the latency asked before each click; they change
                       // nothing of the sink's.
                       pa_stream_flags_t(PA_STREAM_INTERPOLATE_TIMING | PA_STREAM_AUTO_TIMING_UPDATE),
                       [](pa_stream *stream, size_t bytes) {
                           const std::vector<char> silence(bytes, 0);
                           pa_stream_write(stream, silence.data(), bytes, nullptr, 0, PA_SEEK_RELATIVE);
                       })
    {
        if (!m_connection.started())
            fail("cannot start a PulseAudio main loop");
        m_connection.lock();
        const int64_t deadline = now() + 5000 * kMs;
        while (!m_connection.ready() && !m_connection.failed() && now() < deadline) {
            m_connection.unlock();
            usleep(2000);
            m_connection.lock();
        }
        const bool ready = m_connection.ready();
        m_connection.unlock();
        if (!ready)
            fail(std::string("cannot open a playback stream: ")
                 + pa_strerror(pa_context_errno(m_connection.context())));
    }

    struct Written
    {
        int64_t at = 0;  // when it was written
        int64_t due = 0; // on the server's playback clock: write time + the stream's latency
        double sinkLatencyMs = 0;
        bool ok = false;
    };

    Written click(const std::vector<int16_t> &sound)
    {
        Written w;
        m_connection.lock();
        pa_usec_t latency = 0;
        int negative = 0;
        w.at = now();
        if (pa_stream_get_latency(m_connection.stream(), &latency, &negative) == 0 && !negative) {
            w.due = w.at + int64_t(latency) * 1000;
            if (const pa_timing_info *timing = pa_stream_get_timing_info(m_connection.stream()))
                w.sinkLatencyMs = double(timing->configured_sink_usec) / 1000.0;
            w.ok = pa_stream_write(m_connection.stream(), sound.data(), sound.size() * 2, nullptr, 0, PA_SEEK_RELATIVE)
                == 0;
        }
        m_connection.unlock();
        return w;
    }

private:
    CueStream::Connection m_connection;
};

// Clicks played through the sound server by a stream of our own with the program's settings.
// Before each click the stream's latency is asked for: the click is due to play at write time
// + latency on the server's clock; the recording shows where the monitor has it on ours.
int runCalibrate(const Settings &s)
{
    Recorder recorder;
    recorder.start(s.source);
    const int64_t deadline = now() + 5000 * kMs;
    while (recorder.samples().size() < size_t(kRate / 2)) {
        if (now() > deadline)
            fail("the recording holds no data");
        pollfd fd = {recorder.fd(), POLLIN, 0};
        poll(&fd, 1, 20);
        recorder.readAvailable();
    }

    std::vector<ClickStream::Written> clicks;
    {
        ClickStream stream;
        std::vector<int16_t> click(441); // 10 ms of a 1 kHz square wave, loud from its first sample
        for (size_t i = 0; i < click.size(); ++i)
            click[i] = (i / 22) % 2 ? -16000 : 16000;
        std::mt19937 random(777);
        int64_t next = now() + 500 * kMs;
        while (int(clicks.size()) < s.clicks) {
            if (now() >= next) {
                clicks.push_back(stream.click(click));
                next = now() + (300 + int64_t(random() % 50)) * kMs;
            }
            pollfd fd = {recorder.fd(), POLLIN, 0};
            poll(&fd, 1, 1);
            recorder.readAvailable();
        }
        // Everything queued played out before the stream goes.
        const int64_t until = now() + 300 * kMs + int64_t(SoundOutput::QueueMs) * kMs;
        while (now() < until) {
            pollfd fd = {recorder.fd(), POLLIN, 0};
            poll(&fd, 1, 20);
            recorder.readAvailable();
        }
    }
    recorder.stop();

    std::vector<double> fromWrite, fromDue, lags, sinkLatencies;
    int missed = 0;
    for (const ClickStream::Written &click : clicks) {
        if (!click.ok) {
            ++missed;
            continue;
        }
        sinkLatencies.push_back(click.sinkLatencyMs);
        lags.push_back(recorder.lagMsAt(click.due));
        const int64_t at = recorder.sampleAt(click.due);
        const int64_t loud = recorder.firstLoud(at - kRate / 20, at + kRate / 5);
        if (loud < 0) {
            ++missed;
            continue;
        }
        fromWrite.push_back(ms(recorder.timeOf(loud, click.due) - click.at));
        fromDue.push_back(ms(recorder.timeOf(loud, click.due) - click.due));
    }
    auto middle = [](std::vector<double> v) {
        return v.empty() ? 0.0 : (std::sort(v.begin(), v.end()), v[v.size() / 2]);
    };
    std::printf("{\"mode\": \"calibrate\", \"queue_ms\": %d, \"request_ms\": %d, \"recording_lag_ms\": %.3f, "
                "\"sink_latency_ms\": %.3f, \"missed\": %d, \"write_to_monitor_ms\": %s, \"due_to_monitor_ms\": %s}\n",
                SoundOutput::QueueMs, SoundOutput::RequestMs, middle(lags), middle(sinkLatencies), missed,
                json(fromWrite).c_str(), json(fromDue).c_str());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    const Settings s = parse(argc, argv);
    if (s.mode == "startup")
        return runStartup(s);
    if (s.mode == "response")
        return runResponse(s);
    if (s.mode == "onset")
        return runOnset(s);
    if (s.mode == "cues")
        return runCues(s);
    if (s.mode == "drill")
        return runDrill(s);
    if (s.mode == "startcue")
        return runStartCue(s);
    if (s.mode == "calibrate")
        return runCalibrate(s);
    fail("unknown mode " + s.mode);
}
