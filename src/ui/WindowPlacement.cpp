#include "ui/WindowPlacement.h"

#include "platform/ScreenMetrics.h"
#include "platform/Timers.h"
#include "platform/WholeNumbers.h"

#include <QEvent>
#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <cmath>

namespace WindowPlacement {

namespace {

QMargins frameMargins(const QWidget* window)
{
    const QRect outer = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
            outer.bottom() - inner.bottom()};
}

// Watches one top-level window for its frame and puts the frame where it belongs.
class FrameKeeper : public QObject
{
public:
    FrameKeeper(QWidget* window, Timers& timers)
        : QObject(window)
        , m_window(window)
        , m_watch(timers.timer(this))
    {
        setObjectName(QStringLiteral("framePlacement"));
        window->installEventFilter(this);
        // The frame comes from the window manager some time after the window is shown, not
        // always with a move or resize of the window itself: look for it a while after each show.
        m_watch->setObjectName(QStringLiteral("frameWatch"));
        connect(m_watch, &Timer::timeout, this, [this] { watchTick(); });
    }

    static FrameKeeper* of(QWidget* window, Timers& timers)
    {
        auto* keeper = window->findChild<FrameKeeper*>(QStringLiteral("framePlacement"), Qt::FindDirectChildrenOnly);
        return keeper ? keeper : new FrameKeeper(window, timers);
    }

    void keep(std::function<QPoint()> where)
    {
        m_where = std::move(where);
        m_userMoved = false;
        m_hidden = false;
        place();
        if (m_window->isVisible())
            startWatch();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched != m_window)
            return false;
        switch (event->type()) {
        case QEvent::Show:
            startWatch();
            // Shown again by the program: where it was when hidden (the window system may map it
            // anywhere, or by its inner corner).
            if (!event->spontaneous() && m_hidden) {
                m_hidden = false;
                if (!m_userMoved)
                    move(m_placed);
                else
                    move(m_left);
                m_userMoved = false;
            }
            break;
        case QEvent::Hide:
            if (!event->spontaneous()) {
                m_hidden = true;
                m_left = m_window->frameGeometry().topLeft();
            }
            break;
        case QEvent::Move:
        case QEvent::Resize: frameChanged(event->type() == QEvent::Move); break;
        default: break;
        }
        return false;
    }

private:
    // Places the window again when its frame appeared or changed. A move with the same frame
    // that leaves it elsewhere is the window manager's own placement while the window has not
    // yet been seen where it belongs (it is put back), and the user's after that.
    void frameChanged(bool moved)
    {
        const QMargins margins = frameMargins(m_window);
        if (margins != m_margins) {
            m_margins = margins;
            if (!m_userMoved)
                place();
        } else if (moved && !margins.isNull() && m_window->isVisible()
                   && m_window->frameGeometry().topLeft() != m_placed) {
            if (m_watch->isActive() && !m_userMoved)
                move(m_placed);
            else
                m_userMoved = true;
        }
    }

    // While a window settles after a show, the window manager may still put it elsewhere (or map
    // it by its inner corner) without a move reaching the window first: it is put back, a few
    // times at most, and the watch ends once it has stayed where it belongs for a while.
    void watchTick()
    {
        frameChanged(false);
        const bool framedNow = !m_margins.isNull() && m_window->isVisible();
        const bool there = framedNow && m_window->frameGeometry().topLeft() == m_placed;
        if (framedNow && !there && !m_userMoved && m_corrections < MaxCorrections) {
            ++m_corrections;
            move(m_placed);
        }
        m_settledTicks = there ? m_settledTicks + 1 : 0;
        if (++m_ticks < QuickTicks + SlowTicks && m_settledTicks < SettledTicks)
            m_watch->start(m_ticks < QuickTicks ? QuickMs : SlowMs);
    }

    void startWatch()
    {
        m_ticks = 0;
        m_settledTicks = 0;
        m_corrections = 0;
        m_watch->start(QuickMs);
    }

    void place()
    {
        if (m_where)
            move(m_where());
    }

    void move(QPoint at)
    {
        m_placed = at;
        m_margins = frameMargins(m_window);
        // Left first, then top, as a window is placed by hand.
        m_window->move(at.x(), m_window->y());
        m_window->move(at);
    }

    QWidget* m_window;
    std::function<QPoint()> m_where;
    QMargins m_margins;
    QPoint m_placed;
    QPoint m_left;
    bool m_userMoved = false;
    bool m_hidden = false;
    Timer* m_watch;
    int m_ticks = 0;
    int m_settledTicks = 0;
    int m_corrections = 0;
    // Ten seconds in all: closely for the first two, when a frame comes, then sparsely, so that a
    // window never framed (no window manager) does not keep the program awake meanwhile.
    static constexpr int QuickMs = 40;
    static constexpr int QuickTicks = 50;
    static constexpr int SlowMs = 250;
    static constexpr int SlowTicks = 32;
    static constexpr int SettledTicks = 10;
    static constexpr int MaxCorrections = 5;
};

} // namespace

QPoint centredTwips(double screenWidth, double screenHeight, double windowWidth, double windowHeight)
{
    return QPoint(static_cast<int>(Whole::div(screenWidth - windowWidth, 2)),
                  static_cast<int>(Whole::div(screenHeight - windowHeight, 2)));
}

void centre(QWidget* window, const ScreenMetrics& screen, Timers& timers)
{
    const ScreenMetrics* metrics = &screen;
    QPointer<QWidget> guard(window);
    keepPlaced(window, timers, [metrics, guard]() -> QPoint {
        const double tppX = metrics->twipsPerPixelX();
        const double tppY = metrics->twipsPerPixelY();
        const QSize size = guard->frameGeometry().size();
        const QPoint twips = centredTwips(metrics->widthTwips(), metrics->heightTwips(), size.width() * tppX,
                                          size.height() * tppY);
        return {static_cast<int>(std::lround(twips.x() / tppX)), static_cast<int>(std::lround(twips.y() / tppY))};
    });
}

void keepPlaced(QWidget* window, Timers& timers, std::function<QPoint()> where)
{
    FrameKeeper::of(window, timers)->keep(std::move(where));
}

} // namespace WindowPlacement
