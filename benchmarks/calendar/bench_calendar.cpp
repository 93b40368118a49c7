// The drop-down calendar repaints the whole grid on every pointer move over it: one
// paint has to stay well under a millisecond for dragging never to lag the pointer.
#include "calendar/clsComboCal.h"
#include "platform/SystemClock.h"
#include "ui/ImageBox.h"
#include "ui/PictureBox.h"
#include "ui/Twips.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>

namespace {

class StillClock : public SystemClock
{
public:
    QDateTime now() const override { return QDateTime(QDate(1997, 3, 15), QTime(12, 0)); }
    ClockResult setTimeOfDay(const QTime&) override { return {}; }
    ClockResult setDate(const QDate&) override { return {}; }
};

struct Calendar
{
    StillClock clock;
    QWidget window;
    PictureBox* picture = new PictureBox(&window);
    QLineEdit* text = new QLineEdit(&window);
    ImageBox* button = new ImageBox(&window);
    clsComboCal combo{&clock};

    Calendar()
    {
        text->setGeometry(Twips::rect(252, 504, 876, 252));
        button->setGeometry(Twips::rect(1188, 504, 252, 228));
        picture->setGeometry(Twips::rect(5760, 720, 375, 1815));
        picture->hide();
        combo.setPictureControl(picture);
        combo.setButtonControl(button);
        combo.setTextControl(text);
        window.show();
        text->setText("15/03/1997");
        combo.ButtonClick();
    }
};

void BM_PaintCalendar(benchmark::State& state)
{
    Calendar calendar;
    for (auto _ : state) {
        calendar.combo.PaintCalendar(3, 1997);
        benchmark::DoNotOptimize(calendar.picture->surface().constBits());
    }
}
BENCHMARK(BM_PaintCalendar)->Unit(benchmark::kMicrosecond);

// A drag across the day grid: each move repaints, alternating between two days.
void BM_MouseMoveRepaint(benchmark::State& state)
{
    Calendar calendar;
    const double w = calendar.combo.cellWidth(), h = calendar.combo.cellHeight();
    calendar.combo.MouseDown(1, 0, 3.5 * w, 4.5 * h);
    bool other = false;
    for (auto _ : state) {
        calendar.combo.MouseMove(1, 0, (other ? 4.5 : 5.5) * w, 5.5 * h);
        other = !other;
    }
}
BENCHMARK(BM_MouseMoveRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
