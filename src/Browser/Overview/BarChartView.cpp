/*
 * Draws one bar per category of duplicates, plus a last bar for the similar folders. Each bar's
 * height is its total size measured against the largest, and its size and name sit in a coloured
 * block on top. updateChartValues reads the sizes from the shared manager's container, fills the
 * entries and lays the bars out again; the container's change notification schedules that once for
 * a later turn of the event loop. relayout also hands each bar's frame, label included, to the
 * overlay when the view is not its own window. A released click on a bar asks the controller to
 * open that category or the similar folders.
 */
#include "Browser/Overview/BarChartView.h"

#include "Browser/Overview/OverviewPainting.h"
#include "Categories/AppNotification.h"
#include "Categories/FileSize.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/CategoryLooks.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

QFont labelFont() {
    return Fonts::fontWithName(QStringLiteral("HelveticaNeue-Medium"), 12);
}

// The smallest the labels of narrow bars get before they are cut.
constexpr int kSmallestLabelSize = 9;

} // namespace

// Tries pixel sizes 12, 11 and 10 in turn and answers the first at which every text in |texts|
// fits |room|. When none fits, it answers kSmallestLabelSize without testing it, so texts may
// still be too wide; fittedLabel then cuts them.
QFont BarChartView::labelFontForWidth(qreal room, const QStringList& texts) {
    QFont font = labelFont();
    for (int size = 12; size > kSmallestLabelSize; --size) {
        font.setPixelSize(size);
        const QFontMetricsF metrics(font);
        if (std::all_of(texts.begin(), texts.end(), [&](const QString& text) {
                return metrics.horizontalAdvance(text) <= room;
            }))
            return font;
    }
    font.setPixelSize(kSmallestLabelSize);
    return font;
}

// Cuts the text only when it is wider than |room|, ending it at the right; a negative room counts
// as 0.
QString BarChartView::fittedLabel(const QString& text, const QFont& font, qreal room) {
    const QFontMetricsF metrics(font);
    return metrics.horizontalAdvance(text) <= room
               ? text
               : metrics.elidedText(text, Qt::ElideRight, std::max<qreal>(room, 0));
}

// Mouse tracking lets mouseMoveEvent show the pointing hand with no button pressed. The values are
// read at once, so the first paint already has them.
BarChartView::BarChartView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    updateChartValues();
    NotificationCenter::defaultCenter().addObserver(
        this, AppNotification::DuplicatesContainerDataChangedNotificationName(),
        [this](const Notification&) { scheduleUpdate(); });
}

// Any number of notifications within one turn lead to a single update, since the flag stays set
// until the queued call clears it and runs.
void BarChartView::scheduleUpdate() {
    if (m_updateScheduled)
        return;
    m_updateScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_updateScheduled = false;
            updateChartValues();
        },
        Qt::QueuedConnection);
}

// Bars before kSimilarsBar take their category's total size. Every later bar takes the heaps'
// total. A missing container, category or heaps leaves the size at 0.
void BarChartView::updateChartValues() {
    const std::shared_ptr<DuplicatesContainer> container =
        DuplicatesManager::sharedManager().duplicateContainer();
    for (int i = 0; i < kBarCount; ++i) {
        std::int64_t size = 0;
        if (container && i < kSimilarsBar) {
            if (auto category = container->getCategoryWithType(i))
                size = std::int64_t(category->getTotalSize());
        } else if (container && container->getHeaps()) {
            size = std::int64_t(container->getHeaps()->getTotalHeapsSize());
        }
        m_sizes[size_t(i)] = size;
        // Bar i is the category of type i; the last bar the similar folders.
        const CategoryLooks::Look& look = CategoryLooks::lookOfType(i);
        m_chartArray[size_t(i)] = {size, QString::fromLatin1(look.title), look.duplicatesStick(),
                                   look.stickBorder(), look.bottomStick()};
    }
    relayout();
    update();
}

// Answers 1 instead of 0 when every size is zero, so dividing by it stays defined.
std::int64_t BarChartView::getMaxChartValue() const {
    const std::int64_t max = *std::max_element(m_sizes.begin(), m_sizes.end());
    return max == 0 ? 1 : max;
}

// Example: a 700-point frame gives 700 - 112 + min(46, 130 * 0.25) = 620.5. A 1200-point frame
// gives 1200 - 1050 + 718 = 868. Anything from 830 to 1050 gives 718, and at exactly 830 both
// branches meet at 718.
float BarChartView::chartWidth(float frameWidth) {
    // A frame narrower than the narrow layout's 830 points (a window on a small screen)
    // gets narrower bars; its margins shrink with it from that layout's 56 points down to
    // 33, which still hold the bars inside the chart's panel, so the bars and their labels
    // keep what room there is.
    if (frameWidth < 830)
        return std::max(frameWidth - 112 + std::min(46.0f, (830 - frameWidth) * 0.25f), 0.0f);
    return frameWidth > 1050 ? frameWidth - 1050 + 718 : 718;
}

// Example: a chart 718 points wide gives floor(704 * 0.125) = 88 points per bar.
float BarChartView::barWidth(float chartWidth) {
    return std::floor((chartWidth - 14) * 0.125f);
}

// A bar with no size keeps only its 20-point name row; a size adds the second line above it.
float BarChartView::labelHeight(std::int64_t size) {
    return size != 0 ? 35 : 20;
}

// Example: size 50 of a largest 100, with chart height 219 and label 35, gives floor(50 * 184 /
// 100) = 92. Any nonzero bar is at least 4 points tall, so even the smallest stays visible and
// clickable.
float BarChartView::barHeight(std::int64_t size, float chartHeight, float label, std::int64_t max) {
    if (size <= 0)
        return 0;
    const float h = std::floor(float(size) * (chartHeight - label) / float(max));
    return h < 4 ? 4 : h;
}

// Insets by half a point on each side, so a 1-point pen drawn on the result falls on whole pixels
// inside the bar.
QRectF BarChartView::getHalfPointInnerRectFrom(const QRectF& rect) {
    return {rect.x() + 0.5, rect.y() + 0.5, std::max<qreal>(rect.width() - 1, 0),
            std::max<qreal>(rect.height() - 1, 0)};
}

// x0 centres the chart in the frame, and bars follow it 2 points apart. Each bar starts just below
// its label block, which begins at y 1.
std::array<BarChartView::BarGeometry, BarChartView::kBarCount>
BarChartView::layoutBars(const QSizeF& frame, const std::array<std::int64_t, kBarCount>& sizes) {
    std::int64_t max = *std::max_element(sizes.begin(), sizes.end());
    if (max == 0)
        max = 1;
    const float chartHeight = float(frame.height()) - 1;
    const float a = chartWidth(float(frame.width()));
    const float x0 = std::floor((float(frame.width()) - a) * 0.5f);
    const float b = barWidth(a);
    std::array<BarGeometry, kBarCount> bars{};
    for (int i = 0; i < kBarCount; ++i) {
        const std::int64_t size = sizes[size_t(i)];
        const float label = labelHeight(size);
        const float x = x0 + float(i) * (b + 2);
        const float h = barHeight(size, chartHeight, label, max);
        BarGeometry& bar = bars[size_t(i)];
        bar.bar = QRectF(x, label, b, h);
        bar.labelBlock = QRectF(x, 1, b, label);
        bar.hitArea = getHalfPointInnerRectFrom(bar.bar);
    }
    return bars;
}

void BarChartView::relayout() {
    m_bars = layoutBars(size(), m_sizes);
    // A view that is its own top-level window has no overlay frames to write.
    if (window() == this)
        return;
    QList<QRectF> frames;
    for (const BarGeometry& bar : m_bars) {
        const QRectF withLabel(bar.bar.x(), 0, bar.bar.width(),
                               bar.labelBlock.height() + bar.bar.height());
        frames << OverviewPainting::windowRectYUp(this, toQt(withLabel));
    }
    if (OverviewPainting::writeOverlayFrames(0, 0, frames))
        NotificationCenter::defaultCenter().post(QStringLiteral("OverlayRedraw"));
}

void BarChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

void BarChartView::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    relayout();
}

void BarChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    for (int i = 0; i < kBarCount; ++i) {
        const BarChartEntry& entry = m_chartArray[size_t(i)];
        const BarGeometry& bar = m_bars[size_t(i)];
        // The fill runs even for an empty bar; only a bar with height gets the border, drawn on
        // the inset rectangle.
        painter.fillRect(toQt(bar.bar), entry.color);
        if (bar.bar.height() > 0) {
            painter.setPen(QPen(entry.borderColor, 1));
            painter.setBrush(Qt::NoBrush);
            painter.drawRect(toQt(bar.hitArea));
        }
        fillBottomPartWithName(painter, entry, bar);
    }
}

// The font is chosen to fit every bar's name, or every nonzero size, at once. This way the labels
// of all bars share one size, and one bar's narrow room does not give it a different font from the
// others.
void BarChartView::fillBottomPartWithName(QPainter& painter, const BarChartEntry& entry,
                                          const BarGeometry& bar) const {
    const QRectF block = bar.labelBlock;
    painter.fillRect(toQt(block), entry.bottomColor);
    // Bars too narrow for the labels (a window on a small screen) get them smaller, all in
    // one size, and cut only below that, so that no label runs into the next bar's.
    const qreal room = block.width() - 2;
    QStringList names;
    QStringList sizes;
    for (const BarChartEntry& each : m_chartArray) {
        names << each.name;
        if (each.size > 0)
            sizes << FileSize::formatMemoryStringDot1With3DigitsExactly(std::uint64_t(each.size));
    }
    const QColor white = Palette::properColorWithRedGreenBlueAlpha(1, 1, 1, 1);
    // Text origins sit on the pixel grid: whole points plus a half.
    auto snapped = [](qreal v) { return std::trunc(v) + 0.5; };
    auto centred = [&](const QString& whole, const QStringList& row, qreal yOffset) {
        const QFont font = labelFontForWidth(room, row);
        const QString text = fittedLabel(whole, font, room);
        const qreal width = OverviewPainting::textSize(text, font).width();
        OverviewPainting::drawTextAt(
            painter, text, font, white,
            {snapped(block.x() + (block.width() - width) / 2), snapped(block.y() + yOffset)},
            height());
    };
    // The size line sits 18 points into the block and the name 3 points in, so a bar without a
    // size shows only its name.
    if (entry.size > 0)
        centred(FileSize::formatMemoryStringDot1With3DigitsExactly(std::uint64_t(entry.size)),
                sizes, 18);
    centred(entry.name, names, 3);
}

int BarChartView::barAt(const QPointF& pointQt) const {
    for (int i = 0; i < kBarCount; ++i)
        if (toQt(m_bars[size_t(i)].hitArea).contains(pointQt))
            return i;
    return -1;
}

void BarChartView::mouseMoveEvent(QMouseEvent* event) {
    // No pointing hand while the overlay is on screen.
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    OverviewPainting::setPointingHand(this, barAt(event->position()) >= 0);
}

void BarChartView::mouseReleaseEvent(QMouseEvent* event) {
    // The whole results screen is sliding in or out: no click counts.
    if (m_controller && m_controller->animating())
        return;
    QWidget::mouseReleaseEvent(event);
    // An index below kSimilarsBar is the category type that updateChartValues read the bar from.
    const int index = barAt(event->position());
    if (index < 0 || !m_controller)
        return;
    if (index == kSimilarsBar)
        m_controller->pressSimilarsButton();
    else
        m_controller->pressButtonForCategoryType(index);
}

void BarChartView::setController(ResultsFrame* controller) {
    m_controller = controller;
}

ResultsFrame* BarChartView::controller() const {
    return m_controller;
}
