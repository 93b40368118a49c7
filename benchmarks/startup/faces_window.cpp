// A second yardstick: the minimal window showing one line of text in each face the main
// window's first paint draws with (the small face and its bold, the smaller face that fits two
// digits in a time field, the serif face and its bold), besides one in the application's face
// as the labelled minimal window shows. It tells what drawing those faces costs any window, as
// against what the main window adds around them. Ends as soon as it is painted.
#include "FirstPaint.h"

#include "ui/Controls.h"

#include <QApplication>
#include <QLabel>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    FirstPaint::Window window;
    QFont twoDigits = Fonts::small();
    twoDigits.setPointSizeF(5.6); // as a time field's face comes out at 100 %
    const QList<QFont> faces{QApplication::font(), Fonts::small(),         Fonts::small(6, true), twoDigits,
                             Fonts::serif(7.8),    Fonts::serif(7.8, true)};
    int top = 10;
    for (const QFont& face : faces) {
        auto* label = new QLabel(QStringLiteral("Ora di sistema 12:34:56"), &window);
        label->setFont(face);
        label->move(10, top);
        top += 24;
    }
    window.resize(391, 375);
    window.show();
    return QApplication::exec();
}
