// Run by the build: decodes the pictures once, so that the program decodes no PNG at start.
// Writes one C++ source with, per file, the image Qt's PNG reader gives of it: its palette
// (0xAARRGGBB words) and one palette index per pixel, row by row; and a table of them by name.
// A byte a pixel keeps the program's file small; turning the indices into a pixmap's
// premultiplied pixels is the step QPixmap::fromImage() took on the decoded file as well.
//
//     tsifrokhod_picturepixels OUTPUT.cpp NAME=FILE.png ...

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QString>

#include <cstdio>

namespace {

bool appendPicture(QByteArray &arrays, QByteArray &table, int index, const QString &name, const QString &file)
{
    const QImage read(file);
    if (read.isNull()) {
        std::fprintf(stderr, "%s: not a picture\n", qPrintable(file));
        return false;
    }
    if (read.format() != QImage::Format_Indexed8 || read.width() % 4 != 0) {
        // The program wraps the indices as they are, in lines of whole 32-bit words.
        std::fprintf(stderr, "%s: not an 8-bit palette picture a multiple of 4 pixels wide\n", qPrintable(file));
        return false;
    }
    const QByteArray number = QByteArray::number(index);
    arrays += "const std::uint32_t kPalette" + number + "[] = {";
    const QList<QRgb> palette = read.colorTable();
    for (qsizetype i = 0; i < palette.size(); ++i)
        arrays +=
            (i % 8 == 0 ? "\n    " : " ") + ("0x" + QByteArray::number(palette[i], 16).rightJustified(8, '0')) + ",";
    arrays += "\n};\n\nalignas(4) const std::uint8_t kIndices" + number + "[] = {";
    for (int y = 0; y < read.height(); ++y) {
        const uchar *line = read.constScanLine(y);
        for (int x = 0; x < read.width(); ++x)
            arrays += (x % 16 == 0 ? "\n    " : " ") + QByteArray::number(line[x]) + ",";
    }
    arrays += "\n};\n\n";
    table += "    {\"" + name.toUtf8() + "\", " + QByteArray::number(read.width()) + ", "
        + QByteArray::number(read.height()) + ", kIndices" + number + ", kPalette" + number + ", "
        + QByteArray::number(palette.size()) + "},\n";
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
