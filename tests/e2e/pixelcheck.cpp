// pixelcheck: compares what the X display shows with the program's own artwork, pixel for
// pixel, for the end-to-end tests at 200 %.
//
// usage: pixelcheck picture SCREENSHOT ART X Y
//            Every opaque pixel of the picture ART must stand unchanged in SCREENSHOT, with
//            ART's top-left corner at most 3 pixels from (X, Y) (a button or a label centres
//            its picture by its own rounding). Pixels beyond the screenshot's edge are not
//            compared (a window may cut a picture off), but at least nine in ten must be
//            inside. Prints the placement found, or how many opaque pixels differ at the
//            best one.
//        pixelcheck pointer ART HOT_X HOT_Y
//            The mouse pointer the display shows now (read through XFixes) must be ART, every
//            pixel, with its hot spot at (HOT_X, HOT_Y) in the pointer's own pixels. Prints
//            what the display reports.
// Exits 0 when the screen matches, 1 when it does not, 2 on wrong use or unreadable files.

#include <QImage>
#include <QPoint>

#ifdef PIXELCHECK_XFIXES
#include <X11/Xlib.h>
#include <X11/extensions/Xfixes.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

QImage load(const char *file)
{
    QImage image(QString::fromLocal8Bit(file));
    if (image.isNull()) {
        std::fprintf(stderr, "pixelcheck: cannot read %s\n", file);
        std::exit(2);
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

struct Comparison
{
    int compared = 0;
    int wrong = 0;
};

Comparison compareOpaque(const QImage &screen, const QImage &art, QPoint at)
{
    Comparison result;
    for (int y = 0; y < art.height(); ++y) {
        for (int x = 0; x < art.width(); ++x) {
            const QRgb want = art.pixel(x, y);
            const QPoint p = at + QPoint(x, y);
            if (qAlpha(want) != 255 || !screen.valid(p))
                continue;
            ++result.compared;
            // A screenshot has no alpha channel of its own.
            if ((screen.pixel(p) | 0xff000000u) != want)
                ++result.wrong;
        }
    }
    return result;
}

int picture(const char *screenFile, const char *artFile, int x, int y)
{
    const QImage screen = load(screenFile);
    const QImage art = load(artFile);
    int opaque = 0;
    for (int j = 0; j < art.height(); ++j) {
        for (int i = 0; i < art.width(); ++i)
            opaque += qAlpha(art.pixel(i, j)) == 255;
    }
    Comparison best{0, opaque + 1};
    QPoint bestAt;
    for (int dy = -3; dy <= 3; ++dy) {
        for (int dx = -3; dx <= 3; ++dx) {
            const Comparison c = compareOpaque(screen, art, QPoint(x + dx, y + dy));
            if (c.compared * 10 >= opaque * 9 && c.wrong < best.wrong) {
                best = c;
                bestAt = QPoint(x + dx, y + dy);
            }
        }
    }
    if (best.wrong == 0) {
        std::printf("%s: %d of its %d opaque pixels on the screen, all as drawn, at %d,%d\n", artFile, best.compared,
                    opaque, bestAt.x(), bestAt.y());
        return 0;
    }
    if (best.wrong > opaque)
        std::printf("%s: less than nine in ten of its pixels are on the screen near %d,%d\n", artFile, x, y);
    else
        std::printf("%s: %d of its %d opaque pixels on the screen differ at the best place, %d,%d\n", artFile,
                    best.wrong, best.compared, bestAt.x(), bestAt.y());
    return 1;
}

int pointer(const char *artFile, int hotX, int hotY)
{
#ifdef PIXELCHECK_XFIXES
    const QImage art = load(artFile);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "pixelcheck: cannot open the display\n");
        return 2;
    }
    XFixesCursorImage *cursor = XFixesGetCursorImage(display);
    if (!cursor) {
        std::fprintf(stderr, "pixelcheck: the display reports no pointer image\n");
        XCloseDisplay(display);
        return 2;
    }
    std::printf("pointer %dx%d, hot spot %d,%d\n", cursor->width, cursor->height, cursor->xhot, cursor->yhot);
    int status = 0;
    if (cursor->width != art.width() || cursor->height != art.height() || cursor->xhot != hotX
        || cursor->yhot != hotY) {
        std::printf("expected %dx%d, hot spot %d,%d\n", art.width(), art.height(), hotX, hotY);
        status = 1;
    } else {
        int wrong = 0;
        for (int y = 0; y < art.height(); ++y) {
            for (int x = 0; x < art.width(); ++x) {
                // XFixes hands each pixel as premultiplied ARGB in an unsigned long.
                const QRgb shown = QRgb(cursor->pixels[y * cursor->width + x] & 0xffffffffu);
                wrong += shown != art.pixel(x, y);
            }
        }
        if (wrong > 0) {
            std::printf("%d of its %d pixels differ from %s\n", wrong, art.width() * art.height(), artFile);
            status = 1;
        }
    }
    XFree(cursor);
    XCloseDisplay(display);
    return status;
#else
    (void)artFile;
    (void)hotX;
    (void)hotY;
    std::fprintf(stderr, "pixelcheck: built without XFixes (libxfixes-dev, in scripts/setup.sh)\n");
    return 2;
#endif
}

} // namespace

int main(int argc, char *argv[])
{
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "picture" && argc == 6)
        return picture(argv[2], argv[3], std::atoi(argv[4]), std::atoi(argv[5]));
    if (command == "pointer" && argc == 5)
        return pointer(argv[2], std::atoi(argv[3]), std::atoi(argv[4]));
    std::fprintf(stderr,
                 "usage: pixelcheck picture SCREENSHOT ART X Y\n"
                 "       pixelcheck pointer ART HOT_X HOT_Y\n");
    return 2;
}
