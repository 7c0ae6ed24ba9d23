/*
 * Builds and lays out the results screen's overview: a grey panel holding a bar chart and a pie
 * chart, one shown at a time and switched by two buttons below, and on the right a column with the
 * quick hints and the biggest-similars chart, kept in a scroll area so it scrolls when the view is
 * too low. loadAllViewsWithVisiblePieChart creates the children; afterwards windowDidResize
 * re-places the switch buttons and the column and narrows the panel and bar chart on small
 * windows, and updateHintsContainerFrame, called by HeapsChart when its rows change, restacks the
 * column before calling it. Frames are written y-up, measured from the parent's bottom, through
 * setFrameYUp and frameYUp. Showing and hiding go through fade, whose per-view generation counter
 * lets only the latest fade decide whether a view ends hidden.
 */
#include "Browser/Overview/OverviewVC.h"

#include "Browser/Overview/BarChartView.h"
#include "Browser/Overview/HeapsChart.h"
#include "Browser/Overview/OverviewPainting.h"
#include "Browser/Overview/PieChartView.h"
#include "Browser/Overview/QuickHintsView.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/Backgrounds.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/MyScroller.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/ViewMasks.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>

#include <cmath>

namespace {

// The column's bottom, y-up, when it is first placed; kSwitchButtonsBottom is the switch buttons'
// bottom edge.
constexpr qreal kHintColumnBottom = 72;
// The lowest the hint column's visible part reaches; below it the column scrolls.
constexpr qreal kHintColumnMinimumBottom = 10;
constexpr qreal kSwitchButtonsBottom = 25;
// Name of the dynamic property in which fade keeps its counter on each view.
constexpr const char* kFadeGeneration = "overviewFadeGeneration";

// The grey rounded panel behind the chart, with its 1-point darker border.
class OverviewGrayPanel final : public GrayContainerView {
public:
    using GrayContainerView::GrayContainerView;

protected:
    void paintEvent(QPaintEvent* event) override {
        GrayContainerView::paintEvent(event);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const float border = 60.0f / 255.0f;
        painter.setPen(
            QPen(Palette::properColorWithRedGreenBlueAlpha(border, border, border, 1), 1));
        // The half-point inset keeps the 1-point stroke inside the panel rather than cut at its
        // edges.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 3, 3);
    }
};

// Stretches with its parent.
void stretch(QWidget* view) {
    ViewMasks::applyAllMasks(view);
}
// Follows its parent's height only, keeping its width, with a flexible right margin.
void fixedWidth(QWidget* view) {
    ViewMasks::applyAllMasks(view);
    ViewMasks::fixRightEdge(view, false);
    ViewMasks::fixWidth(view, true);
}
void pinnedBottomRight(QWidget* view) {
    // Starts from no masks, then pins the bottom and right edges; used for the hint scroller.
    ViewMasks::removeAllMasks(view);
    ViewMasks::fixBottomEdge(view, true);
    ViewMasks::fixRightEdge(view, true);
}
void pinnedBottomLeft(QWidget* view) {
    // Starts from no masks, then pins the bottom and left edges; used for the two switch buttons.
    ViewMasks::removeAllMasks(view);
    ViewMasks::fixBottomEdge(view, true);
    ViewMasks::fixLeftEdge(view, true);
}

void setSwitchButtonImage(WhiteTitleButton* button, const QString& name, const QString& alternate) {
    button->setImage(DarkImageName::prependDarkPrefixIfNeeded(name));
    button->setAlternateImage(DarkImageName::prependDarkPrefixIfNeeded(alternate));
}

} // namespace

OverviewVC::OverviewVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
}

OverviewVC::~OverviewVC() = default;

void OverviewVC::setController(ResultsFrame* controller) {
    m_controller = controller;
}

ResultsFrame* OverviewVC::controller() const {
    return m_controller;
}

// ---- Pure layout.

QRectF OverviewVC::grayPanelFrame(const QSizeF& size) {
    // Narrow layouts keep a fixed 780-point width; otherwise 420 points are left for the margins
    // and the hint column, so a 1400-wide view gets 980. The top always sits 23 below the view's
    // top.
    const qreal w = isNarrowLayout(size.width()) ? 780 : size.width() - 420;
    // The panel stands kGrayPanelBottom above the window's bottom edge (rather than running
    // under it), its top where it always was, and still holds the chart switch buttons.
    return {25, kGrayPanelBottom, w, size.height() - 23 - kGrayPanelBottom};
}

QRectF OverviewVC::pieChartFrame(const QSizeF& size) {
    // 1 point in from the left, bottom at 50, top 20 below the view's top, 370 narrower than the
    // view.
    return {1, 50, size.width() - 370, size.height() - 70};
}

QRectF OverviewVC::barChartFrame(const QSizeF& size) {
    // The same 370-point margin as the pie chart, fixed at 830 on narrow layouts; bottom at 72,
    // top 68 below the view's top. At a width of 1200 both branches give 830.
    const qreal w = isNarrowLayout(size.width()) ? 830 : size.width() - 370;
    return {1, 72, w, size.height() - 140};
}

qreal OverviewVC::switchButtonsCentre(const QRectF& pieFrame) {
    // Computed in single precision and floored: a frame at x 1, 1031 wide gives floor(516.5) =
    // 516.
    return std::floor(float(pieFrame.x()) + float(pieFrame.width()) * 0.5f);
}

qreal OverviewVC::hintColumnHeight(qreal hintsHeight, qreal heapsHeight) {
    float h = float(hintsHeight) + float(heapsHeight);
    // The 20-point gap between the panels counts only when both have height: 200 and 254 give 474,
    // 200 and 0 give 200.
    if (hintsHeight > 0 && heapsHeight > 0)
        h += 20;
    return h;
}

qreal OverviewVC::hintColumnY(qreal columnHeight, const QRectF& barFrame) {
    // Taller than the bar chart: its bottom aligns with the chart's bottom. Otherwise it is
    // centred on the chart and floored: a chart at y 72, 660 high, and a column 474 high give 72 +
    // floor(93) = 165.
    if (columnHeight > barFrame.height())
        return barFrame.y();
    return barFrame.y() + std::floor((barFrame.height() - columnHeight) * 0.5);
}

// ---- Placing.

QRectF OverviewVC::frameYUp(const QWidget* child) const {
    // The hint column lies in its scroller: its frame is the one it has in this view.
    if (child == m_hintContainerView && m_hintScroller)
        return m_hintColumnFrame;
    // Other children are measured against their own parent's height, or this view's when they have
    // no parent.
    const qreal parentHeight = child->parentWidget() ? child->parentWidget()->height() : height();
    const QRect g = child->geometry();
    return {qreal(g.x()), parentHeight - g.y() - g.height(), qreal(g.width()), qreal(g.height())};
}

void OverviewVC::setFrameYUp(QWidget* view, const QRectF& frame, qreal parentHeight) {
    // Flips y against parentHeight and rounds to whole pixels with toRect: y 72, height 100 in a
    // parent 800 high gives a Qt top of 628.
    view->setGeometry(
        QRectF(frame.x(), parentHeight - frame.y() - frame.height(), frame.width(), frame.height())
            .toRect());
}

bool OverviewVC::heapsChartInColumn() const {
    // True only when the heaps chart was moved into the column, which happens when the result has
    // heaps.
    return m_heapsChartView && m_heapsChartView->parentWidget() == m_hintContainerView;
}

void OverviewVC::loadAllViewsWithVisiblePieChart(bool showPie) {
    const QSizeF size = this->size();
    const qreal w = size.width();
    const qreal h = size.height();

    m_grayContainerView = new OverviewGrayPanel(this);
    setFrameYUp(m_grayContainerView, grayPanelFrame(size), h);
    if (isNarrowLayout(w))
        fixedWidth(m_grayContainerView);
    else
        stretch(m_grayContainerView);

    // The chart is made first, so that its calculation starts ahead of the hints' three: its
    // rows are what the column shows first over a result of many similar folders. It joins
    // the column below (after the hints), or stays hidden, so the order it is made in shows
    // nowhere.
    m_heapsChartView = new HeapsChart(this);
    m_heapsChartView->setContainer(this);
    m_heapsChartView->setController(m_controller);
    m_hintContainerView = new QWidget(this);
    m_quickHintsView = new QuickHintsView(m_hintContainerView);
    m_quickHintsView->setContainer(this);
    m_quickHintsView->setController(m_controller);

    const qreal hintsHeight = QuickHintsView::kInitialHeight;
    // The first column height allows for the full-height heaps chart, the hints and the 20-point
    // gap; updateHintsContainerFrame recomputes it from the panels' real heights.
    const qreal columnHeight = HeapsChart::kFullHeight + hintsHeight + 20;
    // The column scrolls inside its scroller when the view is too low to show it whole (a
    // small screen, a large scale).
    m_hintScroller = new QScrollArea(this);
    m_hintScroller->setObjectName(QStringLiteral("hintColumnScroller"));
    m_hintScroller->setFrameShape(QFrame::NoFrame);
    m_hintScroller->setFocusPolicy(Qt::NoFocus);
    // The scroll area does not resize the column; placeHintColumn sizes it, so a column taller
    // than the scroller scrolls vertically.
    m_hintScroller->setWidgetResizable(false);
    m_hintScroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_hintScroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_hintScroller->setVerticalScrollBar(new MyScroller(Qt::Vertical, m_hintScroller));
    m_hintScroller->setAutoFillBackground(false);
    m_hintScroller->viewport()->setAutoFillBackground(false);
    m_hintScroller->setWidget(m_hintContainerView);
    m_hintContainerView->setAutoFillBackground(false);
    // The scroller is there exactly while the column is (the column fades in and out).
    m_hintContainerView->installEventFilter(this);
    placeHintColumn({w - kHintColumnRightInset, kHintColumnBottom, kHintColumnWidth, columnHeight});
    const std::shared_ptr<DuplicatesContainer> container =
        DuplicatesManager::sharedManager().duplicateContainer();
    // Heaps count only when the result has a heaps table whose total is above zero.
    const bool hasHeaps =
        container && container->getHeaps() && container->getHeaps()->getTotalHeapsSize() > 0;
    if (hasHeaps) {
        // Hints sit at the column's bottom (y 1) and the heaps chart 20 points above them.
        m_heapsChartView->setParent(m_hintContainerView);
        setFrameYUp(m_quickHintsView, {0, 1, QuickHintsView::kPanelWidth, hintsHeight},
                    columnHeight);
        setFrameYUp(m_heapsChartView,
                    {0, hintsHeight + 20, HeapsChart::kPanelWidth, HeapsChart::kFullHeight},
                    columnHeight);
    } else {
        // Made all the same, for its answer tells the results screen there are no rows.
        m_heapsChartView->hide();
        // Sized as if full while it stays a hidden direct child of this view.
        m_heapsChartView->resize(HeapsChart::kPanelWidth, HeapsChart::kFullHeight);
        setFrameYUp(
            m_quickHintsView,
            {0, (columnHeight - hintsHeight) * 0.5, QuickHintsView::kPanelWidth, hintsHeight},
            columnHeight);
    }
    // The scroller keeps to the view's bottom-right corner; column and scroller start hidden until
    // the column is faded in.
    pinnedBottomRight(m_hintScroller);
    m_hintContainerView->hide();
    m_hintScroller->hide();

    m_pieChartView = new PieChartView(this);
    m_pieChartView->setController(m_controller);
    setFrameYUp(m_pieChartView, pieChartFrame(size), h);
    stretch(m_pieChartView);
    m_pieChartView->redrawOverview();

    m_barChartView = new BarChartView(this);
    m_barChartView->setController(m_controller);
    setFrameYUp(m_barChartView, barChartFrame(size), h);
    if (isNarrowLayout(w))
        fixedWidth(m_barChartView);
    else
        stretch(m_barChartView);

    const qreal barWidth = m_barChartView->width();
    m_barChartButton = new WhiteTitleButton(this);
    m_pieChartButton = new WhiteTitleButton(this);
    setFrameYUp(m_barChartButton,
                {barWidth * 0.5 - kSwitchButtonWidth, kSwitchButtonsBottom, kSwitchButtonWidth,
                 kSwitchButtonHeight},
                h);
    setFrameYUp(m_pieChartButton,
                {barWidth * 0.5, kSwitchButtonsBottom, kSwitchButtonWidth, kSwitchButtonHeight}, h);
    setSwitchButtonImage(m_barChartButton, QStringLiteral("btn_Bar"),
                         QStringLiteral("btn_Bar_click"));
    setSwitchButtonImage(m_pieChartButton, QStringLiteral("btn_Pie"),
                         QStringLiteral("btn_Pie_click"));
    for (WhiteTitleButton* button : {m_barChartButton.data(), m_pieChartButton.data()}) {
        pinnedBottomLeft(button);
        button->setImagePosition(TitleButton::ImagePosition::ImageOnly);
        button->setTitle(QString());
        button->takeTabFocus();
    }
    connect(m_barChartButton, &WhiteTitleButton::clicked, this, &OverviewVC::barButtonPressed);
    connect(m_pieChartButton, &WhiteTitleButton::clicked, this, &OverviewVC::pieButtonPressed);

    // The buttons end side by side around the pie chart's centre, the bar button left of it and
    // the pie button right; windowDidResize repeats this on every resize.
    const qreal c = switchButtonsCentre(frameYUp(m_pieChartView));
    setFrameYUp(
        m_barChartButton,
        {c - kSwitchButtonWidth, kSwitchButtonsBottom, kSwitchButtonWidth, kSwitchButtonHeight}, h);
    setFrameYUp(m_pieChartButton,
                {c, kSwitchButtonsBottom, kSwitchButtonWidth, kSwitchButtonHeight}, h);

    // Forced: the chosen chart appears at once at full opacity, and the other is hidden
    // immediately.
    if (showPie)
        showPieChartViewForced(true);
    else
        showBarChartViewForced(true);
}

// ---- Switching charts.

void OverviewVC::barButtonPressed() {
    showBarChartViewForced(false);
}

void OverviewVC::pieButtonPressed() {
    showPieChartViewForced(false);
}

void OverviewVC::fade(QWidget* view, bool show, bool forced, int durationMs) {
    if (!view)
        return;
    // Only the last fade of a view decides whether it ends hidden.
    const int generation = view->property(kFadeGeneration).toInt() + 1;
    view->setProperty(kFadeGeneration, generation);
    if (forced) {
        // A forced fade resets opacity to 1, so a view shown later is not left transparent, then
        // sets visibility at once.
        ScreenAnimation::setAlphaValue(view, 1.0);
        view->setVisible(show);
        return;
    }
    if (show) {
        // A hidden view starts from transparent so it fades in; a visible one animates from its
        // current opacity, which also reverses a fade-out in progress.
        if (view->isHidden()) {
            ScreenAnimation::setAlphaValue(view, 0.0);
            view->show();
        }
        ScreenAnimation::animate(view, 1.0, std::nullopt, durationMs);
        return;
    }
    // The QPointer guards against the view being deleted before the animation ends.
    QPointer<QWidget> target = view;
    // The hide happens on completion, and only if no fade of the view started since: a hide at
    // generation 5 followed by a show (6) before it ends leaves the view visible.
    ScreenAnimation::animate(view, 0.0, std::nullopt, durationMs, [target, generation] {
        if (target && target->property(kFadeGeneration).toInt() == generation)
            target->hide();
    });
}

void OverviewVC::showBarChartViewForced(bool forced) {
    m_pieShown = false;
    fade(m_pieChartView, false, forced);
    fade(m_barChartView, true, forced);
    // The shown chart's button gets its "_click" image in opaque white, the other its plain image
    // in the switcher colour; the controller is then told which chart is shown.
    m_barChartButton->setImage(
        DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_Bar_click")));
    m_barChartButton->setColor(Palette::properColorWithRedGreenBlueAlpha(1, 1, 1, 1));
    m_pieChartButton->setImage(DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_Pie")));
    m_pieChartButton->setColor(Palette::chartSwitcherButtonColor());
    if (m_controller)
        m_controller->setOverviewPiechartVisible(false);
}

void OverviewVC::showPieChartViewForced(bool forced) {
    m_pieShown = true;
    fade(m_pieChartView, true, forced);
    fade(m_barChartView, false, forced);
    // Mirror of showBarChartViewForced, with the pie chart as the shown one.
    m_barChartButton->setImage(DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_Bar")));
    m_barChartButton->setColor(Palette::chartSwitcherButtonColor());
    m_pieChartButton->setImage(
        DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_Pie_click")));
    m_pieChartButton->setColor(Palette::properColorWithRedGreenBlueAlpha(1, 1, 1, 1));
    if (m_controller)
        m_controller->setOverviewPiechartVisible(true);
}

// ---- The hint column.

void OverviewVC::updateHintsContainerFrame() {
    // Does nothing until all three panels exist.
    if (!m_hintContainerView || !m_quickHintsView || !m_heapsChartView)
        return;
    const qreal hintsHeight = m_quickHintsView->height();
    const qreal heapsHeight = m_heapsChartView->height();
    const qreal columnHeight = hintColumnHeight(hintsHeight, heapsHeight);
    placeHintColumn({width() - qreal(kHintColumnRightInset), kHintColumnBottom, kHintColumnWidth,
                     columnHeight});
    // Hints at the column's bottom; the heaps chart 20 points above them, or at the bottom when
    // the hints have no height.
    setFrameYUp(m_quickHintsView, {0, 0, qreal(m_quickHintsView->width()), hintsHeight},
                columnHeight);
    // A heaps chart that is not in the column (a result without heaps) is measured against this
    // view's height instead.
    setFrameYUp(
        m_heapsChartView,
        {0, hintsHeight > 0 ? hintsHeight + 20 : 0, qreal(m_heapsChartView->width()), heapsHeight},
        m_heapsChartView->parentWidget() == m_hintContainerView ? columnHeight : qreal(height()));
    // The column's height changed, so its vertical place and the overlay frames are recomputed.
    windowDidResize();
}

void OverviewVC::windowDidResize() {
    // Does nothing before loadAllViewsWithVisiblePieChart has made the views.
    if (!m_pieChartView || !m_barChartView || !m_hintContainerView)
        return;
    const qreal h = height();
    // Narrower than the results window's own minimum (a screen too small for it): the chart
    // panel and the bar chart give up width, as the wide layout's margins say, and keep
    // clear of the hint column.
    // Given back when the window is wide enough again.
    for (QWidget* view :
         {static_cast<QWidget*>(m_grayContainerView), static_cast<QWidget*>(m_barChartView)}) {
        // At a width of 1200 either layout gives 780 points for the panel and 830 for the bar
        // chart; below 1200 each loses the shortfall, so at 1100 they want 680 and 730.
        const QRectF narrow =
            view == m_grayContainerView ? grayPanelFrame({1200, h}) : barChartFrame({1200, h});
        const int wanted = int(narrow.width()) - std::max(0, 1200 - width());
        // Only a view wider than wanted is shrunk, and it is marked; a marked view then follows
        // wanted as the window grows, back to 780 or 830 at 1200 and above, where the mark is
        // cleared. Unmarked views are left alone.
        if (width() < 1200 && view->width() > wanted) {
            view->resize(std::max(0, wanted), view->height());
            view->setProperty("narrowedForScreen", true);
        } else if (view->property("narrowedForScreen").toBool()) {
            view->resize(std::max(0, wanted), view->height());
            if (width() >= 1200)
                view->setProperty("narrowedForScreen", false);
        }
    }
    const qreal c = switchButtonsCentre(frameYUp(m_pieChartView));
    if (m_barChartButton)
        setFrameYUp(
            m_barChartButton,
            {c - kSwitchButtonWidth, kSwitchButtonsBottom, kSwitchButtonWidth, kSwitchButtonHeight},
            h);
    if (m_pieChartButton)
        setFrameYUp(m_pieChartButton,
                    {c, kSwitchButtonsBottom, kSwitchButtonWidth, kSwitchButtonHeight}, h);

    const QRectF column = frameYUp(m_hintContainerView);
    // A column taller than the chart runs down past it rather than up under the toolbar: its
    // top, where the titles are, stays on the screen.
    const qreal columnY = std::min(hintColumnY(column.height(), frameYUp(m_barChartView)),
                                   qreal(h) - column.height() - 10);
    placeHintColumn(
        {width() - qreal(kHintColumnRightInset), columnY, column.width(), column.height()});

    // The overlay frames are written only when this view sits inside a window, not when it is the
    // top-level window itself.
    if (window() == this)
        return;
    // The heaps chart's and the hints' rectangles go to the overlay in window y-up coordinates.
    if (m_heapsChartView)
        OverviewPainting::writeOverlayFrames(
            2, 0, {OverviewPainting::windowRectYUp(m_heapsChartView, m_heapsChartView->rect())});
    if (m_quickHintsView)
        OverviewPainting::writeOverlayFrames(
            3, 0, {OverviewPainting::windowRectYUp(m_quickHintsView, m_quickHintsView->rect())});
}

void OverviewVC::placeHintColumn(const QRectF& frame) {
    if (!m_hintContainerView || !m_hintScroller)
        return;
    // Kept because frameYUp returns it for the column, whose real geometry lies inside the
    // scroller.
    m_hintColumnFrame = frame;
    m_hintContainerView->resize(frame.size().toSize());
    // What lies below the view's bottom margin is scrolled to; the column's top, with its
    // titles, stays where the layout put it.
    const qreal bottom =
        std::max(frame.y(), std::min(kHintColumnMinimumBottom, frame.y() + frame.height()));
    const qreal shownHeight = frame.y() + frame.height() - bottom;
    // The half-point tolerance keeps rounding from showing a scroll bar for a column that fits.
    const bool scrolls = shownHeight + 0.5 < frame.height();
    // With a scroll bar the scroller grows by the bar's width, so the bar does not cover the
    // column.
    const qreal scrollerWidth =
        frame.width() + (scrolls ? m_hintScroller->verticalScrollBar()->sizeHint().width() : 0);
    setFrameYUp(m_hintScroller, {frame.x(), bottom, scrollerWidth, shownHeight}, height());
}

bool OverviewVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_hintContainerView && m_hintScroller) {
        // Explicit show and hide of the column, including the delayed hide at the end of a
        // fade-out, are mirrored onto the scroller.
        if (event->type() == QEvent::ShowToParent)
            m_hintScroller->show();
        else if (event->type() == QEvent::HideToParent)
            m_hintScroller->hide();
    }
    return QWidget::eventFilter(watched, event);
}

void OverviewVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    windowDidResize();
}

void OverviewVC::showHintsAnimated(bool animated) {
    if (!m_hintContainerView)
        return;
    // The animated path only fades the column in; the immediate path also lets the bar chart and
    // panel stretch with the view again.
    if (animated) {
        fade(m_hintContainerView, true, false);
        return;
    }
    fade(m_hintContainerView, true, true);
    if (m_barChartView)
        stretch(m_barChartView);
    if (m_grayContainerView)
        stretch(m_grayContainerView);
}

void OverviewVC::hideHints() {
    if (!m_hintContainerView)
        return;
    // The bar chart and panel stop following the view's width while the column fades out.
    fade(m_hintContainerView, false, false);
    if (m_barChartView)
        fixedWidth(m_barChartView);
    if (m_grayContainerView)
        fixedWidth(m_grayContainerView);
}

void OverviewVC::hideWithCompletion(const std::function<void()>& completion) {
    // Held as QPointers, so a view deleted before the timer fires is skipped.
    const QList<QPointer<QWidget>> views = {m_grayContainerView.data(), m_heapsChartView.data(),
                                            m_quickHintsView.data(),    m_pieChartView.data(),
                                            m_barChartView.data(),      m_barChartButton.data(),
                                            m_pieChartButton.data()};
    for (const QPointer<QWidget>& view : views)
        if (view)
            fade(view, false, false, kHideMs);
    // Runs after the same kHideMs the fades take, once the views have faded out.
    AnimationClock::instance().after(kHideMs, this, [this, views, completion] {
        // The views are deleted only when the results screen has left the overview meanwhile; the
        // completion runs either way.
        if (m_controller && m_controller->state() != ResultsFrame::StateOverview) {
            for (const QPointer<QWidget>& view : views)
                if (view)
                    view->deleteLater();
        }
        if (completion)
            completion();
    });
}
