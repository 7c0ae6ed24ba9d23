/*
 * Animates and paints the scan screen's bar chart. Setters only store targets. The two update
 * operations compute a step per tick, and timers on the animation clock then call tick or
 * tickDuplicates every 22 ms until every value stands on its target, each pass marking the cached
 * image dirty. paintEvent redraws that image with drawScanChart only when it is dirty or the pixel
 * size changed, then draws sliding stripe tiles over it, clipped to each bar's candyFrame, which
 * drawScanChart recomputes. Phantom bars glide between random heights on their own timers until
 * real sizes arrive, then collapse; a separate stripe timer repaints only the stripe area while
 * any bar still has stripes.
 */
#include "ScanChartView.h"

#include "Categories/FileSize.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/CategoryLooks.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QRandomGenerator>

#include <cmath>

namespace {

// Phantom bars stand on a base 20 points above the chart's bottom, and random heights leave that
// band out.
constexpr int kPhantomBase = 20;
// After phantom mode ends, the phantom step timer is stopped after 1500 ms. The collapse itself
// takes 45 ticks of 22 ms, about 990 ms.
constexpr int kPhantomCollapseMs = 1500;
// Every second each phantom bar gets a new random target.
constexpr int kPhantomPeriodMs = 1000;
constexpr int kTextSize = 12;

// Bar i shows the category of type i; the last bar the similar folders.
const CategoryLooks::Look& lookOfBar(int bar) {
    return CategoryLooks::lookOfType(bar);
}

QString candyImageName(int bar) {
    // The stripe image name of a bar, passed through DarkImageName::prependDarkPrefixIfNeeded.
    return DarkImageName::prependDarkPrefixIfNeeded(QLatin1String(lookOfBar(bar).loadImage));
}

// A text point snapped to the pixel grid: both coordinates truncated, plus half a point.
QPointF snapped(qreal x, qreal y) {
    // Example: (12.9, 40.2) gives (12.5, 40.5).
    return {std::trunc(x) + 0.5, std::trunc(y) + 0.5};
}

} // namespace

// Every Bar starts with candyAlive true, so updateCandyTimer starts the stripe timer at once;
// m_candyStart anchors the stripes' offset.
ScanChartView::ScanChartView(QWidget* parent) : QWidget(parent) {
    setMinimumWidth(kMinimumWidth);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    m_state = 0;
    resetScannedFiles();
    resetDuplicates();
    m_candyStart = AnimationClock::instance().now();
    updateCandyTimer();
}

QString ScanChartView::labelOfBar(int index) {
    return QLatin1String(lookOfBar(index).title);
}

// ---- Values.

void ScanChartView::setSize(int bar, int64_t size) {
    // std::array::at throws std::out_of_range on a bad index, whereas setDuplicatesProcessed
    // ignores one.
    m_bars.at(bar).size = size;
}

void ScanChartView::setDuplicatesSize(int bar, int64_t size) {
    m_bars.at(bar).duplicatesSize = size;
}

void ScanChartView::setDuplicatesProcessed(int bar, bool processed) {
    // Indexes outside the file categories are ignored.
    if (bar >= 0 && bar < DuplicatesCategoryTypes::kFileCount)
        m_bars[bar].duplicatesProcessed = processed;
}

void ScanChartView::resetScannedFiles() {
    // Only the shown values drop to zero. The targets remain, so the next update glides up from
    // zero.
    for (Bar& bar : m_bars) {
        bar.sizeCur = 0;
        bar.heightCur = 0;
    }
}

void ScanChartView::resetDuplicates() {
    for (Bar& bar : m_bars)
        bar.duplicatesSizeCur = 0;
}

int64_t ScanChartView::stepToward(int64_t target, int64_t current) {
    // Example: from 0 to 1000 gives 22 per tick (1000 / 45 = 22.2, truncated). Any difference
    // under 45 gives 0, which updateValueWithStep takes as a jump to the target.
    return static_cast<int64_t>(static_cast<float>(target - current) / float(kSteps));
}

void ScanChartView::updateValueWithStep(int64_t& step, int64_t size, int64_t& current) {
    // Example: with a step of 22 toward 1000, 45 ticks reach 990 and the 46th makes 1012, which is
    // clamped to 1000 with a zero step.
    if (step == 0) {
        current = size;
        return;
    }
    current += step;
    if ((step > 0 && current > size) || (step < 0 && current < size)) {
        current = size;
        step = 0;
    }
}

void ScanChartView::updateFloatValueWithStep(float& step, float size, float& current) {
    if (step == 0) {
        current = size;
        return;
    }
    current += step;
    if ((step > 0 && current > size) || (step < 0 && current < size)) {
        current = size;
        step = 0;
    }
}

int64_t ScanChartView::getMaxChartValue() const {
    int64_t max = 0;
    for (const Bar& bar : m_bars)
        max = std::max(max, bar.size);
    // Returns 1 when every size is zero, so the heights come out as 0 instead of a division by
    // zero.
    return max == 0 ? 1 : max;
}

void ScanChartView::updateScannedFilesValuesAnimated() {
    for (int i = 0; i < DuplicatesCategoryTypes::kFileCount; ++i) {
        // A processed file category shows its confirmed duplicates size in place of its scanned
        // size.
        if (m_bars[i].duplicatesProcessed)
            m_bars[i].size = m_bars[i].duplicatesSize;
    }
    if (m_phantomMode) {
        // Phantom mode lasts while every size is below 1. The first bar with data ends it, and
        // this same call then starts the real glide.
        const bool allBelowOne =
            std::all_of(m_bars.begin(), m_bars.end(), [](const Bar& bar) { return bar.size < 1; });
        if (allBelowOne)
            return;
        // Leave phantom mode: the phantom bars shrink to nothing in about a second.
        m_phantomMode = false;
        AnimationClock::instance().cancel(m_phantomTimer);
        m_phantomTimer = 0;
        for (int i = 0; i < kBarCount; ++i) {
            // Each phantom bar gets target 0 and a step of a 45th of its current height per tick.
            // updatePhantomFPSValues never clamps a zero target.
            m_phantomHeightArray[i] = 0;
            m_phantomHeightStepArray[i] = (0 - m_phantomCurrentHeightArray[i]) / float(kSteps);
        }
        stopPhantomFPSTimer();
        m_phantomFPSTimer =
            AnimationClock::instance().every(kTickMs, this, [this] { updatePhantomFPSValues(); });
        // Any earlier stop request is cancelled, so only this one schedules the end of the phantom
        // step timer.
        AnimationClock::instance().cancel(m_phantomStopRequest);
        m_phantomStopRequest = AnimationClock::instance().after(kPhantomCollapseMs, this,
                                                                [this] { stopPhantomFPSTimer(); });
    }
    stopAnimationTimer();
    // Heights are fractions of the tallest bar: sizes 500 and 2000 give 0.25 and 1.0.
    const float max = static_cast<float>(getMaxChartValue());
    for (Bar& bar : m_bars) {
        bar.sizeStep = stepToward(bar.size, bar.sizeCur);
        bar.height = static_cast<float>(bar.size) / max;
        bar.heightStep = (bar.height - bar.heightCur) / float(kSteps);
    }
    startAnimationTimer();
}

void ScanChartView::updateDuplicatesValuesAnimated() {
    stopDuplicatesTimer();
    for (Bar& bar : m_bars)
        bar.duplicatesSizeStep = stepToward(bar.duplicatesSize, bar.duplicatesSizeCur);
    startDuplicatesTimer();
}

void ScanChartView::tick() {
    for (Bar& bar : m_bars)
        updateValueWithStep(bar.sizeStep, bar.size, bar.sizeCur);
    for (Bar& bar : m_bars)
        updateFloatValueWithStep(bar.heightStep, bar.height, bar.heightCur);
    // The heights must arrive too: a bar whose size moved by less than 45 bytes has no size
    // step, yet its height may still be on the way.
    if (std::all_of(m_bars.begin(), m_bars.end(),
                    [](const Bar& bar) { return bar.sizeStep == 0 && bar.heightStep == 0; }))
        stopAnimationTimer();
    // Every tick marks the image dirty, including the one that stops the timer, so the final
    // values are drawn.
    invalidate();
}

void ScanChartView::tickDuplicates() {
    for (Bar& bar : m_bars)
        updateValueWithStep(bar.duplicatesSizeStep, bar.duplicatesSize, bar.duplicatesSizeCur);
    if (std::all_of(m_bars.begin(), m_bars.end(),
                    [](const Bar& bar) { return bar.duplicatesSizeStep == 0; }))
        stopDuplicatesTimer();
    invalidate();
}

void ScanChartView::startAnimationTimer() {
    // Cancels any running tick timer first, so at most one runs.
    stopAnimationTimer();
    m_scannedFilesTimer = AnimationClock::instance().every(kTickMs, this, [this] { tick(); });
}

void ScanChartView::stopAnimationTimer() {
    AnimationClock::instance().cancel(m_scannedFilesTimer);
    m_scannedFilesTimer = 0;
}

void ScanChartView::startDuplicatesTimer() {
    stopDuplicatesTimer();
    m_duplicatesTimer =
        AnimationClock::instance().every(kTickMs, this, [this] { tickDuplicates(); });
}

void ScanChartView::stopDuplicatesTimer() {
    AnimationClock::instance().cancel(m_duplicatesTimer);
    m_duplicatesTimer = 0;
}

void ScanChartView::setState(int state) {
    // State 1 only records the value. Any other state removes the stripes of processed file
    // categories, and state 6 also removes those of the Folders and Similars bars.
    m_state = state;
    if (state == 1)
        return;
    for (int i = 0; i < DuplicatesCategoryTypes::kFileCount; ++i) {
        if (m_bars[i].duplicatesProcessed)
            removeCandyLayer(i);
    }
    if (state == 6) {
        removeCandyLayer(kFoldersBar);
        removeCandyLayer(kSimilarsBar);
    }
}

void ScanChartView::removeCandyLayer(int bar) {
    // Returns early for a bar already without stripes. Clearing the frame and calling
    // updateCandyTimer lets the stripe timer stop once no bar has stripes. A plain update() is
    // enough, because stripes are drawn over the cached image, not into it.
    if (!m_bars[bar].candyAlive)
        return;
    m_bars[bar].candyAlive = false;
    m_bars[bar].candyFrame = QRectF();
    updateCandyTimer();
    update();
}

// ---- Phantom bars.

float ScanChartView::randomPhantomHeight(int drawingHeight) {
    const int range = drawingHeight - kPhantomBase;
    // A chart of 20 points or less has no room for phantom bars (and no range to draw from).
    if (range <= 0)
        return 0;
    // QRandomGenerator::bounded(range) returns a value in [0, range). Example: a 100-point chart
    // gives range 80 and a height from 0 to 79.
    return static_cast<float>(QRandomGenerator::global()->bounded(range));
}

void ScanChartView::startPhantomAnimation() {
    m_phantomMode = true;
    for (int i = 0; i < kBarCount; ++i) {
        m_phantomHeightArray[i] = randomPhantomHeight(height());
        // Current heights start equal to their targets with zero steps. The immediate
        // updatePhantomValues call then draws new targets, so the first glide begins now instead
        // of a second later.
        m_phantomCurrentHeightArray[i] = m_phantomHeightArray[i];
        m_phantomHeightStepArray[i] = 0;
    }
    AnimationClock::instance().cancel(m_phantomTimer);
    m_phantomTimer =
        AnimationClock::instance().every(kPhantomPeriodMs, this, [this] { updatePhantomValues(); });
    updatePhantomValues();
}

void ScanChartView::updatePhantomValues() {
    for (int i = 0; i < kBarCount; ++i) {
        m_phantomHeightArray[i] = randomPhantomHeight(height());
        // A 45th of the distance per 22 ms tick, so each glide takes about 990 ms and fits the
        // one-second period.
        m_phantomHeightStepArray[i] =
            (m_phantomHeightArray[i] - m_phantomCurrentHeightArray[i]) / float(kSteps);
    }
    // The previous step timer is replaced, so each new set of targets runs on a single timer.
    stopPhantomFPSTimer();
    m_phantomFPSTimer =
        AnimationClock::instance().every(kTickMs, this, [this] { updatePhantomFPSValues(); });
}

void ScanChartView::updatePhantomFPSValues() {
    // The timer stops when the steps still set add up to zero.
    float stepSum = 0;
    for (int i = 0; i < kBarCount; ++i) {
        float& step = m_phantomHeightStepArray[i];
        if (step == 0)
            continue;
        float& current = m_phantomCurrentHeightArray[i];
        const float target = m_phantomHeightArray[i];
        current += step;
        // A zero target is never clamped: collapsing bars go on below zero until the step
        // timer stops, and bars under 2 points are not drawn.
        if (target != 0 && ((step > 0 && current > target) || (step < 0 && current < target))) {
            current = target;
            step = 0;
        }
        stepSum += step;
    }
    if (stepSum == 0)
        stopPhantomFPSTimer();
    invalidate();
}

void ScanChartView::stopPhantomFPSTimer() {
    AnimationClock::instance().cancel(m_phantomFPSTimer);
    m_phantomFPSTimer = 0;
}

// ---- Drawing.

void ScanChartView::invalidate() {
    // The next paintEvent redraws the whole cached image.
    m_imageDirty = true;
    update();
}

void ScanChartView::updateCandyTimer() {
    // Starts the 33 ms stripe timer when some bar has stripes and none runs, and stops it when no
    // bar has stripes; a call in the same state changes nothing.
    const bool anyCandy =
        std::any_of(m_bars.begin(), m_bars.end(), [](const Bar& bar) { return bar.candyAlive; });
    if (anyCandy && m_candyTimer == 0) {
        m_candyTimer = AnimationClock::instance().every(kCandyFrameMs, this, [this] {
            // Only the stripes move; the rest of the chart stays as drawn.
            if (isVisible() && !m_imageDirty)
                update(candyArea());
        });
    } else if (!anyCandy && m_candyTimer != 0) {
        AnimationClock::instance().cancel(m_candyTimer);
        m_candyTimer = 0;
    }
}

QRect ScanChartView::candyArea() const {
    // The union of the live stripe frames, turned into widget coordinates and widened to whole
    // pixels for update().
    QRectF area;
    for (const Bar& bar : m_bars) {
        if (bar.candyAlive && !bar.candyFrame.isEmpty())
            area = area.united(flipped(bar.candyFrame));
    }
    return area.toAlignedRect();
}

void ScanChartView::prepareCandyTiles(qreal ratio) {
    // Tiles are rebuilt only when the device pixel ratio differs from the last one. The ratio
    // starts at 0, so the first paint always builds them.
    if (m_candyTilesRatio == ratio)
        return;
    m_candyTilesRatio = ratio;
    for (int i = 0; i < kBarCount; ++i) {
        const QString name = candyImageName(i);
        m_candyTiles[i] = ImageStore::pixmap(name, ImageStore::naturalSize(name), ratio);
    }
}

void ScanChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A new size changes every bar's height in points, so the cached image is redrawn on the next
    // paint.
    m_imageDirty = true;
}

QRectF ScanChartView::flipped(const QRectF& rect) const {
    // Example: in a 300-high chart, a rectangle at y 20 with height 100 becomes one at y 180.
    return {rect.x(), height() - rect.y() - rect.height(), rect.width(), rect.height()};
}

QRectF ScanChartView::getHalfPointInnerRectFrom(const QRectF& rect) {
    // The half-point inset puts a 1-point pen stroke on the pixels just inside the rectangle.
    return {rect.x() + 0.5, rect.y() + 0.5, std::max<qreal>(0, rect.width() - 1),
            std::max<qreal>(0, rect.height() - 1)};
}

void ScanChartView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The image is reallocated only when its pixel size changes; otherwise it is cleared and
    // redrawn in place.
    if (m_imageDirty || m_image.size() != pixels) {
        if (m_image.size() != pixels)
            m_image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_image.setDevicePixelRatio(ratio);
        m_image.fill(Qt::transparent);
        // drawScanChart also recomputes each bar's candyFrame, so the stripes drawn below use this
        // pass's frames.
        drawScanChart(m_image);
        m_imageDirty = false;
    }
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), m_image);

    // The stripes slide down by 90 points every second, endlessly.
    const qint64 elapsed = AnimationClock::instance().now() - m_candyStart;
    // Example: 2500 ms elapsed gives 2500 * 90 / 1000 = 225, and 225 mod 90 = 45 points.
    const qreal offset =
        std::fmod(static_cast<qreal>(elapsed) * kCandyPeriod / 1000.0, kCandyPeriod);
    prepareCandyTiles(ratio);
    for (int i = 0; i < kBarCount; ++i) {
        const Bar& bar = m_bars[i];
        const QPixmap& pixmap = m_candyTiles[i];
        if (!bar.candyAlive || bar.candyFrame.isEmpty() || pixmap.isNull())
            continue;
        const QRectF frame = flipped(bar.candyFrame);
        const QSizeF tile = pixmap.deviceIndependentSize();
        painter.save();
        painter.setClipRect(frame);
        // Tiles are anchored to the chart, not to the growing frame, so the stripes only
        // ever slide down.
        const qreal th = tile.height();
        // phase lies in [-th, 0). top is the first row of that grid at or above the frame's top.
        // Example: th 30, phase -10, frame top 47 give top = -10 + 30 * floor(57 / 30) = 20.
        const qreal phase = std::fmod(offset, th) - th;
        const qreal top = phase + th * std::floor((frame.top() - phase) / th);
        // Columns start at the bar's own left edge, kBarPitch * i, and rows at top, each stepping
        // by the tile's size until past the frame.
        for (qreal y = top; y < frame.bottom(); y += th)
            for (qreal x = kBarPitch * i; x < frame.right(); x += tile.width())
                painter.drawPixmap(QPointF(x, y), pixmap);
        painter.restore();
    }
}

void ScanChartView::drawScanChart(QImage& image) {
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal H = height();

    // Phantom bars, left to right, up to the first one below 2 points.
    if (m_phantomFPSTimer != 0 || m_phantomMode) {
        for (int i = 0; i < kBarCount; ++i) {
            const qreal h = std::floor(m_phantomCurrentHeightArray[i]);
            if (h < 2)
                break;
            const qreal x = kBarPitch * i;
            // Each phantom bar is a fill, a one-point inner highlight down its left side and under
            // its top, and a one-point border.
            painter.fillRect(flipped({x, kPhantomBase, kBarWidth, h}),
                             Palette::phantomStickColor());
            painter.fillRect(flipped({x + 1, kPhantomBase, 1, h - 1}),
                             Palette::phantomStickInnerBorderColor());
            painter.fillRect(flipped({x + 1, kPhantomBase + h - 2, kBarWidth - 1, 1}),
                             Palette::phantomStickInnerBorderColor());
            painter.setPen(QPen(Palette::phantomStickBorderColor(), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(flipped(getHalfPointInnerRectFrom({x, kPhantomBase, kBarWidth, h})));
        }
    }

    for (int i = 0; i < kBarCount; ++i) {
        Bar& bar = m_bars[i];
        const CategoryLooks::Look& look = lookOfBar(i);
        const qreal x = kBarPitch * i;
        // A bar with confirmed duplicates stands on a 35-point band, which leaves room for the
        // size line above its name; otherwise the band is 20 points.
        const qreal base = bar.duplicatesSizeCur != 0 ? 35 : 20;
        // Example: H 300, base 20, heightCur 0.5 give floor(280 * 0.5) = 140 points.
        const qreal h = std::floor((H - base) * bar.heightCur);
        const qreal fraction =
            bar.sizeCur > 0 ? double(bar.duplicatesSizeCur) / double(bar.sizeCur) : 0.0;
        const QRectF barRect(x, base, kBarWidth, h);

        // The body replaces what lies beneath (phantom bars included).
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.fillRect(flipped(barRect), look.stick());
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);

        // d is the confirmed part's height: a fraction of 0.25 on a 140-point bar fills 35 points
        // up from its base.
        const qreal d = fraction * h;
        const bool folders = i == kFoldersBar;
        // The Folders bar is also drawn when less than 2 of its points are unconfirmed. With no
        // scanned size, that means a bar under 2 points high.
        const bool drawsBody = bar.sizeCur > 0 || (folders && h - d < 2);
        if (drawsBody) {
            // Stripes need at least 3 points of bar and, for a bar other than Folders, 2
            // unconfirmed points. The frame is the unconfirmed part, inset by one point on every
            // side.
            const bool emptyCandy = folders ? h < 3 : (h < 3 || h - d < 2);
            bar.candyFrame =
                emptyCandy ? QRectF() : QRectF(x + 1, base + d + 1, kBarWidth - 2, h - d - 2);
            painter.fillRect(flipped({x, base, kBarWidth, d}), look.duplicatesStick());
            painter.setPen(QPen(look.stickBorder(), 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(flipped(getHalfPointInnerRectFrom(barRect)));
        }
        if (folders && bar.duplicatesSizeCur > 0 && d + 2 >= h && bar.candyAlive) {
            // The stripes go for good once the duplicates fill the bar.
            bar.candyAlive = false;
            bar.candyFrame = QRectF();
            updateCandyTimer();
        }
        // Every bar gets its name band, whether or not its body was drawn.
        fillBottomPartWithName(painter, QLatin1String(look.title), bar.duplicatesSizeCur, barRect);
    }
}

void ScanChartView::fillBottomPartWithName(QPainter& painter, const QString& name,
                                           int64_t duplicatesSize, const QRectF& barRect) {
    // The bar's index comes back from its x: x 270 with pitch 90 gives bar 3.
    const int index = static_cast<int>(barRect.x()) / kBarPitch;
    const qreal x = barRect.x();
    // The band runs from 1 point above the chart's bottom up to the bar's base, 20 or 35 points.
    painter.fillRect(flipped({x, 1, kBarWidth, barRect.y()}), lookOfBar(index).bottomStick());
    const QFont font = Fonts::fontWithName(QStringLiteral("HelveticaNeue-Medium"), kTextSize);
    const QFontMetricsF metrics(font);
    painter.setFont(font);
    painter.setPen(Palette::commonTextColor());
    // A text point is the bottom-left corner of its line, in bottom-up coordinates.
    auto drawText = [&](const QString& text, qreal y) {
        const QPointF at = snapped(x + (kBarWidth - metrics.horizontalAdvance(text)) * 0.5, y);
        // Turned into top-down coordinates and raised by the descent, because QPainter::drawText
        // places text on its baseline.
        painter.drawText(QPointF(at.x(), height() - at.y() - metrics.descent()), text);
    };
    // The confirmed size is written 15 points above the name, and only when there is one.
    if (duplicatesSize > 0)
        drawText(FileSize::formatMemoryStringDot1With3DigitsExactly(uint64_t(duplicatesSize)),
                 1 + 18);
    drawText(name, 1 + 3);
}
