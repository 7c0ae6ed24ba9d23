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
// beyond the rounded corner, some darkness just outside the straight edges, on every side. Of
// its picture it keeps only the bands along the edges.
TEST(ViewShadowTest, PaintsARimAroundTheRoundedShapeOnly) {
    QWidget parent;
    parent.resize(800, 500);
    auto* view = new QWidget(&parent);
    view->setGeometry(50, 40, 600, 350);
    ViewShadow* shadow = ViewShadow::attach(view, QColor(0, 0, 0, 128), 1.0, 15.0);
    parent.show();
    EXPECT_EQ(shadow->keptBytes(), 0);
    // What it paints, over nothing (no background of its own).
    const qreal ratio = shadow->devicePixelRatioF();
    QImage painted((QSizeF(shadow->size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    painted.setDevicePixelRatio(ratio);
    painted.fill(Qt::transparent);
    static_cast<QWidget*>(shadow)->render(&painted, QPoint(), QRegion(), QWidget::RenderFlags());
    const int m = shadow->margin();
    const auto alpha = [&](qreal x, qreal y) {
        return qAlpha(painted.pixel(int(x * ratio), int(y * ratio)));
    };
    const int w = 600 + 2 * m;
    const int h = 350 + 2 * m;
    EXPECT_EQ(alpha(m + 300, m + 175), 0) << "inside the view";
    for (const QPointF corner :
         {QPointF(0, 0), QPointF(w - 1, 0), QPointF(0, h - 1), QPointF(w - 1, h - 1)})
        EXPECT_EQ(alpha(corner.x(), corner.y()), 0) << "beyond a corner";
    EXPECT_EQ(alpha(m + 2, m + 2), 0) << "in the rounded-off corner";
    // Inside the view's rectangle, just outside its rounded corner.
    EXPECT_GT(alpha(m + 4, m + 4), 0) << "along the rounded corner";
    EXPECT_GT(alpha(w - m - 5, h - m - 5), 0) << "along the opposite rounded corner";
    EXPECT_EQ(alpha(w - m - 3, h - m - 3), 0) << "in the opposite rounded-off corner";
    EXPECT_GT(alpha(m - 1, m + 175), 0) << "left of the left edge";
    EXPECT_GT(alpha(w - m, m + 175), 0) << "right of the right edge";
    EXPECT_GT(alpha(m + 300, m - 1), 0) << "above the top edge";
    EXPECT_GT(alpha(m + 300, h - m), 0) << "under the bottom edge";
    EXPECT_LE(alpha(m - 1, m + 175), 128);
    const qsizetype whole = qsizetype(w * ratio) * qsizetype(h * ratio) * 4;
    EXPECT_GT(shadow->keptBytes(), 0);
    EXPECT_LT(shadow->keptBytes(), whole / 4);
}

} // namespace
