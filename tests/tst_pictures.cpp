// The pixels the build made of each picture are what the program showed when it decoded the
// PNG file itself: the same size, device pixel ratio, pixel format and every pixel, at 1x and
// 2x. A picture redrawn without the build remaking its pixels, or made the wrong way, fails.
#include "common/pictures.h"

#include <QImageReader>
#include <QPixmap>
#include <QtTest>

namespace {

// What readPicture() gave before the build made the pixels: the file decoded by Qt's PNG
// reader, the way it read it then, and put into a pixmap.
QPixmap decodedPicture(const QString &name, bool twice)
{
    QImageReader reader(QStringLiteral(":/pictures/%1%2.png").arg(name, twice ? QStringLiteral("@2x") : QString()),
                        "png");
    reader.setAutoDetectImageFormat(false);
    return QPixmap::fromImage(reader.read());
}

// "x, y: made #aarrggbb, decoded #aarrggbb" for the first pixel that differs, or empty.
QString firstDifference(const QImage &made, const QImage &decoded)
{
    for (int y = 0; y < decoded.height(); ++y) {
        for (int x = 0; x < decoded.width(); ++x) {
            if (made.pixel(x, y) != decoded.pixel(x, y))
                return QStringLiteral("%1, %2: made #%3, decoded #%4")
                    .arg(x)
                    .arg(y)
                    .arg(made.pixel(x, y), 8, 16, QChar(u'0'))
                    .arg(decoded.pixel(x, y), 8, 16, QChar(u'0'));
        }
    }
    return {};
}

} // namespace

class TestPictures : public QObject
{
    Q_OBJECT

private slots:
    void samePixels_data();
    void samePixels();
    void unknownPicture();
};

void TestPictures::samePixels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("twice");
    const QStringList names = QStringLiteral(TSIFROKHOD_PROGRAM_PICTURES).split(u',');
    QVERIFY(names.size() >= 6);
    for (const QString &name : names) {
        QTest::addRow("%s 1x", qPrintable(name)) << name << false;
        QTest::addRow("%s 2x", qPrintable(name)) << name << true;
    }
}

void TestPictures::samePixels()
{
    QFETCH(QString, name);
    QFETCH(bool, twice);
    const QPixmap decoded = decodedPicture(name, twice);
    QVERIFY(!decoded.isNull());
    const QPixmap made = readPicture(name, twice);
    QVERIFY(!made.isNull());

    QCOMPARE(made.size(), decoded.size());
    QCOMPARE(made.devicePixelRatio(), decoded.devicePixelRatio());
    QCOMPARE(made.devicePixelRatio(), twice ? 2.0 : 1.0);
    QCOMPARE(made.hasAlphaChannel(), decoded.hasAlphaChannel());
    const QImage madeImage = made.toImage();
    const QImage decodedImage = decoded.toImage();
    QCOMPARE(madeImage.format(), decodedImage.format());
    QCOMPARE(madeImage.format(), QImage::Format_ARGB32_Premultiplied);
    const QString difference = firstDifference(madeImage, decodedImage);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    QCOMPARE(madeImage, decodedImage);
}

void TestPictures::unknownPicture()
{
    // As a missing file gave before: nothing, which picturePixmap() takes for no 2x picture.
    QVERIFY(readPicture(QStringLiteral("nosuchpicture"), false).isNull());
    QVERIFY(readPicture(QStringLiteral("nosuchpicture"), true).isNull());
}

QTEST_MAIN(TestPictures)
#include "tst_pictures.moc"
