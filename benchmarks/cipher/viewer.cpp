// bench_cipher_viewer <path> [page-downs]: opens the viewer on a file as "Visualizza"
// does and prints the milliseconds until the first page has been painted, then the
// mean milliseconds of a page-down (sideways for a file of one line) with its repaint (the indexing steps between events
// go on meanwhile, as they would for a user), and the lines known at the end.
#include "cipher/TextView.h"
#include "cipher/frmView.h"
#include "platform/linux/LinuxPlatform.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QScrollBar>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    if (argc < 2)
        return 2;
    const int pages = argc > 2 ? std::atoi(argv[2]) : 200;
    LinuxPlatform platform;
    QElapsedTimer clock;
    clock.start();
    frmView view(platform.context(), nullptr);
    if (view.open(QByteArray(argv[1])) != 0)
        return 1;
    view.setWindowTitle(QStringLiteral("Pravento - ") + QFile::decodeName(argv[1]));
    view.show();
    auto* text = view.findChild<TextView*>(QStringLiteral("rtfView"));
    QTimer::singleShot(0, &app, [&] {
        text->viewport()->repaint();
        const qint64 first = clock.nsecsElapsed();
        std::printf("first page after %.1f ms\n", first / 1e6);
        qint64 worst = 0, total = 0;
        for (int i = 0; i < pages; ++i) {
            QElapsedTimer one;
            one.start();
            // One line has no page below: it is paged through sideways instead.
            if (text->lineCount() == 1)
                text->horizontalScrollBar()->triggerAction(QAbstractSlider::SliderPageStepAdd);
            else {
                QKeyEvent down(QEvent::KeyPress, Qt::Key_PageDown, Qt::NoModifier);
                QApplication::sendEvent(text, &down);
            }
            text->viewport()->repaint();
            const qint64 spent = one.nsecsElapsed();
            total += spent;
            worst = std::max(worst, spent);
            // Let the indexing step that a user's pause would let through run too.
            QCoreApplication::processEvents();
        }
        std::printf("%s: mean %.3f ms, worst %.3f ms over %d pages; %lld lines known\n",
                    text->lineCount() == 1 ? "page-right" : "page-down", total / 1e6 / std::max(1, pages), worst / 1e6,
                    pages, static_cast<long long>(text->lineCount()));
        app.quit();
    });
    return QApplication::exec();
}
