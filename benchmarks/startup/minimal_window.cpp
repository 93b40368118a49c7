// The yardstick: a Qt Widgets program that shows one empty window and ends as soon as it is
// painted (without tearing down: start-up is what is measured).
#include "FirstPaint.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FirstPaint::Window window;
    // With --label the window shows one line of text, so the font set-up is paid too.
    if (argc > 1 && QByteArray(argv[1]) == "--label")
        (new QLabel(QStringLiteral("Ora di sistema"), &window))->move(10, 10);
    window.resize(391, 375);
    window.show();
    return QApplication::exec();
}
