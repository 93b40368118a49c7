// bench_cipher_viewer <path>: reads the file as "Visualizza" does, fills the viewer and
// shows it; prints the milliseconds until it has been painted once.
#include "cipher/EncodedFile.h"
#include "cipher/frmView.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc != 2)
        return 2;
    LinuxPlatform platform;
    QElapsedTimer clock;
    clock.start();
    QByteArray content;
    const QString path = QString::fromLocal8Bit(argv[1]);
    if (!EncodedFile::readWhole(path, content).ok)
        return 1;
    const QString text = EncodedFile::viewerText(std::move(content));
    frmView view(platform.context(), nullptr);
    view.setText(text);
    view.setWindowTitle(QStringLiteral("Pravento - ") + path);
    view.show();
    QTimer::singleShot(0, &app, [&] {
        view.repaint();
        std::printf("viewer ready after %lld ms\n", static_cast<long long>(clock.elapsed()));
        app.quit();
    });
    return QApplication::exec();
}
