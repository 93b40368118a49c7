// Volumes asked on workers: the volumes may go, at exit, while a worker is stuck on a hung mount.
#include "FakeVolumes.h"

#include <QTest>

#include <cstring>
#include <new>

using namespace std::chrono_literals;

class tst_Volumes : public QObject
{
    Q_OBJECT

private slots:
    // The worker comes back from the mount after the volumes are gone and touches nothing of
    // theirs. Their memory is wiped as freed memory may be reused, so that a worker reaching
    // back into them fails here too, not only under AddressSanitizer or valgrind.
    void destroyedWhileAsked()
    {
        alignas(FakeVolumes) unsigned char place[sizeof(FakeVolumes)];
        auto* volumes = new (place) FakeVolumes;
        const std::shared_ptr<FakeVolumes::State> state = volumes->state();
        const VolumeSpace home = volumes->spaces["/home"];
        volumes->hold();
        QCOMPARE(queryWithin(*volumes, "/home", 50ms), VolumeSpace{});
        QCOMPARE(state->running(), 1);

        volumes->~FakeVolumes();
        std::memset(place, 0xA5, sizeof place);
        state->release();
        QTRY_COMPARE_WITH_TIMEOUT(state->running(), 0, 30000);

        // The stuck query is over for good: new volumes in the same place ask the same mount
        // point again, rather than taking it for still stuck.
        auto* again = new (place) FakeVolumes;
        QTRY_COMPARE_WITH_TIMEOUT(queryWithin(*again, "/home", 5s), home, 30000);
        again->~FakeVolumes();
    }
};

QTEST_GUILESS_MAIN(tst_Volumes)
#include "tst_volumes.moc"
