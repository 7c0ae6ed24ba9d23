#include "Toolkit/ViewShadow.h"

#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QWidget>

#include <gtest/gtest.h>

namespace {

int stackIndex(const QWidget* widget) {
    return int(widget->parentWidget()->children().indexOf(const_cast<QWidget*>(widget)));
}

// The shadow stays right behind its view wherever the view goes, and goes with it.
TEST(ViewShadowTest, FollowsItsViewsFrameVisibilityAndStacking) {
    QWidget parent;
    parent.resize(400, 300);
    auto* view = new QWidget(&parent);
    view->setGeometry(50, 40, 200, 100);
    auto* other = new QWidget(&parent);
    ViewShadow* shadow = ViewShadow::attach(view, QColor(0, 0, 0, 128), 1.0, 15.0);
    parent.show();
    const int m = shadow->margin();
    ASSERT_GT(m, 0);
    EXPECT_EQ(shadow->geometry(), view->geometry().adjusted(-m, -m, m, m));
    EXPECT_TRUE(shadow->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(shadow->acceptDrops());

    view->setGeometry(10, 20, 300, 150);
    EXPECT_EQ(shadow->geometry(), QRect(10 - m, 20 - m, 300 + 2 * m, 150 + 2 * m));
    view->hide();
    EXPECT_FALSE(shadow->isVisible());
    view->show();
    EXPECT_TRUE(shadow->isVisible());
    for (auto move : {&QWidget::lower, &QWidget::raise}) {
        (view->*move)();
        EXPECT_EQ(stackIndex(shadow) + 1, stackIndex(view));
    }
    other->raise();
    EXPECT_LT(stackIndex(shadow), stackIndex(view));

    QPointer<ViewShadow> kept = shadow;
    delete view;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(kept.isNull());
}

// What it paints is the blurred outline's rim alone: nothing inside the view's shape, nothing
// beyond the rounded corner, some darkness just outside the straight edges.
TEST(ViewShadowTest, PaintsARimAroundTheRoundedShapeOnly) {
    QWidget parent;
    parent.resize(400, 300);
    auto* view = new QWidget(&parent);
    view->setGeometry(50, 40, 200, 100);
    ViewShadow* shadow = ViewShadow::attach(view, QColor(0, 0, 0, 128), 1.0, 15.0);
    parent.show();
    (void)parent.grab();
    const QImage& picture = shadow->picture();
    ASSERT_FALSE(picture.isNull());
    const int m = shadow->margin();
    const qreal ratio = picture.devicePixelRatio();
    const auto alpha = [&](qreal x, qreal y) {
        return qAlpha(picture.pixel(int(x * ratio), int(y * ratio)));
    };
    EXPECT_EQ(alpha(m + 100, m + 50), 0) << "inside the view";
    EXPECT_EQ(alpha(0, 0), 0) << "beyond the corner";
    EXPECT_EQ(alpha(m + 2, m + 2), 0) << "in the rounded-off corner";
    EXPECT_GT(alpha(m - 1, m + 50), 0) << "left of the left edge";
    EXPECT_GT(alpha(m + 100, m + 100), 0) << "under the bottom edge";
    EXPECT_LE(alpha(m - 1, m + 50), 128);
}

} // namespace
