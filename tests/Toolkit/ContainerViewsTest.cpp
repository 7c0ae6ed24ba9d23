/*
 * Checks toolkit views through their static layout arithmetic, their painting and their handling
 * of pointer events. ImageWithBadgeView's badge and view widths are checked first as pure
 * functions, then through the setter that lays a real view out. The painting tests share render,
 * which fills a ground colour before drawing, so a sampled pixel still equal to the ground is one
 * the view left unpainted. The mask, hit-test and drag tests build real widget trees and deliver
 * real or synthesised mouse events to them.
 */
#include "Toolkit/Backgrounds.h"
#include "Toolkit/ColoredView.h"
#include "Toolkit/DraggableWindow.h"
#include "Toolkit/ImageWithBadgeView.h"
#include "Toolkit/Palette.h"
#include "Toolkit/UMViewWithIgnoreDrag.h"
#include "Toolkit/ViewMasks.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleHints>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The rows pin the rule case by case: no badge for a count of zero or less, 18 for single digits
// with a label narrower than 16, always 24 for two digits, otherwise the label plus 10, rounded
// (150 with 20.6 gives 30.6, so 31).
TEST(ImageWithBadgeViewTest, BadgeWidthsFollowTheCountsAndTheirLabels) {
    const struct {
        int count;
        qreal labelWidth;
        qreal expected;
    } cases[] = {
        {0, 0, 0},       // no badge
        {-3, 7, 0},      // no badge for a negative count either
        {5, 7.2, 18},    // a narrow label
        {9, 15.9, 18},   // still narrower than 16
        {12, 14, 24},    // two digits: always 24
        {99, 30, 24},    //
        {150, 20.3, 30}, // label + 10, rounded
        {150, 20.6, 31}, //
        {1000, 16, 26},  // exactly 16 is not narrower
    };
    // Streaming the count and label width names the failing row, since the loop gives every row
    // the same source line.
    for (const auto& c : cases)
        EXPECT_EQ(ImageWithBadgeView::badgeWidth(c.count, c.labelWidth), c.expected)
            << c.count << " with a label " << c.labelWidth << " wide";
}

TEST(ImageWithBadgeViewTest, TheViewGrowsOnlyWhenBothBadgesNeedTheRoom) {
    // All cases fit the larger of 39 and first + 13 + second + 1: (0, 18) gives 32, so 39; (0, 26)
    // gives 40; (0, 25) gives exactly 39.
    EXPECT_EQ(ImageWithBadgeView::viewWidth(0, 0), 39);
    EXPECT_EQ(ImageWithBadgeView::viewWidth(0, 18), 39);
    EXPECT_EQ(ImageWithBadgeView::viewWidth(18, 24), 18 + 13 + 24 + 1);
    EXPECT_EQ(ImageWithBadgeView::viewWidth(0, 26), 40) << "26 + 1 is over 26";
    EXPECT_EQ(ImageWithBadgeView::viewWidth(0, 25), 39);
    // With the flag false the badge sits 3 in from the right edge, 39 - 18 - 3 = 18; with it true
    // a 24-wide badge in a 56-wide view sits at 14.
    EXPECT_EQ(ImageWithBadgeView::selectedBadgeX(56, 24, true), 14);
    EXPECT_EQ(ImageWithBadgeView::selectedBadgeX(39, 18, false), 39 - 18 - 3);
}

TEST(ImageWithBadgeViewTest, SettingTheCountsLaysTheViewOut) {
    ImageWithBadgeView view;
    // The height set here is the one the setter must keep; only the width is recomputed.
    view.resize(39, 36);
    view.setImageWithSelectedBadgeNumberAndSimilarSelectedBadgeNumber(QPixmap(), 0, 0);
    EXPECT_EQ(view.width(), 39);
    EXPECT_EQ(view.badgeLabelWidth(), 0);

    view.setImageWithSelectedBadgeNumberAndSimilarSelectedBadgeNumber(QPixmap(), 5, 0);
    // A count of 5 alone gives an 18-wide badge, and 0 + 13 + 18 + 1 = 32 stays under 39, so the
    // view keeps its width.
    EXPECT_EQ(view.badgeLabelWidth(), 18);
    EXPECT_EQ(view.width(), 39);

    view.setImageWithSelectedBadgeNumberAndSimilarSelectedBadgeNumber(QPixmap(), 12, 3);
    EXPECT_EQ(view.badgeLabelWidth(), 24);
    EXPECT_EQ(view.similarBadgeLabelWidth(), 18);
    // Counts 12 and 3 give badges of 24 and 18, the same pair as viewWidth(18, 24) above, so the
    // view grows to 56.
    EXPECT_EQ(view.width(), 56);
    EXPECT_EQ(view.height(), 36) << "the height never changes";

    view.setImageWithSelectedBadgeNumberAndSimilarSelectedBadgeNumber(QPixmap(), 0, 0);
    EXPECT_EQ(view.width(), 39);
}

QImage render(QWidget& widget, const QColor& ground) {
    QImage image(widget.size(), QImage::Format_ARGB32);
    image.fill(ground);
    // Only DrawChildren is passed, not DrawWindowBackground, so Qt paints no background of its own
    // and any colour other than the ground comes from the view's paint code.
    widget.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

TEST(ColoredViewTest, FillsWithItsColourAndDrawsNothingWithout) {
    ColoredView view;
    view.resize(20, 10);
    // With no colour set the view must draw nothing, so its centre stays the ground; badgeColor
    // serves only as a known, recognisable ground.
    const QColor ground = Palette::badgeColor();
    EXPECT_EQ(render(view, ground).pixelColor(10, 5), ground);
    view.setColor(Palette::selectedRowColor());
    EXPECT_EQ(render(view, ground).pixelColor(10, 5), Palette::selectedRowColor());
}

TEST(BackgroundsTest, EachBackgroundPaintsItsBandsInTheirGreys) {
    const QColor ground(255, 0, 0);
    const auto grey = [](int level) { return QColor(level, level, level); };
    // One level of tolerance allows for gradient rounding, and equal channels rule out the red
    // ground, which no grey can match.
    const auto isGrey = [](const QColor& c, int level) {
        return std::abs(c.red() - level) <= 1 && c.red() == c.green() && c.green() == c.blue();
    };
    {
        ViewWithCommonBackground view;
        view.resize(20, 10);
        EXPECT_EQ(render(view, ground).pixelColor(10, 5), grey(70));
    }
    {
        // Grey 79, darkened along the top by the shadow; the layer's border goes round it all.
        GrayContainerView view;
        view.resize(40, 30);
        QImage image = render(view, ground);
        // The interior is flat grey 79, while the top row is darker than 79 because of the shadow.
        EXPECT_EQ(image.pixelColor(20, 20), grey(79));
        EXPECT_LT(image.pixelColor(20, 0).red(), 79);
        view.setLayerBorder(grey(60), 1.0, 3.0);
        image = render(view, ground);
        // After the border is set, the bottom row (y 29) and the left column (x 0) show grey 60,
        // and the interior is unchanged.
        EXPECT_TRUE(isGrey(image.pixelColor(20, 29), 60))
            << image.pixelColor(20, 29).name().toStdString();
        EXPECT_TRUE(isGrey(image.pixelColor(0, 15), 60));
        EXPECT_EQ(image.pixelColor(20, 20), grey(79));
    }
    {
        // A light line along the top over the textured body.
        BottombarBackgroundView view;
        view.resize(40, 20);
        const QImage image = render(view, ground);
        // Row 0 is the light line; row 10 is the textured body, which is neither the line's grey
        // nor the ground.
        EXPECT_EQ(image.pixelColor(20, 0), grey(133));
        EXPECT_NE(image.pixelColor(20, 10), ground);
        EXPECT_NE(image.pixelColor(20, 10), grey(133));
    }
    {
        // From the bottom up: the 24-point band from grey 70 to 87, the line of grey 74, then
        // the textured body.
        ToolbarBackgroundView view;
        view.resize(40, 100);
        const QImage image = render(view, ground);
        // In a view 100 tall the band covers rows 76 to 99 (100 - 24 = 76): about 70 at the bottom
        // row and about 87 at its top, with the line of grey 74 just above at row 75.
        EXPECT_TRUE(isGrey(image.pixelColor(20, 99), 70));
        EXPECT_TRUE(isGrey(image.pixelColor(20, 76), 87));
        EXPECT_EQ(image.pixelColor(20, 75), grey(74));
        EXPECT_NE(image.pixelColor(20, 40), ground);
        EXPECT_NE(image.pixelColor(20, 40), grey(74));
    }
}

TEST(ViewMasksTest, FixAndFreeOperationsSetTheirBits) {
    QWidget parent;
    QWidget child(&parent);
    // applyAllMasks sets only the two sizable bits, removeAllMasks only the four margin bits.
    ViewMasks::applyAllMasks(&child);
    EXPECT_EQ(ViewMasks::autoresizingMask(&child),
              unsigned(ViewMasks::WidthSizable | ViewMasks::HeightSizable));
    ViewMasks::removeAllMasks(&child);
    EXPECT_EQ(ViewMasks::autoresizingMask(&child),
              unsigned(ViewMasks::MinXMargin | ViewMasks::MaxXMargin | ViewMasks::MinYMargin |
                       ViewMasks::MaxYMargin));
    // From the four margins, fixing the bottom edge clears MinYMargin and freeing the height adds
    // HeightSizable; the other bits stay as removeAllMasks left them.
    ViewMasks::fixBottomEdge(&child, true);
    ViewMasks::fixHeight(&child, false);
    EXPECT_EQ(ViewMasks::autoresizingMask(&child),
              unsigned(ViewMasks::MinXMargin | ViewMasks::MaxXMargin | ViewMasks::MaxYMargin |
                       ViewMasks::HeightSizable));
}

TEST(ViewMasksTest, ChildrenFollowTheirParentByTheirMasks) {
    QWidget parent;
    parent.resize(200, 100);
    QWidget stretching(&parent);
    stretching.setGeometry(10, 10, 180, 80);
    ViewMasks::applyAllMasks(&stretching);
    QWidget floating(&parent);
    floating.setGeometry(50, 20, 100, 60);
    ViewMasks::removeAllMasks(&floating);
    QWidget bottomBar(&parent); // keeps its height and sticks to the bottom edge
    bottomBar.setGeometry(0, 80, 200, 20);
    ViewMasks::setAutoresizingMask(&bottomBar, ViewMasks::WidthSizable | ViewMasks::MaxYMargin);
    parent.show();

    // The parent grows by 100 each way: the stretching child takes it all in its size, the
    // floating one splits it between its two margins (50 + 50 = 100, 20 + 50 = 70), and the bottom
    // bar moves down by 100 and widens by 100.
    parent.resize(300, 200);
    EXPECT_EQ(stretching.geometry(), QRect(10, 10, 280, 180));
    EXPECT_EQ(floating.geometry(), QRect(100, 70, 100, 60)) << "the change is shared evenly";
    EXPECT_EQ(bottomBar.geometry(), QRect(0, 180, 300, 20));
}

// A child that must stay reachable while its disabled container swallows the pointer.
class Reachable final : public QPushButton, public UMViewWithHitTestCantBeIgnored {
public:
    explicit Reachable(QWidget* parent) : QPushButton(parent) {}
    // The field lets the test switch the override mid-test, so one widget covers both answers.
    bool skipsMouseEvents() const override { return skips; }
    bool skips = false;
};

TEST(UMViewWithHitTestTest, ADisabledViewSwallowsClicksExceptOnViewsThatCannotBeIgnored) {
    UMViewWithHitTest view;
    view.resize(200, 100);
    auto* plain = new QPushButton(&view);
    plain->setGeometry(0, 0, 80, 40);
    auto* reachable = new Reachable(&view);
    reachable->setGeometry(100, 0, 80, 40);
    view.show();
    QSignalSpy plainClicks(plain, &QPushButton::clicked);
    QSignalSpy reachableClicks(reachable, &QPushButton::clicked);

    // Disabled, the container must eat the plain button's click but pass the reachable one's,
    // until that button says it skips mouse events.
    view.setDisabled(true);
    QTest::mouseClick(plain, Qt::LeftButton);
    QTest::mouseClick(reachable, Qt::LeftButton);
    EXPECT_EQ(plainClicks.count(), 0);
    EXPECT_EQ(reachableClicks.count(), 1);
    reachable->skips = true;
    QTest::mouseClick(reachable, Qt::LeftButton);
    EXPECT_EQ(reachableClicks.count(), 1);

    // Enabling the view again must restore ordinary delivery to the plain button.
    view.setDisabled(false);
    QTest::mouseClick(plain, Qt::LeftButton);
    EXPECT_EQ(plainClicks.count(), 1);
}

TEST(DraggableWindowTest, ADragFromAViewThatIgnoresDragsNeverStarts) {
    DraggableWindow window;
    window.resize(300, 200);
    auto* ignoring = new UMViewWithIgnoreDrag(&window);
    ignoring->setGeometry(0, 0, 100, 100);
    window.show();
    // A press on a view that ignores drags must not record a start point, while a press on the
    // window itself records the press position and the release clears it.
    QTest::mousePress(ignoring, Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_TRUE(window.initialLocation().isNull());
    QTest::mouseRelease(ignoring, Qt::LeftButton, {}, QPoint(10, 10));

    QTest::mousePress(&window, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_EQ(window.initialLocation(), QPoint(150, 150));
    QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_TRUE(window.initialLocation().isNull());
}

// Where the window system has no move of its own (here the offscreen platform), the window
// follows the pointer itself, and also only once the pointer has gone a drag's distance.
TEST(DraggableWindowTest, TheWindowFollowsOnlyPastTheDragDistanceAndThenAllTheWay) {
    const int distance = QGuiApplication::styleHints()->startDragDistance();
    // Later moves step by distance - 1 and by (2, 1), which must stay short of a drag, so the
    // distance has to be over 2.
    ASSERT_GT(distance, 2);
    DraggableWindow window;
    window.setGeometry(200, 150, 300, 200);
    window.show();
    const QPoint start = window.pos();
    const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
        // Moves carry NoButton as the changed button and report the held buttons separately; the
        // global position is mapped from the window's current place, so it tracks the window once
        // it moves.
        QMouseEvent event(type, at, window.mapToGlobal(at),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(&window, &event);
    };
    const QPoint pressed(100, 100);
    send(QEvent::MouseButtonPress, pressed, Qt::LeftButton);
    send(QEvent::MouseMove, pressed + QPoint(distance - 1, 0), Qt::LeftButton);
    EXPECT_EQ(window.pos(), start) << "a tremble short of a drag";
    send(QEvent::MouseMove, pressed + QPoint(distance, 0), Qt::LeftButton);
    // On reaching the drag distance, the window jumps by the whole offset, not by the part beyond
    // the threshold.
    EXPECT_EQ(window.pos(), start + QPoint(distance, 0));
    // The pointer goes on by less than a drag's distance: the window keeps following.
    send(QEvent::MouseMove, pressed + QPoint(2, 1), Qt::LeftButton);
    // Local (2, 1) is mapped through the window already moved by distance, so the pointer is
    // (distance + 2, 1) from the press in screen terms, and the window follows by that.
    EXPECT_EQ(window.pos(), start + QPoint(distance + 2, 1));
    send(QEvent::MouseButtonRelease, pressed, Qt::NoButton);

    // A move without the button held moves nothing.
    const QPoint released = window.pos();
    send(QEvent::MouseButtonPress, pressed, Qt::LeftButton);
    // The press starts a drag, but a move reporting no held button must leave the window where it
    // is.
    send(QEvent::MouseMove, pressed + QPoint(3 * distance, 0), Qt::NoButton);
    EXPECT_EQ(window.pos(), released);
    send(QEvent::MouseButtonRelease, pressed, Qt::NoButton);
}

TEST(DraggableWindowTest, AWindowTallerThanTheScreenIsClampedVertically) {
    const QRect visible(0, 30, 1280, 770);
    // A frame 900 tall against a visible height of 770 is set to the visible top and height, and
    // its x and width are untouched.
    EXPECT_EQ(DraggableWindow::constrainFrameRect(QRect(100, 0, 600, 900), visible),
              QRect(100, 30, 600, 770));
    // This frame reaches y 1200, below the visible bottom at 800, yet is left alone: being 700
    // tall, it fits the height.
    EXPECT_EQ(DraggableWindow::constrainFrameRect(QRect(100, 500, 600, 700), visible),
              QRect(100, 500, 600, 700))
        << "a window that fits is left where it is";
}

} // namespace
