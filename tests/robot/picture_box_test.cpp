/*
 * Tests the QR picture box on the login window, which takes raw image bytes. The box shows a
 * picture when the bytes decode in a format Qt recognises and clears it otherwise, and in both
 * cases GetPicture returns exactly the bytes given. The picture is stretched over the fixed 400 ×
 * 400 box. Encode and TinyGif supply valid images, and PictureBoxTest opens the login window
 * through LoginBranch before each test.
 */
#include "robot/handlers.h"
#include "robot_fixture.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <vector>

namespace chenglan::testing {
namespace {

// Draws a white image with a black pixel every 4 pixels in a checker pattern and encodes it in the
// given format: (0, 0) and (4, 4) are black, (4, 0) stays white.
Bytes Encode(const QSize& size, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (int y = 0; y < size.height(); y += 4) {
        for (int x = 0; x < size.width(); x += 4) {
            if ((x / 4 + y / 4) % 2 == 0) {
                image.setPixel(x, y, qRgb(0, 0, 0));
            }
        }
    }
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    // EXPECT rather than ASSERT, since the function returns a value; a format Qt cannot write
    // yields empty bytes and a failure.
    EXPECT_TRUE(image.save(&buffer, format));
    return Bytes(data.begin(), data.end());
}

// The smallest GIF: one pixel, two colours.
Bytes TinyGif()
{
    const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                                 0x00, 0x00, 0xff, 0xff, 0xff, 0x00, 0x00, 0x00, 0x21, 0xf9, 0x04,
                                 0x01, 0x00, 0x00, 0x00, 0x00, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x01,
                                 0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3b};
    return Bytes(std::begin(gif), std::end(gif));
}

class PictureBoxTest : public RobotFixture
{
protected:
    // LoginBranch opens the login window, which owns the picture box; the ASSERT stops the test
    // when the box is missing.
    void SetUp() override
    {
        RobotFixture::SetUp();
        LoginBranch(robot());
        m_box = Control<QLabel>(controls::kQrPicture);
        ASSERT_NE(m_box, nullptr);
    }

    // The box counts as showing a picture while its pixmap is not null.
    bool ShowsPicture() const { return !m_box->pixmap().isNull(); }

    QLabel* m_box = nullptr;
};

TEST_F(PictureBoxTest, ShowsImagesRecognisedFromTheirBytesAndClearsOnGarbage)
{
    struct Case
    {
        const char* name;
        Bytes bytes;
        bool shown;
    };
    const Bytes garbage = {'n', 'o', 't', ' ', 'a', 'n', ' ', 'i', 'm', 'a', 'g', 'e', 0, 1, 2};
    // Invalid cases follow valid ones, so each must clear a picture that is already shown. The
    // truncated PNG keeps only its first 10 bytes, which start like a PNG but cannot be decoded.
    const std::vector<Case> table = {
        {"JPEG", Encode(QSize(430, 430), "JPEG"), true},
        {"garbage after JPEG", garbage, false},
        {"PNG", Encode(QSize(120, 80), "PNG"), true},
        {"empty after PNG", Bytes(), false},
        {"BMP", Encode(QSize(32, 32), "BMP"), true},
        {"ICO", Encode(QSize(32, 32), "ICO"), true},
        {"GIF", TinyGif(), true},
        {"truncated PNG",
         [] {
             Bytes png = Encode(QSize(64, 64), "PNG");
             png.resize(10);
             return png;
         }(),
         false},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Gui().SetPicture(controls::kQrPicture, c.bytes);
        EXPECT_EQ(ShowsPicture(), c.shown);
        // Bytes that failed to decode are still stored and returned.
        EXPECT_EQ(Gui().GetPicture(controls::kQrPicture), c.bytes);
        // Stretched over the whole box, whatever the picture's own size.
        EXPECT_TRUE(m_box->hasScaledContents());
        EXPECT_EQ(m_box->size(), QSize(400, 400));
    }
}

// The lower-right 100 × 100 corner of the grabbed box must contain a pixel darker than gray level
// 64.
TEST_F(PictureBoxTest, StretchesThePictureOverTheBox)
{
    Gui().SetPicture(controls::kQrPicture, Encode(QSize(40, 20), "PNG"));
    ASSERT_TRUE(ShowsPicture());
    QImage shown = m_box->grab().toImage();
    ASSERT_EQ(shown.size(), QSize(400, 400));
    // The 40 x 20 checkerboard reaches the bottom-right corner of the box.
    QImage dark = shown.copy(QRect(300, 300, 100, 100));
    bool hasBlack = false;
    for (int y = 0; y < dark.height() && !hasBlack; ++y) {
        for (int x = 0; x < dark.width() && !hasBlack; ++x) {
            hasBlack = qGray(dark.pixel(x, y)) < 64;
        }
    }
    EXPECT_TRUE(hasBlack);
}

} // namespace
} // namespace chenglan::testing
