/*
 * Draws the overview's pie from the current result's per-category totals and answers the pointer
 * on it. redrawOverview() reads the totals into records and drops every category without bytes.
 * relayout() turns the records, the start angle and the view size into slice outlines, callout
 * lines and callout hit rectangles. Painting and the pointer handlers only read what relayout()
 * left. A drag changes the start angle and keeps its last step as torque; a release with torque
 * starts an animation-clock timer that turns the pie through torqueAction() until dampedTorque()
 * brings the step to zero. Clicks reach the results screen by category name.
 */
#include "Browser/Overview/PieChartView.h"

#include "Browser/Overview/OverviewPainting.h"
#include "Categories/AppNotification.h"
#include "Categories/FileSize.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/CategoryLooks.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRadialGradient>

#include <cmath>

using namespace PieChartGeometry;

namespace {

QFont calloutNameFont() {
    return Fonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), 13);
}
QFont calloutDetailsFont() {
    return Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 13);
}

} // namespace

// Mouse tracking makes mouseMoveEvent arrive without a pressed button, which the hover highlight
// depends on.
PieChartView::PieChartView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    // A removal (or any change of the result) while the overview is on screen: the slices
    // follow, once per turn of the event loop.
    NotificationCenter::defaultCenter().addObserver(
        this, AppNotification::DuplicatesContainerDataChangedNotificationName(),
        [this](const Notification&) {
            // Several notifications before the queued call runs give a single redraw; the flag is
            // cleared inside the queued call, before the redraw, so a later notification schedules
            // another.
            if (m_redrawScheduled)
                return;
            m_redrawScheduled = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    m_redrawScheduled = false;
                    redrawOverview();
                },
                Qt::QueuedConnection);
        });
}

// Cancels a running spin's timer before the view goes.
PieChartView::~PieChartView() {
    stopTorqueAction();
}

// The name is the look's title read as Latin-1; the fill and outline colours are the look's
// overview and overviewSelected colours.
PieChartView::PieCategoryRecord PieChartView::recordForType(int type, std::uint64_t size,
                                                            std::uint64_t files) {
    const CategoryLooks::Look& look = CategoryLooks::lookOfType(type);
    return {QString::fromLatin1(look.title), size, files, look.overview(), look.overviewSelected()};
}

// The noun is chosen by comparing the record's name with the Folders title, so a Folders record
// with files 3 reads "3 folders / " followed by the size text from
// FileSize::formatMemoryStringDot1.
QString PieChartView::calloutDetails(const PieCategoryRecord& record) {
    const QString noun = record.name == CategoryLooks::titleOfType(DuplicatesCategoryTypeFolder)
                             ? QStringLiteral("folders")
                             : QStringLiteral("files");
    return QStringLiteral("%1 %2 / %3")
        .arg(record.files)
        .arg(noun, FileSize::formatMemoryStringDot1(record.size));
}

// Every type from 0 to kCount - 1 is visited; a missing container or category gives size 0, so
// that type gets no record.
void PieChartView::redrawOverview() {
    const std::shared_ptr<DuplicatesContainer> container =
        DuplicatesManager::sharedManager().duplicateContainer();
    m_categoriesArray.clear();
    m_totalSize = 0;
    for (int type = 0; type < DuplicatesCategoryTypes::kCount; ++type) {
        const std::shared_ptr<DuplicatesCategory> category =
            container ? container->getCategoryWithType(type) : nullptr;
        const PieCategoryRecord record =
            recordForType(type, category ? category->getTotalSize() : 0,
                          category ? category->getTotalCount() : 0);
        // A category without bytes has no slice, whatever its count.
        if (record.size != 0) {
            m_categoriesArray.push_back(record);
            m_totalSize += record.size;
        }
    }
    // The records may now be fewer or shifted, so an old hover index could name another slice.
    m_selectedPiece = -1;
    relayout();
    update();
}

void PieChartView::setStartAngle(float angle) {
    m_startAngle = normaliseAngle(angle);
    relayout();
    update();
}

// Rebuilds everything that depends on size, angle or data. The callout vectors and hit rectangles
// get one entry per record, in record order.
void PieChartView::relayout() {
    const QSizeF viewSize = size();
    const qreal w = viewSize.width();
    const qreal h = viewSize.height();
    m_radius = radiusForSize(viewSize);
    const QPointF center(w / 2, h / 2); // the same point y-up and y-down

    std::vector<std::uint64_t> sizes;
    for (const PieCategoryRecord& record : m_categoriesArray)
        sizes.push_back(record.size);
    m_categorySectorsPathArray.clear();
    m_sectorCenterAngleArray.clear();
    // Each slice from PieChartGeometry gives one outline and one centre angle.
    for (const Slice& slice : slices(sizes, m_startAngle)) {
        m_categorySectorsPathArray.push_back(sliceOutline(slice, center, m_radius));
        m_sectorCenterAngleArray.push_back(slice.center);
    }

    m_tooltipsAnglesArray = layoutCallouts(sizes, m_sectorCenterAngleArray, m_radius, center);
    m_tooltipsPathArray.clear();
    m_callouts.clear();
    const QFont detailsFont = calloutDetailsFont();
    for (size_t i = 0; i < m_categoriesArray.size(); ++i) {
        // The callout's angle is the sector's centre angle, unless a placement from layoutCallouts
        // names this sector; then the first such placement's angle is used.
        float u = m_sectorCenterAngleArray[i];
        for (const TipPlacement& placement : m_tooltipsAnglesArray) {
            if (placement.sectorNumber == int(i)) {
                u = placement.angle;
                break;
            }
        }
        Callout callout;
        // The leader starts on the rim at the sector's centre and bends at the elbow,
        // kCalloutElbowOffset beyond the rim at the callout's angle. A moved callout therefore
        // gets a slanted leader.
        callout.start = pointAt(center, m_radius, m_sectorCenterAngleArray[i]);
        callout.elbow = pointAt(center, double(m_radius) + kCalloutElbowOffset, u);
        callout.details = calloutDetails(m_categoriesArray[i]);
        const qreal detailsWidth = OverviewPainting::textSize(callout.details, detailsFont).width();
        qreal underline = detailsWidth + 5;
        if (callout.elbow.x() <= center.x())
            underline = -underline; // the callout runs to the left
        callout.underline = float(underline);
        // Worked numbers: a right-side elbow at x 300 with details 80 wide gives underline 85 and
        // text at floor(305) = 305. A left-side elbow at x 100 gives underline -85 and text at
        // floor(100 + 5 - 85 - 3) = 17, so the text ends at 97, left of the elbow.
        const qreal x = std::floor(callout.elbow.x() + 5 + (underline < 0 ? underline - 3 : 0));
        callout.textOrigin = QPointF(x, callout.elbow.y() + 3);
        // The hit rectangle is turned to y-down. It spans 30 points upward from the details
        // baseline, which covers the name line drawn 14 points higher. It is only as wide as the
        // details text.
        m_tooltipsPathArray.push_back(QRectF(x, h - callout.textOrigin.y() - 30, detailsWidth, 30));
        m_callouts.push_back(callout);
    }

    // Skipped when the view is its own top-level window. Otherwise the square around the disc is
    // passed on in window y-up coordinates.
    if (window() != this)
        OverviewPainting::writeOverlayFrames(
            1, 0,
            {OverviewPainting::windowRectYUp(
                this, QRectF(w / 2 - m_radius, h / 2 - m_radius, 2.0 * m_radius, 2.0 * m_radius))});
}

// The radius and the centre depend on the size, so every resize lays the pie out again.
void PieChartView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout();
}

// Paint order: the shadow, the grey disc, the slices, the hover outline, the callouts, the centre
// disc, then the texts. The centre disc covers the inner part of the slices.
void PieChartView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    const QPointF center(w / 2, h / 2);

    // The grey disc behind the ring with its soft shadow.
    const qreal disc = m_radius + 0.5;
    // The black starts at 0.9 alpha on the disc's edge and fades to clear 5 points further out;
    // the grey disc painted next hides the inner part.
    QRadialGradient shadow(center, disc + 5);
    shadow.setColorAt(disc / (disc + 5), Palette::properColorWithRedGreenBlueAlpha(0, 0, 0, 0.9f));
    shadow.setColorAt(1, Palette::properColorWithRedGreenBlueAlpha(0, 0, 0, 0));
    painter.setPen(Qt::NoPen);
    painter.setBrush(shadow);
    painter.drawEllipse(center, disc + 5, disc + 5);
    const float grey = 100.0f / 255.0f;
    painter.setBrush(Palette::properColorWithRedGreenBlueAlpha(grey, grey, grey, 1));
    painter.drawEllipse(center, disc, disc);

    for (size_t i = 0; i < m_categorySectorsPathArray.size(); ++i) {
        const QColor color = m_categoriesArray[i].color;
        painter.setPen(QPen(color, 1));
        painter.setBrush(color);
        painter.drawPath(m_categorySectorsPathArray[i]);
    }
    // Drawn after every fill so that neighbouring slices can't cover its 3-point pen.
    if (m_selectedPiece >= 0 && size_t(m_selectedPiece) < m_categorySectorsPathArray.size()) {
        painter.setPen(QPen(m_categoriesArray[size_t(m_selectedPiece)].selectedColor, 3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(m_categorySectorsPathArray[size_t(m_selectedPiece)]);
    }

    drawSmartTips(painter);

    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::totalCircleColor());
    painter.drawEllipse(center, kCenterDiscDiameter / 2, kCenterDiscDiameter / 2);

    const QFont totalFont = Fonts::fontWithName(QStringLiteral("HelveticaNeue-Light"), 25);
    const QFont sizeFont = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 18);
    const QString total = QStringLiteral("Total");
    const QString sizeText = FileSize::formatMemoryStringDot1(m_totalSize);
    const qreal totalWidth = OverviewPainting::textSize(total, totalFont).width();
    const qreal sizeWidth = OverviewPainting::textSize(sizeText, sizeFont).width();
    // The texts are centred horizontally and floored to whole points. "Total" sits 2 points above
    // the centre and the size 26 below; drawTextAt takes y-up points together with the view's
    // height.
    OverviewPainting::drawTextAt(painter, total, totalFont, Palette::totalTextColor(),
                                 {std::floor((w - totalWidth) / 2), h / 2 - 2}, h);
    OverviewPainting::drawTextAt(painter, sizeText, sizeFont, Palette::totalTextColor(),
                                 {std::floor((w - sizeWidth) / 2), h / 2 - 26}, h);
}

// Each callout uses its category's selected colour, with a 3-point pen for the hovered one. The
// details line sits on the underline and the name 14 points above it.
void PieChartView::drawSmartTips(QPainter& painter) const {
    const qreal h = height();
    const QFont nameFont = calloutNameFont();
    const QFont detailsFont = calloutDetailsFont();
    for (size_t i = 0; i < m_callouts.size(); ++i) {
        const Callout& callout = m_callouts[i];
        const QColor color = m_categoriesArray[i].selectedColor;
        painter.setPen(QPen(color, int(i) == m_selectedPiece ? 3 : 1));
        painter.drawLine(toQt(callout.start), toQt(callout.elbow));
        // A negative underline runs leftward from the elbow.
        painter.drawLine(toQt(callout.elbow), toQt(callout.elbow + QPointF(callout.underline, 0)));
        OverviewPainting::drawTextAt(painter, callout.details, detailsFont,
                                     Palette::toolbarButtonsTextColor(), callout.textOrigin, h);
        OverviewPainting::drawTextAt(painter, m_categoriesArray[i].name, nameFont,
                                     Palette::toolbarButtonsTextColor(),
                                     {callout.textOrigin.x(), callout.elbow.y() + 17}, h);
    }
}

// ---- Pointer.

void PieChartView::mousePressEvent(QMouseEvent* event) {
    // A press stops any spin and zeroes the torque, so a press and release with no drag in between
    // counts as a click.
    m_prevAngle = pointerAngle(toYUp(event->position()), size());
    m_torque = 0;
    stopTorqueAction();
}

void PieChartView::mouseMoveEvent(QMouseEvent* event) {
    // With no left button held, the move only updates the hover.
    if (!(event->buttons() & Qt::LeftButton)) {
        hover(event->position());
        return;
    }
    const float angle = pointerAngle(toYUp(event->position()), size());
    // The torque is the step of this move alone, so a release spins at the speed of the last move.
    m_torque = angleStep(m_prevAngle, angle);
    m_startAngle = normaliseAngle(m_startAngle + m_torque);
    m_prevAngle = angle;
    relayout();
    update();
}

void PieChartView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    if (m_torque != 0) {
        stopTorqueAction();
        // The running timer is cancelled first so that only one spin ticks.
        m_torqueTimer =
            AnimationClock::instance().every(kTorqueTickMs, this, [this] { torqueAction(); });
        return;
    }
    // Slices are checked before callouts.
    checkMouseUpInArray(false, event->position());
    checkMouseUpInArray(true, event->position());
}

// The step is applied first and damped afterwards, so the first tick turns the pie by the whole
// last drag step.
void PieChartView::torqueAction() {
    m_startAngle = normaliseAngle(m_startAngle + m_torque);
    relayout();
    update();
    m_torque = dampedTorque(m_torque);
    if (m_torque == 0)
        stopTorqueAction();
}

void PieChartView::stopTorqueAction() {
    if (m_torqueTimer != 0)
        AnimationClock::instance().cancel(m_torqueTimer);
    m_torqueTimer = 0;
}

void PieChartView::checkMouseUpInArray(bool callouts, const QPointF& pointQt) {
    // Every target under the pointer is pressed, without an early exit.
    const size_t count = callouts ? m_tooltipsPathArray.size() : m_categorySectorsPathArray.size();
    // The count is also bounded by the records, so a longer path list can't index past them.
    for (size_t i = 0; i < count && i < m_categoriesArray.size(); ++i) {
        const bool hit = callouts ? m_tooltipsPathArray[i].contains(pointQt)
                                  : m_categorySectorsPathArray[i].contains(pointQt);
        if (hit)
            pressCategoryNamed(m_categoriesArray[i].name);
    }
}

// The name is mapped back to a type; only a valid category type reaches the toolbar. Without a
// controller, nothing happens.
void PieChartView::pressCategoryNamed(const QString& name) {
    if (!m_controller)
        return;
    const int type = CategoryLooks::typeOfTitle(name);
    if (DuplicatesCategoryTypes::isCategory(type))
        m_controller->chooseCategory(type);
}

// Ignored while an overlay is on screen. A later match overwrites an earlier one, so a callout
// under the pointer wins over a slice. When nothing is hit, the cursor and selection are reset
// only if a piece was selected, which avoids a repaint on every move over empty space.
void PieChartView::hover(const QPointF& pointQt) {
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    bool hit = false;
    for (size_t i = 0; i < m_categorySectorsPathArray.size(); ++i) {
        if (m_categorySectorsPathArray[i].contains(pointQt)) {
            m_selectedPiece = int(i);
            hit = true;
        }
    }
    for (size_t i = 0; i < m_tooltipsPathArray.size(); ++i) {
        if (m_tooltipsPathArray[i].contains(pointQt)) {
            m_selectedPiece = int(i);
            hit = true;
        }
    }
    if (hit) {
        OverviewPainting::setPointingHand(this, true);
        update();
    } else if (m_selectedPiece >= 0) {
        OverviewPainting::setPointingHand(this, false);
        m_selectedPiece = -1;
        update();
    }
}

// Leaving the view clears the outline.
void PieChartView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    m_selectedPiece = -1;
    update();
}

void PieChartView::setController(ResultsFrame* controller) {
    m_controller = controller;
}

ResultsFrame* PieChartView::controller() const {
    return m_controller;
}
