#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QWidget>

// A borderless top-level window with a shadow that is moved by dragging its background
// (any place whose widget lets the press through). mainWindow(), when set, is the window
// that moves instead. A press becomes a move only once the pointer has gone the platform's
// drag distance with the button held: a click or a touchpad tap leaves the window where it
// is. The window then follows the pointer's whole travel from the press. Nothing moves in full
// screen. A window taller than its screen's available area is clamped to it vertically, and a drag
// in progress ends.
class DraggableWindow : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DraggableWindow)

public:
    explicit DraggableWindow(QWidget* parent = nullptr);

    QWidget* mainWindow() const { return m_mainWindow; }
    void setMainWindow(QWidget* window) { m_mainWindow = window; }
    // Where the current drag began, in window coordinates; null when no drag goes on.
    QPoint initialLocation() const { return m_initialLocation; }
    bool inFullScreenMode() const;

    // |frame| kept within |visible| vertically when it is taller (Qt coordinates; the
    // y-up rule of keeping y and height of the visible frame is the same rectangle).
    static QRect constrainFrameRect(const QRect& frame, const QRect& visible);
    // Whether the pointer, pressed at |pressed| and now at |now| (one coordinate system),
    // has gone far enough for a drag to begin: the platform's drag distance.
    static bool isDrag(QPoint pressed, QPoint now);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void constrainToScreen();

    QPointer<QWidget> m_mainWindow;
    QPoint m_initialLocation;
    // The press that began the drag, on the screen.
    QPoint m_pressedGlobal;
    // The pointer has gone the drag distance since the press: the window follows it.
    bool m_dragging = false;
};
