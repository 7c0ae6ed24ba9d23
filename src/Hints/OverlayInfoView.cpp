/*
 * Draws a help overlay: for the current screen number it renders one offscreen image and repaints
 * from it until something marks it stale. The image holds a background, a white corner disc with a
 * shadow and a border. It then gets either soft-edged holes over the explained controls with their
 * pictures, or the layout for screen 7, and finally a row of page dots. Geometry is worked out
 * with y growing upward and turned into Qt's downward y by flipped() just before drawing.
 * invalidate() marks the image stale, and the next paintEvent rebuilds it. Dot clicks pick a
 * screen directly; other left clicks and keys go to the controller, and the view accepts every
 * mouse and wheel event it gets.
 */
#include "Hints/OverlayInfoView.h"

#include "Hints/BezierPathQuartzUtilities.h"
#include "Hints/OverlayGeometry.h"
#include "Hints/OverlayInfoController.h"
#include "Hints/SoftMask.h"
#include "Platform/NotificationCenter.h"
#include "Platform/ui/KeyEventFromQt.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

const QString kOverlayRedraw = QStringLiteral("OverlayRedraw");

// Mirrors a rect vertically within a view of the given height. For example, with height 600, a
// rect at y 10 and 50 high lands at y 540.
QRectF flipped(const QRectF& rect, double height) {
    return {rect.x(), height - rect.y() - rect.height(), rect.width(), rect.height()};
}

} // namespace

OverlayInfoView::OverlayInfoView(QWidget* parent) : QWidget(parent) {
    // Holes make parts of the image transparent, and the widget lets what lies below show through
    // them.
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(false);
    // The lambda captures this; the destructor's removeObserver stops it from running on a
    // destroyed view.
    NotificationCenter::defaultCenter().addObserver(
        this, kOverlayRedraw, [this](const Notification&) { viewDidEndLiveResize(); });
}

OverlayInfoView::~OverlayInfoView() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void OverlayInfoView::showWithScreensArray(const QList<int>& screens) {
    m_screensArray = screens;
    // An empty list leaves screen 0, which may have no entry in the overlay table.
    m_screenState = screens.isEmpty() ? 0 : screens.first();
    invalidate();
}

// Answers false, changing nothing, when the current screen is not in the list or the step passes
// its end. A step before the start stops at the first entry: with [3, 5, 8] on screen 5 and a step
// of -4, next is -3, which is clamped to 0, giving screen 3.
bool OverlayInfoView::showNextScreen(int step) {
    const qsizetype position = m_screensArray.indexOf(m_screenState);
    if (position < 0)
        return false;
    const qint32 next = static_cast<qint32>(position) + step;
    if (next > m_screensArray.size() - 1)
        return false;
    m_screenState = m_screensArray.at(std::max(next, 0));
    invalidate();
    return true;
}

// One list of frames per hint of the current screen, in table order. It is empty when the screen
// has no entry.
QList<QList<QRectF>> OverlayInfoView::currentFrames() const {
    QList<QList<QRectF>> frames;
    const auto& table = DuplicatesManager::sharedManager().overlayScreensDictionary();
    const auto it = table.constFind(m_screenState);
    if (it == table.constEnd())
        return frames;
    for (const OverlayHint& hint : *it)
        frames.append(hint.frames);
    return frames;
}

void OverlayInfoView::viewDidEndLiveResize() {
    // Only a real change of the explained controls' places is worth a new sheet.
    if (m_sheetValid && currentFrames() == m_drawnFrames)
        return;
    // The image is rebuilt on the next paint, not here.
    invalidate();
}

void OverlayInfoView::invalidate() {
    m_sheetValid = false;
    update();
}

void OverlayInfoView::setAlpha(double alpha) {
    // Only the opacity of the final blit changes, so fading does not redraw the image.
    m_alpha = std::clamp(alpha, 0.0, 1.0);
    update();
}

void OverlayInfoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    invalidate();
}

void OverlayInfoView::paintEvent(QPaintEvent*) {
    ++m_paintCount;
    // The image is rebuilt at most once per invalidate(), however many paints follow.
    if (!m_sheetValid)
        render();
    QPainter painter(this);
    painter.setOpacity(m_alpha);
    painter.drawImage(QPointF(0, 0), m_sheet);
}

void OverlayInfoView::render() {
    ++m_renderCount;
    const qreal ratio = devicePixelRatioF();
    const QSizeF view = size();
    // Sized in device pixels and tagged with the ratio, so painting stays in points. An 800×600
    // view at ratio 2 gives a 1600×1200 image.
    m_sheet = QImage((view * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    m_sheet.setDevicePixelRatio(ratio);
    m_sheet.fill(Qt::transparent);
    // Recorded before drawing so viewDidEndLiveResize can tell whether the frames moved since this
    // image was made.
    m_drawnFrames = currentFrames();
    m_sheetValid = true;

    QPainter painter(&m_sheet);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const double h = view.height();
    painter.fillRect(QRectF(QPointF(0, 0), view), Palette::overlayBackgroundColor());

    // The white quarter-disc of the top-right corner, with a soft shadow down and left.
    const QRectF disc = flipped(OverlayGeometry::cornerDisc(view), h);
    {
        QPainterPath shadowPath;
        // Shifted after flipping, so the shadow falls one point left and one point down on screen.
        shadowPath.addEllipse(disc.translated(-1, 1));
        SoftMask::of(shadowPath, m_sheet.size(), ratio)
            .paintThrough(painter, Palette::properColorWithRedGreenBlueAlpha(0, 0, 0, 0.3f));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::commonTextColor());
    painter.drawEllipse(disc);

    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::commonTextColor(), 3.0));
    painter.drawRect(flipped(OverlayGeometry::borderRect(view), h));

    // Holes are cut after the background, disc and border, and the dots come last so no hole cuts
    // into them. Screen 7 gets no holes, and screen 10 gets no dots.
    if (m_screenState == 7)
        drawScreen7(painter, view);
    else
        drawHints(painter, view);
    if (m_screenState != 10)
        drawDots(painter, view);
}

void OverlayInfoView::drawHints(QPainter& painter, const QSizeF& view) {
    const auto& table = DuplicatesManager::sharedManager().overlayScreensDictionary();
    const auto it = table.constFind(m_screenState);
    if (it == table.constEnd())
        return;
    const double h = view.height();
    const OverlayGeometry::HoleShape shape = OverlayGeometry::holeShape(m_screenState);
    for (const OverlayHint& hint : *it) {
        for (const QRectF& frame : hint.frames) {
            // A frame with zero height gets no hole, but it still counts when the picture is
            // anchored.
            if (frame.height() == 0)
                continue;
            const QRectF grown = flipped(OverlayGeometry::holeRect(m_screenState, frame), h);
            QPainterPath outline;
            if (shape.ellipse)
                outline.addRoundedRect(grown, grown.width() / 2, grown.height() / 2);
            else
                outline.addRoundedRect(grown, shape.radiusX, shape.radiusY);
            // A hole is cut only when the conversion yields a path.
            if (const auto hole = BezierPathQuartzUtilities::quartzPath(outline))
                cutHole(painter, *hole);
        }
        // Holes and pictures alternate per hint: a later hole also cuts an earlier picture.
        const QSizeF picture = ImageStore::naturalSize(hint.imageLink);
        // A hint whose picture has no size still had its holes cut.
        if (picture.isEmpty())
            continue;
        const QRectF anchor = OverlayGeometry::anchorRect(hint.frames, h);
        const QPointF origin = OverlayGeometry::keptInView(
            OverlayGeometry::hintOrigin(hint.position, anchor, picture), picture, view);
        ImageStore::draw(painter, hint.imageLink, flipped(QRectF(origin, picture), h));
    }
}

void OverlayInfoView::drawScreen7(QPainter& painter, const QSizeF& view) {
    const auto& table = DuplicatesManager::sharedManager().overlayScreensDictionary();
    const auto it = table.constFind(7);
    if (it == table.constEnd())
        return;
    const double h = view.height();
    for (const OverlayHint& hint : *it) {
        const QSizeF photo = ImageStore::naturalSize(hint.photoLink);
        const QSizeF top = ImageStore::naturalSize(hint.imageLink);
        const QSizeF bottom = ImageStore::naturalSize(hint.bottomImageLink);
        // The photo's place is computed even when the photo is empty, since the top and bottom
        // pictures are placed relative to it.
        const QPointF photoAt = OverlayGeometry::photoOrigin(photo, view);
        if (!photo.isEmpty())
            ImageStore::draw(painter, hint.photoLink, flipped(QRectF(photoAt, photo), h));
        if (!top.isEmpty())
            ImageStore::draw(
                painter, hint.imageLink,
                flipped(QRectF(OverlayGeometry::topPictureOrigin(photoAt, photo, top), top), h));
        if (!bottom.isEmpty())
            ImageStore::draw(
                painter, hint.bottomImageLink,
                flipped(
                    QRectF(OverlayGeometry::bottomPictureOrigin(photoAt, photo, bottom), bottom),
                    h));
    }
}

void OverlayInfoView::drawDots(QPainter& painter, const QSizeF& view) {
    const double h = view.height();
    const QRectF bar =
        OverlayGeometry::dotsBar(static_cast<int>(m_screensArray.size()), view.width());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::commonTextColor());
    painter.drawRoundedRect(flipped(bar, h), 3, 3);
    // The hit paths are rebuilt on every render. They keep the unflipped, upward-y rects, which
    // mousePressEvent matches by flipping the click.
    m_dotsPathArray.clear();
    for (int k = 0; k < m_screensArray.size(); ++k) {
        const QRectF dot = OverlayGeometry::dotRect(k, bar);
        const bool current = m_screensArray.at(k) == m_screenState;
        ImageStore::draw(painter,
                         current ? QStringLiteral("btn_dot_blue") : QStringLiteral("btn_dot_gray"),
                         flipped(dot, h));
        QPainterPath oval;
        oval.addEllipse(dot);
        m_dotsPathArray.append(oval);
    }
}

void OverlayInfoView::cutHole(QPainter& painter, const QPainterPath& hole) {
    // A soft-edged cut: the hole's shape blurred by 5 points takes away everything drawn so
    // far (background, disc, border, earlier pictures) where it falls.
    SoftMask::of(hole, m_sheet.size(), m_sheet.devicePixelRatio()).cutFrom(painter);
}

// --- Events ------------------------------------------------------------------------------------

void OverlayInfoView::keyPressEvent(QKeyEvent* event) {
    // The view handles no keys itself; its controller does, and nothing passes on.
    if (_controller)
        _controller->keyDown(keyEventFromQt(*event), event->isAutoRepeat());
    event->accept();
}

void OverlayInfoView::mousePressEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() != Qt::LeftButton)
        return;
    // Turns the click into the same upward-y space the dot paths are stored in.
    const QPointF point(event->position().x(), height() - event->position().y());
    // Bounded by both lists because the screen list can be replaced before the next render
    // rebuilds the dot paths. A dot found this way picks its screen by index.
    for (qsizetype k = 0; k < m_dotsPathArray.size() && k < m_screensArray.size(); ++k) {
        if (m_dotsPathArray.at(k).contains(point)) {
            m_screenState = m_screensArray.at(k);
            invalidate();
            return;
        }
    }
    // A left click outside every dot asks the controller for the next screen; without a controller
    // it does nothing.
    if (_controller)
        _controller->showNextScreen(1);
}

void OverlayInfoView::mouseMoveEvent(QMouseEvent* event) {
    // Accepting the event keeps it from reaching the widgets under the overlay, as in the release
    // and wheel handlers.
    event->accept();
}

void OverlayInfoView::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
}

void OverlayInfoView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The platform sends a second press for a double click; so does this sheet.
    mousePressEvent(event);
}

void OverlayInfoView::wheelEvent(QWheelEvent* event) {
    event->accept();
}
