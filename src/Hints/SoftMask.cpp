#include "Hints/SoftMask.h"

#include <QColor>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

// One box pass of |radius| along every row of |alpha|; the ends repeat their edge pixel.
void blurRows(QImage& alpha, int radius) {
    const int w = alpha.width();
    const int span = 2 * radius + 1;
    std::vector<int> line(std::size_t(w), 0);
    for (int y = 0; y < alpha.height(); ++y) {
        uchar* row = alpha.scanLine(y);
        for (int i = 0; i < w; ++i)
            line[std::size_t(i)] = row[i];
        int sum = 0;
        for (int i = -radius; i <= radius; ++i)
            sum += line[std::size_t(std::clamp(i, 0, w - 1))];
        for (int i = 0; i < w; ++i) {
            row[i] = static_cast<uchar>(sum / span);
            sum += line[std::size_t(std::min(i + radius + 1, w - 1))] -
                   line[std::size_t(std::max(i - radius, 0))];
        }
    }
}

// The same pass down every column, worked row by row (a sum per column) so that it reads
// the image in the order it lies in memory.
void blurColumns(QImage& alpha, int radius) {
    const int w = alpha.width(), h = alpha.height();
    const int span = 2 * radius + 1;
    std::vector<uchar> source(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        std::memcpy(source.data() + std::size_t(y) * std::size_t(w), alpha.constScanLine(y),
                    std::size_t(w));
    const auto sourceRow = [&](int y) { return source.data() + std::size_t(y) * std::size_t(w); };
    std::vector<int> sums(std::size_t(w), 0);
    for (int i = -radius; i <= radius; ++i) {
        const uchar* row = sourceRow(std::clamp(i, 0, h - 1));
        for (int x = 0; x < w; ++x)
            sums[std::size_t(x)] += row[x];
    }
    for (int y = 0; y < h; ++y) {
        uchar* out = alpha.scanLine(y);
        for (int x = 0; x < w; ++x)
            out[x] = static_cast<uchar>(sums[std::size_t(x)] / span);
        const uchar* entering = sourceRow(std::min(y + radius + 1, h - 1));
        const uchar* leaving = sourceRow(std::max(y - radius, 0));
        for (int x = 0; x < w; ++x)
            sums[std::size_t(x)] += entering[x] - leaving[x];
    }
}

constexpr int kPasses = 3;

} // namespace

int SoftMask::blurRadius(qreal ratio) {
    // A shadow's radius of 5 points is a Gaussian of about 2.5 points; three box passes of
    // this radius come close to it.
    return std::max(1, static_cast<int>(std::lround(2.5 * ratio / 1.7)));
}

SoftMask SoftMask::of(const QPainterPath& path, const QSize& sheetSize, qreal ratio) {
    SoftMask mask;
    const int radius = blurRadius(ratio);
    // The antialiased fill touches the pixels of the path's bounds (one more for safety);
    // every pass spreads it by the radius. A pixel beyond that reach is 0 after each pass,
    // so the mask's own edges repeat 0 where the sheet's pixels would be 0 too.
    const int reach = kPasses * radius + 2;
    const QRectF bounds = path.boundingRect();
    const QRect area = QRectF(bounds.x() * ratio, bounds.y() * ratio, bounds.width() * ratio,
                              bounds.height() * ratio)
                           .toAlignedRect()
                           .adjusted(-reach, -reach, reach, reach) &
                       QRect(QPoint(0, 0), sheetSize);
    if (area.isEmpty())
        return mask;
    QImage alpha(area.size(), QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter painter(&alpha);
        painter.setRenderHint(QPainter::Antialiasing);
        // Whole device pixels: the fill lands on the same pixels as on the whole sheet.
        painter.translate(-area.x(), -area.y());
        painter.scale(ratio, ratio);
        painter.fillPath(path, Qt::black);
    }
    for (int pass = 0; pass < kPasses; ++pass) {
        blurRows(alpha, radius);
        blurColumns(alpha, radius);
    }
    alpha.setDevicePixelRatio(ratio);
    mask.m_alpha = std::move(alpha);
    mask.m_offset = area.topLeft();
    return mask;
}

void SoftMask::drawAt(QPainter& painter, const QImage& image) const {
    painter.drawImage(QPointF(m_offset) / m_alpha.devicePixelRatio(), image);
}

void SoftMask::cutFrom(QPainter& painter) const {
    if (isEmpty())
        return;
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    drawAt(painter, m_alpha);
    painter.restore();
}

void SoftMask::paintThrough(QPainter& painter, const QColor& colour) const {
    if (isEmpty())
        return;
    QImage tinted(m_alpha.size(), QImage::Format_ARGB32_Premultiplied);
    tinted.setDevicePixelRatio(m_alpha.devicePixelRatio());
    tinted.fill(colour);
    {
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(QPointF(0, 0), m_alpha);
    }
    drawAt(painter, tinted);
}
