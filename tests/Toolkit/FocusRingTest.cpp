// The focus ring follows the keyboard's focus and nothing else: it is drawn only around the
// control that has its window's focus now.
#include "Toolkit/FocusRing.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The control the ring is drawn around, none when no ring is shown.
QWidget* ringed() {
    const FocusRing* ring = FocusRing::ring();
    return ring && ring->isVisible() ? ring->target() : nullptr;
}

struct FocusRingTest : ::testing::Test {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // A panel of two buttons, then two buttons of the window itself, in Tab order.
    QWidget* panel = new QWidget(window.get());
    WhiteTitleButton* inPanel = button(panel, 0);
    WhiteTitleButton* alsoInPanel = button(panel, 1);
    WhiteTitleButton* outside = button(window.get(), 2);
    WhiteTitleButton* last = button(window.get(), 3);

    static WhiteTitleButton* button(QWidget* parent, int index) {
        auto* b = new WhiteTitleButton(parent);
        b->setTitle(QStringLiteral("Button %1").arg(index));
        b->setGeometry(10 + 90 * index, 10, 80, 24);
        b->takeTabFocus();
        return b;
    }

    void SetUp() override {
        panel->setGeometry(0, 0, 200, 50);
        window->resize(400, 60);
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }

    // Tab until |target| has the focus, as the user does.
    static void tabTo(QWidget* target) {
        // The window's activation may have put the focus there without a ring.
        if (target->hasFocus() && ringed() != target)
            target->clearFocus();
        for (int i = 0; i < 8 && QApplication::focusWidget() != target; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget()
                                                        : target->window(),
                            Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), target);
        QCoreApplication::processEvents();
        ASSERT_EQ(ringed(), target);
    }
};

TEST_F(FocusRingTest, ControlsThatGoAwayTakeTheRingWithThem) {
    // The ringed control's panel hidden (a panel sliding away, a screen swapped out): the
    // toolkit hands the focus to the next control, which gets no ring from that.
    tabTo(inPanel);
    panel->hide();
    EXPECT_EQ(QApplication::focusWidget(), outside);
    EXPECT_EQ(ringed(), nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(ringed(), nullptr) << "not put back around the control the focus fell to";

    // The ringed control hidden itself, and deleted.
    panel->show();
    tabTo(outside);
    outside->hide();
    EXPECT_EQ(ringed(), nullptr);
    outside->show();
    tabTo(last);
    delete last;
    last = nullptr;
    EXPECT_EQ(ringed(), nullptr);
    EXPECT_FALSE(FocusRing::ring()->isVisible());

    // Tab after all that rings again.
    tabTo(outside);
    EXPECT_EQ(ringed(), outside);
}

TEST_F(FocusRingTest, TheFocusMovedWithoutAKeyTakesTheRingAway) {
    // The focus moved by the program while the mouse was last used, and by a click.
    const QPoint somewhere(300, 50);
    for (Qt::FocusReason reason : {Qt::OtherFocusReason, Qt::MouseFocusReason}) {
        tabTo(inPanel);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, somewhere);
        alsoInPanel->setFocus(reason);
        EXPECT_EQ(ringed(), nullptr) << "reason " << reason;
    }
    // The focus cleared.
    tabTo(inPanel);
    inPanel->clearFocus();
    EXPECT_EQ(ringed(), nullptr);

    // Another window coming to the front leaves the ring in this one.
    tabTo(alsoInPanel);
    QWidget other;
    other.resize(100, 100);
    other.show();
    QApplication::setActiveWindow(&other);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    QApplication::setActiveWindow(window.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    EXPECT_EQ(ringed(), alsoInPanel);
}

} // namespace
