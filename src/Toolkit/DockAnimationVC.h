#pragma once

#include <QPixmap>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>
#include <memory>

// The bouncing arrow of the empty cover flow: an arrow over a board, with its shadow, that
// drops, bounces and rises again in a loop. stopAnimation() lets the cycle under way finish
// its moves and starts no further cycle, also when it comes during the pause between
// cycles. The view takes no mouse events and no drops, so folders dragged over the arrow
// reach the views beneath it. Every move and pause runs through the AnimationClock. Main
// thread only.
//
// Cost: the three pictures are pixmaps made once (again only when the screen's pixel ratio
// changes) and painted by this view itself over the cover flow's background colour, which
// it fills itself (it stands on the cover flow's plain background, so nothing beneath it
// repaints); a frame of a move repaints only the strip the arrow left and entered, and
// only when the arrow moved by a whole pixel. While the view
// is not on screen (hidden, or its window hidden or minimised) nothing moves and no timer
// runs: the cycle under way ends with the arrow at rest, and a new one starts when the view
// is seen again, as long as shouldAnimate() holds.
class DockAnimationVC final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DockAnimationVC)

public:
    // The layout this controller's view is built with.
    static constexpr const char* kInterfaceName = "DockAnimationVC_DARK";
    // The arrow's place at rest, in the view's y-up coordinates (view 260 x 130).
    static constexpr double kArrowRestX = 108;
    static constexpr double kArrowRestY = 70;

    explicit DockAnimationVC(QWidget* parent = nullptr);
    ~DockAnimationVC() override;

    void startAnimation();
    void stopAnimation();
    bool shouldAnimate() const { return m_shouldAnimate; }
    // True from the start of a cycle's first move to the end of its last.
    bool isMoving() const { return m_moving; }
    // A cycle is waiting for the view to be seen again.
    bool isWaitingToBeSeen() const { return m_waitingToBeSeen; }
    // A move's frames or its end wait on the animation clock.
    bool isMoveUnderWay() const;

    // Moves the arrow's origin (y-up, in this view) to |pos| over |duration| seconds, then
    // calls |completion|.
    void moveAnimatedToPos(QPointF pos, float duration, std::function<void()> completion);

    // The arrow's origin in this view's y-up coordinates.
    QPointF arrowOrigin() const;
    // Where the arrow is painted, in this widget's coordinates.
    QRect arrowRect() const { return m_arrowRect; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void beginAnimationLoop();
    void placeArrow(QPointF origin);
    void loadPictures();
    QRect frameOf(const QRectF& yUp) const;
    bool isSeen() const;
    // Ends the moves and the pause when the view went out of sight, or takes the loop up
    // again when it came back.
    void followSight();
    void cancelMove();

    QPixmap dockArrowShadow;
    QPixmap dockArrow;
    QPixmap dockBoard;
    bool m_shouldAnimate = false;
    bool m_moving = false;
    bool m_waitingToBeSeen = false;
    QPointF m_arrowOrigin{kArrowRestX, kArrowRestY};
    QRect m_arrowRect;
    // The move under way: its frames and its end (AnimationClock handles, 0 for none).
    quint64 m_moveFrames = 0;
    quint64 m_moveEnd = 0;
    quint64 m_pause = 0;
    // The window whose state (minimised, hidden) this view follows.
    QPointer<QWidget> m_watchedWindow;
    // The running cycle's chain of moves; each move's completion calls the next.
    std::shared_ptr<std::function<void(std::size_t)>> m_cycle;
};
