#include "Toolkit/DockAnimationVC.h"

#include "Toolkit/AnimationClock.h"
#include "Toolkit/CoverFlowGeometry.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPaintEvent>
#include <QPainter>

#include <algorithm>

namespace {

QString dark(const char* name) {
    return DarkImageName::prependDarkPrefixIfNeeded(QString::fromLatin1(name));
}

// The pictures' frames in the 260 x 130 view, y-up.
constexpr QRectF kArrowShadowFrame{88, 4, 84, 14};
constexpr QSizeF kArrowSize{44, 54};
constexpr QRectF kBoardFrame{50, 0, 160, 30};

// A frame of a move every 33 ms: each frame is a round trip to the window system whatever
// the arrow's size, and at the display's 60 frames a second the loop alone kept a quarter
// of a core's fortieth busy. The moves keep their paths and durations: each ends on its own
// deadline, at its end point.
constexpr int kFrameMs = 33;

// The platform's default pacing for implicit moves: ease in, ease out.
const QEasingCurve& movePacing() {
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
        return c;
    }();
    return curve;
}

} // namespace

DockAnimationVC::DockAnimationVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kInterfaceName));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAcceptDrops(false);
    // It lies wholly on the cover flow's plain background and paints that itself, so a
    // frame repaints this view's strip alone, not every view beneath it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(260, 130);
    placeArrow(m_arrowOrigin);
}

DockAnimationVC::~DockAnimationVC() {
    // The steps are tied to this view and would never run; the handles go with it.
    AnimationClock::instance().cancel(m_pause);
    cancelMove();
}

void DockAnimationVC::loadPictures() {
    const qreal ratio = devicePixelRatioF();
    if (!dockArrow.isNull() && dockArrow.devicePixelRatio() == ratio)
        return;
    dockArrowShadow =
        ImageStore::pixmap(dark("drop_arrow_shadow"), kArrowShadowFrame.size(), ratio);
    dockArrow = ImageStore::pixmap(dark("drop_arrow"), kArrowSize, ratio);
    dockBoard = ImageStore::pixmap(dark("drop_board"), kBoardFrame.size(), ratio);
}

QRect DockAnimationVC::frameOf(const QRectF& yUp) const {
    return CoverFlowGeometry::flipped(yUp, height()).toRect();
}

void DockAnimationVC::paintEvent(QPaintEvent* event) {
    loadPictures();
    QPainter painter(this);
    const QRect dirty = event->rect();
    painter.fillRect(dirty, Palette::coverFlowBackgroundColor());
    const QRect shadow = frameOf(kArrowShadowFrame);
    const QRect board = frameOf(kBoardFrame);
    if (shadow.intersects(dirty))
        painter.drawPixmap(shadow, dockArrowShadow);
    if (m_arrowRect.intersects(dirty))
        painter.drawPixmap(m_arrowRect, dockArrow);
    // The board stands in front, so the arrow dips into it at the bottom of its drop.
    if (board.intersects(dirty))
        painter.drawPixmap(board, dockBoard);
}

void DockAnimationVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeArrow(m_arrowOrigin);
    update();
}

void DockAnimationVC::placeArrow(QPointF origin) {
    m_arrowOrigin = origin;
    const QRect frame = frameOf(QRectF(origin, kArrowSize));
    if (frame == m_arrowRect)
        return; // a frame of the move that stays within the same pixel paints nothing
    update(m_arrowRect.united(frame));
    m_arrowRect = frame;
}

QPointF DockAnimationVC::arrowOrigin() const {
    return m_arrowOrigin;
}

bool DockAnimationVC::isSeen() const {
    const QWidget* top = window();
    return isVisible() && !(top->windowState() & Qt::WindowMinimized);
}

void DockAnimationVC::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The window may have changed since the last show (the view moved into a window).
    if (window() != m_watchedWindow) {
        if (m_watchedWindow)
            m_watchedWindow->removeEventFilter(this);
        m_watchedWindow = window();
        m_watchedWindow->installEventFilter(this);
    }
    followSight();
}

void DockAnimationVC::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    followSight();
}

bool DockAnimationVC::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_watchedWindow && event->type() == QEvent::WindowStateChange)
        followSight();
    return QWidget::eventFilter(watched, event);
}

void DockAnimationVC::followSight() {
    if (!isSeen()) {
        if (!m_moving && !m_pause)
            return;
        // Out of sight: the move and the pause end here, and the arrow waits at rest.
        m_waitingToBeSeen = m_shouldAnimate;
        m_cycle.reset();
        cancelMove();
        AnimationClock::instance().cancel(m_pause);
        m_pause = 0;
        m_moving = false;
        placeArrow(QPointF(m_arrowOrigin.x(), kArrowRestY));
        return;
    }
    if (m_waitingToBeSeen) {
        m_waitingToBeSeen = false;
        if (m_shouldAnimate)
            beginAnimationLoop();
    }
}

void DockAnimationVC::startAnimation() {
    m_shouldAnimate = true;
    beginAnimationLoop();
}

void DockAnimationVC::stopAnimation() {
    m_shouldAnimate = false;
    m_waitingToBeSeen = false;
}

void DockAnimationVC::cancelMove() {
    AnimationClock::instance().cancel(m_moveFrames);
    AnimationClock::instance().cancel(m_moveEnd);
    m_moveFrames = 0;
    m_moveEnd = 0;
}

bool DockAnimationVC::isMoveUnderWay() const {
    return AnimationClock::instance().isPending(m_moveFrames) ||
           AnimationClock::instance().isPending(m_moveEnd);
}

void DockAnimationVC::moveAnimatedToPos(QPointF pos, float duration,
                                        std::function<void()> completion) {
    cancelMove();
    AnimationClock& clock = AnimationClock::instance();
    const QPointF from = m_arrowOrigin;
    const int ms = std::max(0, static_cast<int>(duration * 1000.0f + 0.5f));
    const qint64 startedAt = clock.now();
    if (ms > 0)
        m_moveFrames = clock.every(kFrameMs, this, [this, from, pos, startedAt, ms] {
            const qreal t = std::clamp(qreal(AnimationClock::instance().now() - startedAt) / ms,
                                       qreal(0), qreal(1));
            placeArrow(from + (pos - from) * movePacing().valueForProgress(t));
        });
    m_moveEnd = clock.after(ms, this, [this, pos, completion = std::move(completion)] {
        AnimationClock::instance().cancel(m_moveFrames);
        m_moveFrames = 0;
        m_moveEnd = 0;
        placeArrow(pos);
        if (completion)
            completion();
    });
}

void DockAnimationVC::beginAnimationLoop() {
    if (m_moving || m_pause)
        return; // a cycle is under way; it goes on by itself while shouldAnimate holds
    if (!isSeen()) {
        m_waitingToBeSeen = true;
        return;
    }
    m_moving = true;
    const double x = m_arrowOrigin.x();
    auto step = std::make_shared<std::function<void(std::size_t)>>();
    *step = [this, x, weakStep = std::weak_ptr(step)](std::size_t index) {
        if (index == CoverFlowGeometry::kArrowCycle.size()) {
            m_moving = false;
            // With the clock in Instant mode every cycle would end as it starts and the loop
            // would never yield; the arrow then rests at the top after one cycle.
            const bool instant = AnimationClock::instance().mode() == AnimationClock::Mode::Instant;
            if (m_shouldAnimate && !instant) {
                m_pause = AnimationClock::instance().after(CoverFlowGeometry::kArrowPauseMs, this,
                                                           [this] {
                                                               m_pause = 0;
                                                               // A stop during the pause stays
                                                               // a stop.
                                                               if (m_shouldAnimate)
                                                                   startAnimation();
                                                           });
            }
            return;
        }
        const auto& move = CoverFlowGeometry::kArrowCycle[index];
        moveAnimatedToPos(QPointF(x, move.y), move.durationMs / 1000.0f, [weakStep, index] {
            if (auto next = weakStep.lock())
                (*next)(index + 1);
        });
    };
    m_cycle = step;
    (*step)(0);
}
