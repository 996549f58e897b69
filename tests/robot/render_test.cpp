/*
 * Fills the main window and the login window with sample captions, contact rows, log and send text
 * and a drawn QR-like picture, then saves each window to a PNG file. It reads the files back to
 * check that the images are 850 × 661 and 400 × 466, the window sizes.
 */
#include "robot/handlers.h"
#include "robot_fixture.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>

namespace chenglan::testing {
namespace {

// Renders both windows with sample content to PNG files for a look by eye.
TEST_F(RobotFixture, RendersBothWindowsToPngFiles)
{
    // Creates the output directory, with its parents, so the saves below can write into it.
    QDir().mkpath(QStringLiteral(CHENGLAN_RENDER_DIR));
    Gui().SetCaption(controls::kMainStatusLabel, Gbk("澄岚  登陆成功！"));
    Gui().SetCaption(controls::kLoginButton, Gbk("注销"));
    Gui().ListViewInsertRows(controls::kContactList,
                             {{"1", Gbk("张三"), "zhangsan", "@abc123", Gbk("发送成功")},
                              {"2", Gbk("文件传输助手"), "", "filehelper", ""},
                              {"3", Gbk("李四😀"), "lisi", "@def456", Gbk("发送失败 1101")}});
    // Only the first row is ticked; the others keep the state they were inserted with.
    Gui().ListViewSetStateImage(controls::kContactList, 0, gui::kRowChecked);
    Gui().EditBoxAppendText(controls::kMessageLog,
                            Gbk("【2023-11-15 06:13:20】\r\n【我】<--【测试】：你好\r\n"));
    Gui().SetContent(controls::kSendBox, Gbk("大家好"));
    QString mainPath = QStringLiteral(CHENGLAN_RENDER_DIR "/main_window.png");
    EXPECT_TRUE(MainWindow()->grab().save(mainPath));

    // LoginBranch opens the login window, which holds the picture box and login status label
    // filled below.
    LoginBranch(robot());
    // A 37 × 37 image with three 7 × 7 corner squares and a 9 × 9 centre square, encoded to PNG in
    // memory and passed to SetPicture as raw bytes.
    QImage qr(37, 37, QImage::Format_RGB32);
    qr.fill(Qt::white);
    QPainter painter(&qr);
    painter.fillRect(2, 2, 7, 7, Qt::black);
    painter.fillRect(28, 2, 7, 7, Qt::black);
    painter.fillRect(2, 28, 7, 7, Qt::black);
    painter.fillRect(14, 14, 9, 9, Qt::black);
    painter.end();
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    qr.save(&buffer, "PNG");
    Gui().SetPicture(controls::kQrPicture, Bytes(png.begin(), png.end()));
    Gui().SetCaption(controls::kLoginStatusLabel, Gbk("请扫描二维码登陆，"));
    QString loginPath = QStringLiteral(CHENGLAN_RENDER_DIR "/login_window.png");
    EXPECT_TRUE(LoginWindow()->grab().save(loginPath));
    EXPECT_EQ(QImage(mainPath).size(), QSize(850, 661));
    EXPECT_EQ(QImage(loginPath).size(), QSize(400, 466));
}

} // namespace
} // namespace chenglan::testing
