/*
 * Draws the overview's "Biggest Similars" panel: up to kMaxRows rows, each a bar with the size of
 * a heap of duplicates shared by two folders, with the two folders' names to its left. The rows
 * arrive asynchronously: the constructor asks the duplicates manager for the ten biggest heaps
 * through a relay that holds the chart only by QPointer, and onCalculatedTenBiggestHeaps rebuilds
 * the rows, resizes the widget to fit them and makes the owning OverviewVC re-place the hint
 * column. Layout is worked out in y-up coordinates measured from the widget's bottom and converted
 * with toQt; rowFrames and barWidths serve both painting and hit-testing, so a hit always matches
 * what is drawn. Hovering highlights a row, and a left click puts its two folders in
 * CategoryStateManager and opens the heap on the results screen.
 */
#include "Browser/Overview/HeapsChart.h"

#include "Browser/Overview/QuickHintRecords.h"

#include "Browser/Common/CategoryStateManager.h"
#include "Browser/Overview/OverviewPainting.h"
#include "Browser/Overview/OverviewVC.h"
#include "Categories/AppNotification.h"
#include "Categories/FileSize.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Results/HeapsFolderData.h"
#include "Selection/DuplicatesManagerDelegate.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace {

// The title strip's height at the top of the panel; kFirstBarWidth is the first row's bar width,
// and each later row whose size is below the one before is kBarStep points narrower.
constexpr qreal kHeaderHeight = 30;
constexpr int kFirstBarWidth = 158;
constexpr int kBarStep = 17;

// Hands the answer to the chart only while it exists.
class HeapsChartRelay final : public DuplicatesManagerDelegate {
public:
    explicit HeapsChartRelay(HeapsChart* chart) : m_chart(chart) {}
    void onCalculatedTenBiggestHeaps(
        const std::vector<std::shared_ptr<DuplicatesHeap>>& heaps) override {
        if (m_chart)
            m_chart->onCalculatedTenBiggestHeaps(heaps);
    }

private:
    // Becomes null when the chart is destroyed; the relay itself lives in the shared_ptr handed to
    // the manager, so it can outlive the chart.
    QPointer<HeapsChart> m_chart;
};

} // namespace

HeapsChart::HeapsChart(QWidget* parent) : QWidget(parent) {
    // Mouse tracking delivers mouseMoveEvent with no button pressed, which the hover highlight
    // needs.
    setMouseTracking(true);
    ask();
    // An answer is dropped when the result changes while it is computed: ask again then.
    NotificationCenter::defaultCenter().addObserver(
        this, AppNotification::DuplicatesContainerDataChangedNotificationName(),
        [this](const Notification&) {
            // Only before the first answer: once m_answered is set, later notifications do not ask
            // again.
            if (!m_answered)
                ask();
        });
}

// Each request gets its own relay, which forwards the answer to this chart while it still exists.
void HeapsChart::ask() {
    DuplicatesManager::sharedManager().calculateTenBiggestHeapsWithDelegate(
        std::make_shared<HeapsChartRelay>(this));
}

// 39 points per row plus 59 for the header and margins: 3 rows give 39 * 3 + 59 = 176. From
// kMaxRows rows on, the fixed kFullHeight is used; zero or negative rows give 0.
int HeapsChart::heightForRows(int rows) {
    if (rows <= 0)
        return 0;
    return rows >= kMaxRows ? kFullHeight : 39 * rows + 59;
}

// Widths depend only on whether a size drops below the previous one, not on by how much: sizes
// {900, 900, 400, 100} give {158, 158, 141, 124}. No sizes give an empty vector.
std::vector<int> HeapsChart::barWidths(const std::vector<std::uint64_t>& sizes) {
    std::vector<int> widths;
    for (size_t i = 0; i < sizes.size(); ++i) {
        if (i == 0)
            widths.push_back(kFirstBarWidth);
        else
            widths.push_back(sizes[i] < sizes[i - 1] ? widths.back() - kBarStep : widths.back());
    }
    return widths;
}

void HeapsChart::onCalculatedTenBiggestHeaps(
    const std::vector<std::shared_ptr<DuplicatesHeap>>& heaps) {
    // Set on every answer, which stops the constructor's observer from asking again.
    m_answered = true;
    m_heapsArray.clear();
    for (const std::shared_ptr<DuplicatesHeap>& heap : heaps) {
        // At most kMaxRows rows are kept; a null heap is skipped without taking a row.
        if (m_heapsArray.size() == kMaxRows)
            break;
        if (!heap)
            continue;
        auto [mainName, secondName] = QuickHintRecords::distinguishingNames(
            heap->getMainFolderItem(), heap->getSecondFolderItem());
        // The heap is kept through a pointer that mouseReleaseEvent locks, so a row does not keep
        // its heap alive.
        m_heapsArray.push_back(
            {heap->getHeapSize(), std::move(mainName), std::move(secondName), heap});
    }
    // Old row indices mean nothing in the new list, so the hover highlight is cleared.
    m_selectedHeap = -1;
    const int rows = int(m_heapsArray.size());
    // No rows: width 0, which makes paintEvent draw nothing. Fewer than kMaxRows: the height
    // shrinks to fit, e.g. 2 rows give 137. A full list keeps whatever height the widget already
    // has.
    resize(rows == 0 ? 0 : width(), rows < kMaxRows ? heightForRows(rows) : height());
    if (m_controller)
        m_controller->setOverviewHeapsChartVisible(rows > 0);
    // The column's height depends on this widget's new height, so the owning OverviewVC restacks
    // and re-places it.
    if (m_container)
        m_container->updateHintsContainerFrame();
    update();
}

// Row i in y-up coordinates of a panel h high: the 27-high bar starts 123 points in, its bottom 77
// + 39 * i below the top, so row 0 is topmost; the two names go right-aligned into a 100-point
// column left of the bar, the first above the second. E.g. h = 176: row 0's bar at y 99, row 2's
// at y 21.
HeapsChart::RowFrames HeapsChart::rowFrames(int i, int barWidth, qreal h) const {
    const qreal y = h - 77 - 39.0 * i;
    return {QRectF(123, y, barWidth, 27), QRectF(16, y + 13.5, 100, 14.5),
            QRectF(16, y + 1, 100, 14.5)};
}

// Widths are rebuilt exactly as paintEvent builds them; the bar and both name rectangles count,
// and the first row containing the point wins.
int HeapsChart::rowAt(const QPointF& pointQt) const {
    std::vector<std::uint64_t> sizes;
    for (const HeapsChartRow& row : m_heapsArray)
        sizes.push_back(row.size);
    const std::vector<int> widths = barWidths(sizes);
    for (int i = 0; i < int(m_heapsArray.size()); ++i) {
        const RowFrames frames = rowFrames(i, widths[size_t(i)], height());
        if (toQt(frames.bar).contains(pointQt) || toQt(frames.folder1).contains(pointQt) ||
            toQt(frames.folder2).contains(pointQt))
            return i;
    }
    return -1;
}

void HeapsChart::paintEvent(QPaintEvent*) {
    if (width() == 0 || height() == 0)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // A full point at scale 1, half a point on a high-density screen, so at scale 2 the border
    // lines are one device pixel thin.
    const qreal lineWidth = int(devicePixelRatioF()) == 1 ? 1.0 : 0.5;

    QPainterPath panel;
    panel.addRoundedRect(QRectF(0, 0, w, h), 3, 3);
    painter.fillPath(panel, Palette::hintBackgroundColor());
    // The header strip is clipped to the rounded panel so its top corners follow the rounding;
    // restore drops the clip before the border is stroked.
    painter.save();
    painter.setClipPath(panel);
    painter.fillRect(toQt(QRectF(0, h - kHeaderHeight, w, kHeaderHeight)),
                     Palette::hintHeaderColor());
    painter.restore();
    painter.setPen(QPen(Palette::hintBorderColor(), lineWidth));
    painter.setBrush(Qt::NoBrush);
    // Inset by half a point so the stroke lies inside the widget instead of being cut at its
    // edges.
    painter.drawRoundedRect(QRectF(0.5, 0.5, w - 1, h - 1), 3, 3);
    // The separator line along the header's bottom edge.
    painter.fillRect(toQt(QRectF(0, h - kHeaderHeight, w, lineWidth)), Palette::hintBorderColor());

    const QFont titleFont = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 16);
    const QString title = QStringLiteral("Biggest Similars");
    const qreal titleWidth = OverviewPainting::textSize(title, titleFont).width();
    // Centred horizontally, with x floored so the title starts on a whole point.
    OverviewPainting::drawTextAt(painter, title, titleFont,
                                 Palette::quickHintUnderlineButtonColor(),
                                 {std::floor((w - titleWidth) * 0.5), h - 25}, h);

    std::vector<std::uint64_t> sizes;
    for (const HeapsChartRow& row : m_heapsArray)
        sizes.push_back(row.size);
    const std::vector<int> widths = barWidths(sizes);
    const QFont sizeFont = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 12);
    const QFont nameFont = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 11);
    const QFontMetricsF nameMetrics(nameFont);
    for (int i = 0; i < int(m_heapsArray.size()); ++i) {
        const HeapsChartRow& row = m_heapsArray[size_t(i)];
        const RowFrames frames = rowFrames(i, widths[size_t(i)], h);
        const bool selected = i == m_selectedHeap;
        // Bars are filled without antialiasing so their edges fall on whole pixels; antialiasing
        // comes back on for the border and text.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.fillRect(toQt(frames.bar), selected ? Palette::hintChartSelectedStickColor()
                                                    : Palette::hintChartStickColor());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(selected ? Palette::hintChartSelectedStickBorderColor()
                                     : Palette::hintChartStickBorderColor(),
                            1.0));
        // The 1-point border is inset by half a point on each side (27 - 1 = 26 high) so it runs
        // along the inside of the filled bar.
        painter.drawRect(
            toQt(QRectF(frames.bar.x() + 0.5, frames.bar.y() + 0.5, frames.bar.width() - 1, 26)));
        // A hovered row shows its size in opaque white on the selected bar colour.
        const QColor sizeColor = selected ? Palette::properColorWithRedGreenBlueAlpha(1, 1, 1, 1)
                                          : Palette::hintChartSizeColor();
        OverviewPainting::drawTextAt(painter, FileSize::formatMemoryStringDot1(row.size), sizeFont,
                                     sizeColor, {130, frames.bar.y() + 6}, h);
        painter.setFont(nameFont);
        painter.setPen(Palette::hintChartFolderNameColor());
        // Each name is cut at its end to fit the 100-point column and right-aligned, so both names
        // end next to the bar.
        for (const auto& [text, rect] :
             {std::pair{row.folder1, frames.folder1}, std::pair{row.folder2, frames.folder2}})
            painter.drawText(toQt(rect), Qt::AlignRight | Qt::AlignTop | Qt::TextSingleLine,
                             nameMetrics.elidedText(text, Qt::ElideRight, rect.width()));
    }
}

void HeapsChart::mouseMoveEvent(QMouseEvent* event) {
    // While the overlay is on screen the chart neither highlights rows nor changes the cursor.
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const int row = rowAt(event->position());
    OverviewPainting::setPointingHand(this, row >= 0);
    // Repaints only when the hovered row changes, not on every move.
    if (row != m_selectedHeap) {
        m_selectedHeap = row;
        update();
    }
}

void HeapsChart::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving the widget clears the highlight, since no move event reports the pointer outside it.
    if (m_selectedHeap != -1) {
        m_selectedHeap = -1;
        update();
    }
}

void HeapsChart::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    // Only a left-button release opens a heap, and not while the overlay is shown.
    if (event->button() != Qt::LeftButton || DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const int row = rowAt(event->position());
    // lock() yields null once the heap no longer exists; showFolderInHeaps then does nothing.
    if (row >= 0)
        showFolderInHeaps(m_heapsArray[size_t(row)].heap.lock());
}

void HeapsChart::showFolderInHeaps(const std::shared_ptr<DuplicatesHeap>& heap) {
    if (!heap || !m_controller)
        return;
    const std::shared_ptr<DuplicatesContainer> container =
        DuplicatesManager::sharedManager().duplicateContainer();
    if (!container || !container->getHeaps())
        return;
    // A heap whose folders left the result's folder table is gone: opening it would show
    // folders that are no longer there.
    std::shared_ptr<HeapsFolderData> mainFolder;
    std::shared_ptr<HeapsFolderData> secondFolder;
    // Folders are matched by item identity across every folder of the result; both must be found,
    // and the scan runs over all of them even after both matched.
    for (const auto& [path, data] : container->getHeaps()->getAllFoldersData()) {
        if (data->getFolderSystemItem() == heap->getMainFolderItem())
            mainFolder = data;
        if (data->getFolderSystemItem() == heap->getSecondFolderItem())
            secondFolder = data;
    }
    if (!mainFolder || !secondFolder)
        return;
    // The folder pair is set in CategoryStateManager before showHeapFromFolderCategoryWithPath is
    // called with an empty path.
    CategoryStateManager::sharedManager().setMainFolderItem(mainFolder);
    CategoryStateManager::sharedManager().setSecondFolderItem(secondFolder);
    m_controller->showHeapFromFolderCategoryWithPath(QByteArray());
}

// Needed for a click to open a heap and for the visibility report after each answer; both uses
// check it for null.
void HeapsChart::setController(ResultsFrame* controller) {
    m_controller = controller;
}

// Needed for the column to follow this chart's height after each answer; checked for null where
// used.
void HeapsChart::setContainer(OverviewVC* container) {
    m_container = container;
}
