// The yardstick: a Qt Widgets program that shows one empty window and quits once it is painted.
#include <QApplication>
#include <QTimer>
#include <QWidget>

class Window : public QWidget
{
protected:
    void paintEvent(QPaintEvent*) override { QTimer::singleShot(0, qApp, &QApplication::quit); }
};

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    Window window;
    window.resize(391, 375);
    window.show();
    return QApplication::exec();
}
