// Run by the build: turns the pictures into the pixels the program paints, so that it needs
// no PNG decoding at start. Writes one C++ source with a constant array per file, in
// QImage's ARGB32_Premultiplied layout (one 32-bit 0xAARRGGBB word per pixel, which is the
// same memory on any byte order), and a table of them by name.
//
//     tsifrokhod_picturepixels OUTPUT.cpp NAME=FILE.png ...

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

// The file's image as a QPixmap holds it on the raster paint engine: premultiplied.
bool appendPicture(QByteArray &arrays, QByteArray &table, int index, const QString &name, const QString &file)
{
    const QImage read(file);
    if (read.isNull()) {
        std::fprintf(stderr, "%s: not a picture\n", qPrintable(file));
        return false;
    }
    if (!read.hasAlphaChannel()) {
        // An opaque picture would be held as RGB32 by a pixmap, not as these pixels.
        std::fprintf(stderr, "%s: has no transparency\n", qPrintable(file));
        return false;
    }
    const QImage pixels = read.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    arrays += "const std::uint32_t kPixels" + QByteArray::number(index) + "[] = {";
    for (int y = 0; y < pixels.height(); ++y) {
        const auto *line = reinterpret_cast<const quint32 *>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            arrays += (x % 8 == 0 ? "\n    " : " ");
            arrays += "0x" + QByteArray::number(line[x], 16).rightJustified(8, '0') + ",";
        }
    }
    arrays += "\n};\n\n";
    table += "    {\"" + name.toUtf8() + "\", " + QByteArray::number(pixels.width()) + ", "
        + QByteArray::number(pixels.height()) + ", kPixels" + QByteArray::number(index) + "},\n";
    return true;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp NAME=FILE.png ...\n", argv[0]);
        return 2;
    }
    QByteArray arrays;
    QByteArray table;
    for (int i = 2; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        const qsizetype equals = argument.indexOf(u'=');
        if (equals <= 0) {
            std::fprintf(stderr, "%s: expected NAME=FILE.png\n", argv[i]);
            return 2;
        }
        if (!appendPicture(arrays, table, i - 2, argument.left(equals), argument.mid(equals + 1)))
            return 1;
    }
    QByteArray source = "// Made by tsifrokhod_picturepixels from the pictures' PNG files; do not edit.\n\n"
                        "#include \"common/picturepixels.h\"\n\n"
                        "namespace {\n\n"
        + arrays + "} // namespace\n\nconst PicturePixels kPicturePixels[] = {\n" + table
        + "};\nconst int kPicturePixelsCount = " + QByteArray::number(argc - 2) + ";\n";
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(source) != source.size() || !out.flush()) {
        std::fprintf(stderr, "%s: cannot write\n", argv[1]);
        return 1;
    }
    return 0;
}
