#include "Toolkit/AnimationClock.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace {

class AnimationClockTest : public ::testing::Test {
protected:
    void TearDown() override { clock().setMode(AnimationClock::Mode::Real); }
    static AnimationClock& clock() { return AnimationClock::instance(); }
};

TEST_F(AnimationClockTest, ManualTimeRunsDueStepsInDeadlineOrderOnly) {
    clock().setMode(AnimationClock::Mode::Manual);
    QObject owner;
    std::vector<int> order;
    clock().after(300, &owner, [&] { order.push_back(300); });
    clock().after(100, &owner, [&] { order.push_back(100); });
    const auto cancelled = clock().after(200, &owner, [&] { order.push_back(200); });
    clock().cancel(cancelled);

    clock().advance(99);
    EXPECT_TRUE(order.empty());
    clock().advance(1);
    EXPECT_EQ(order, std::vector<int>({100}));
    clock().advance(500);
    EXPECT_EQ(order, std::vector<int>({100, 300}));
    EXPECT_EQ(clock().now(), 600);
}

TEST_F(AnimationClockTest, RepeatingTickFiresOncePerIntervalAndStopsWithItsOwner) {
    clock().setMode(AnimationClock::Mode::Manual);
    int ticks = 0;
    auto owner = std::make_unique<QObject>();
    const auto handle = clock().every(22, owner.get(), [&] { ++ticks; });
    clock().advance(22 * 5);
    EXPECT_EQ(ticks, 5);
    owner.reset();
    clock().advance(22 * 5);
    EXPECT_EQ(ticks, 5);
    EXPECT_FALSE(clock().isPending(handle));
}

TEST_F(AnimationClockTest, AStepScheduledByAStepRunsWhenItsOwnTimeComes) {
    clock().setMode(AnimationClock::Mode::Manual);
    QObject owner;
    std::vector<qint64> times;
    clock().after(100, &owner, [&] {
        times.push_back(clock().now());
        clock().after(50, &owner, [&] { times.push_back(clock().now()); });
    });
    clock().advance(1000);
    EXPECT_EQ(times, std::vector<qint64>({100, 150}));
}

TEST_F(AnimationClockTest, InstantModeRunsDelayedStepsOnTheNextTurn) {
    clock().setMode(AnimationClock::Mode::Instant);
    QObject owner;
    bool ran = false;
    clock().after(3000, &owner, [&] { ran = true; });
    EXPECT_FALSE(ran);
    ASSERT_TRUE(TestSupport::waitFor([&] { return ran; }, 1000));
}

TEST_F(AnimationClockTest, AnimationsFollowTheClockAndFinish) {
    for (const auto mode : {AnimationClock::Mode::Manual, AnimationClock::Mode::Instant}) {
        clock().setMode(mode);
        QVariantAnimation animation;
        animation.setStartValue(0.0);
        animation.setEndValue(1.0);
        animation.setDuration(700);
        bool finished = false;
        QObject::connect(&animation, &QVariantAnimation::finished, [&] { finished = true; });
        clock().start(&animation);
        if (mode == AnimationClock::Mode::Manual) {
            clock().advance(350);
            EXPECT_NEAR(animation.currentValue().toDouble(), 0.5, 1e-9);
            EXPECT_FALSE(finished);
            clock().advance(350);
        }
        EXPECT_DOUBLE_EQ(animation.currentValue().toDouble(), 1.0);
        EXPECT_TRUE(finished);
    }
}

// Counts the timer events that reach QTimer objects (the clock's steps run on them).
class StepTimerEvents : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Timer && qobject_cast<QTimer*>(watched))
            ++count;
        return false;
    }
};

// Counts its own timer's events: a measure of the periods an event loop went through,
// which no filter on QTimer objects sees.
class Periods : public QObject {
public:
    explicit Periods(int ms) { startTimer(ms, Qt::PreciseTimer); }
    int count = 0;
    std::function<void()> onPeriod;

protected:
    void timerEvent(QTimerEvent*) override {
        ++count;
        if (onPeriod)
            onPeriod();
    }
};

TEST_F(AnimationClockTest, ACancelledTickStopsAtOnceEvenUnderANestedLoop) {
    // A cancel made from an event handler while the handler then waits in a loop of its own
    // (a dialog, a wait for work) is the case where the timer's deferred delete never comes.
    clock().setMode(AnimationClock::Mode::Real);
    QObject owner;
    int ticks = 0;
    const AnimationClock::Handle tick = clock().every(5, &owner, [&] { ++ticks; });
    ASSERT_TRUE(TestSupport::waitFor([&] { return ticks >= 2; }, 2000));
    StepTimerEvents events;
    int ticksAfterCancel = -1;
    int periodsUnderTheLoop = 0;
    QEventLoop outer;
    QTimer::singleShot(0, &outer, [&] {
        clock().cancel(tick);
        EXPECT_FALSE(clock().isPending(tick));
        const int ticksAtCancel = ticks;
        QCoreApplication::instance()->installEventFilter(&events);
        // Sixteen of the tick's periods, as the nested loop itself goes through them: a timer
        // left running is due at each and shows here, however slowly the machine runs.
        QEventLoop nested;
        Periods periods(5);
        periods.onPeriod = [&] {
            if (periods.count == 16)
                nested.quit();
        };
        nested.exec();
        periodsUnderTheLoop = periods.count;
        QCoreApplication::instance()->removeEventFilter(&events);
        ticksAfterCancel = ticks - ticksAtCancel;
        outer.quit();
    });
    outer.exec();
    EXPECT_EQ(periodsUnderTheLoop, 16);
    EXPECT_EQ(ticksAfterCancel, 0);
    EXPECT_EQ(events.count, 0);

    // The control: a tick not cancelled keeps waking its timer under the same kind of loop.
    int running = 0;
    const AnimationClock::Handle control = clock().every(5, &owner, [&] { ++running; });
    StepTimerEvents controlEvents;
    QCoreApplication::instance()->installEventFilter(&controlEvents);
    QEventLoop wait;
    Periods periods(5);
    periods.onPeriod = [&] {
        if (controlEvents.count > 3 || periods.count >= 2000)
            wait.quit();
    };
    wait.exec();
    QCoreApplication::instance()->removeEventFilter(&controlEvents);
    clock().cancel(control);
    EXPECT_GT(controlEvents.count, 3);
    EXPECT_GT(running, 3);
}

} // namespace
