// The help overlay's soft holes and shadow come out the same, pixel for pixel, whether the
// blur works over the whole sheet (as it once did, slowly) or over the part the shape can
// reach: shapes in the middle, against each edge and corner, partly off the sheet, tiny and
// window-wide, at the device pixel ratios desktops use.
#include "Hints/SoftMask.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// The whole-sheet way: a mask the size of the sheet, blurred column by column.
void referencePass(QImage& alpha, int radius, bool horizontal) {
    const int w = alpha.width(), h = alpha.height();
    const int lines = horizontal ? h : w;
    const int length = horizontal ? w : h;
    std::vector<int> line(static_cast<std::size_t>(length), 0);
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> uchar& {
            return horizontal ? alpha.scanLine(l)[i] : alpha.scanLine(i)[l];
        };
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = at(i);
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::size_t(std::clamp(i, 0, length - 1))];
        const int span = 2 * radius + 1;
        for (int i = 0; i < length; ++i) {
            at(i) = static_cast<uchar>(sum / span);
            sum += line[std::size_t(std::min(i + radius + 1, length - 1))] -
                   line[std::size_t(std::max(i - radius, 0))];
        }
    }
}

QImage referenceMask(const QPainterPath& path, const QSize& size, qreal ratio) {
    QImage mask(size, QImage::Format_Alpha8);
    mask.fill(0);
    {
        QPainter painter(&mask);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(ratio, ratio);
        painter.fillPath(path, Qt::black);
    }
    const int radius = std::max(1, static_cast<int>(std::lround(2.5 * ratio / 1.7)));
    for (int pass = 0; pass < 3; ++pass) {
        referencePass(mask, radius, true);
        referencePass(mask, radius, false);
    }
    mask.setDevicePixelRatio(ratio);
    return mask;
}

// A sheet as the overlay starts it: a translucent fill with an opaque band across it.
QImage sheet(const QSize& points, qreal ratio) {
    QImage image((QSizeF(points) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(QColor(20, 30, 40, 200));
    QPainter painter(&image);
    painter.fillRect(QRectF(0, points.height() / 3.0, points.width(), 40), Qt::white);
    return image;
}

struct Shape {
    const char* name;
    QPainterPath path;
};

std::vector<Shape> shapes(const QSize& points) {
    const auto rounded = [](const QRectF& r, qreal radius) {
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        return path;
    };
    const auto ellipse = [](const QRectF& r) {
        QPainterPath path;
        path.addEllipse(r);
        return path;
    };
    const qreal w = points.width(), h = points.height();
    return {
        {"a rounded hole in the middle", rounded({120.3, 80.6, 200.2, 44.9}, 7)},
        {"a pill against the left edge", rounded({0, 200, 90, 30}, 15)},
        {"a hole across the right edge", rounded({w - 40.5, 30, 90, 60}, 6)},
        {"the corner disc's shadow", ellipse({w - 61, -59, 120, 120})},
        {"a hole over the bottom left corner", rounded({-10, h - 20, 60, 50}, 4)},
        {"a hole the width of the sheet", rounded({-3, 150, w + 6, 80}, 10)},
        {"a sliver a pixel high", rounded({50, 300.25, 140, 0.7}, 0)},
        {"a hole wholly off the sheet", rounded({w + 40, 10, 30, 30}, 3)},
    };
}

TEST(SoftMaskTest, TheCutAndTheShadowMatchTheWholeSheetsPixelForPixel) {
    const QSize points(520, 360);
    const QColor shadow(0, 0, 0, 77);
    for (const qreal ratio : {1.0, 1.25, 2.0}) {
        for (const Shape& shape : shapes(points)) {
            SCOPED_TRACE(testing::Message() << shape.name << " at ratio " << ratio);
            QImage expectedCut = sheet(points, ratio);
            QImage expectedShadow = expectedCut.copy();
            const QImage whole = referenceMask(shape.path, expectedCut.size(), ratio);
            {
                QPainter painter(&expectedCut);
                painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
                painter.drawImage(QPointF(0, 0), whole);
            }
            {
                QImage tinted(expectedShadow.size(), QImage::Format_ARGB32_Premultiplied);
                tinted.setDevicePixelRatio(ratio);
                tinted.fill(shadow);
                QPainter tint(&tinted);
                tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
                tint.drawImage(QPointF(0, 0), whole);
                tint.end();
                QPainter(&expectedShadow).drawImage(QPointF(0, 0), tinted);
            }

            const SoftMask mask = SoftMask::of(shape.path, expectedCut.size(), ratio);
            QImage cut = sheet(points, ratio);
            QImage shaded = cut.copy();
            {
                QPainter painter(&cut);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                mask.cutFrom(painter);
            }
            {
                QPainter painter(&shaded);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                mask.paintThrough(painter, shadow);
            }
            EXPECT_TRUE(cut == expectedCut);
            EXPECT_TRUE(shaded == expectedShadow);
            // The shape does reach the sheet (all but the one off it): a cut that took
            // nothing away would match a sheet left alone.
            if (!mask.isEmpty()) {
                EXPECT_FALSE(cut == sheet(points, ratio));
            }
            // The mask covers far less than the sheet, where the shape is small.
            if (!mask.isEmpty() && shape.path.boundingRect().width() < points.width() / 2.0) {
                EXPECT_LT(mask.alpha().width(), expectedCut.width() / 2);
            }
        }
    }
}

} // namespace
