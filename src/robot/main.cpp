#include <QApplication>
#include <QMainWindow>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("澄岚微信智能机器人1.0"));
    window.setFixedSize(850, 661);
    window.show();
    return app.exec();
}
