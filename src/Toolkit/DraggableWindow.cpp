#include "Toolkit/DraggableWindow.h"

#include "Platform/ui/WindowSystemMove.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QStyleHints>
#include <QWindow>

DraggableWindow::DraggableWindow(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint) {
    // The compositor draws the shadow of a frameless window; nothing else is asked of it.
    setAttribute(Qt::WA_NoSystemBackground, false);
}

bool DraggableWindow::inFullScreenMode() const {
    const QWidget* moved = m_mainWindow ? m_mainWindow.data() : this;
    return moved->isFullScreen();
}

QRect DraggableWindow::constrainFrameRect(const QRect& frame, const QRect& visible) {
    if (frame.height() <= visible.height())
        return frame;
    QRect result = frame;
    result.setTop(visible.top());
    result.setHeight(visible.height());
    return result;
}

bool DraggableWindow::isDrag(QPoint pressed, QPoint now) {
    return (now - pressed).manhattanLength() >= QGuiApplication::styleHints()->startDragDistance();
}

void DraggableWindow::mousePressEvent(QMouseEvent* event) {
    m_initialLocation = event->position().toPoint();
    m_pressedGlobal = event->globalPosition().toPoint();
    if (m_initialLocation.isNull())
        m_initialLocation = QPoint(0, 1); // a press at the very corner still starts a drag
    m_dragging = false;
    event->accept();
}

void DraggableWindow::mouseReleaseEvent(QMouseEvent* event) {
    m_initialLocation = QPoint();
    m_dragging = false;
    event->accept();
}

void DraggableWindow::mouseMoveEvent(QMouseEvent* event) {
    event->accept();
    if (inFullScreenMode() || m_initialLocation.isNull())
        return;
    // A window system's move begun while the button is already up (a tap, a click that
    // trembled a pixel) leaves the window following the pointer and swallows the next key:
    // nothing moves until the pointer has gone a drag's distance with the button held.
    if (!m_dragging) {
        if (!event->buttons().testFlag(Qt::LeftButton) ||
            !isDrag(m_initialLocation, event->position().toPoint()))
            return;
        m_dragging = true;
    }
    QWidget* moved = m_mainWindow ? m_mainWindow.data() : this;
    const QPoint delta = event->position().toPoint() - m_initialLocation;
    // Let the window system move the window when it can (Wayland allows no other way), as
    // from the press: the drag then belongs to it and this one ends.
    if (QWindow* handle = moved->windowHandle();
        handle && WindowSystemMove::start(handle, m_pressedGlobal)) {
        m_initialLocation = QPoint();
        return;
    }
    moved->move(moved->pos() + delta);
}

void DraggableWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    constrainToScreen();
}

void DraggableWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    constrainToScreen();
}

void DraggableWindow::constrainToScreen() {
    if (inFullScreenMode())
        return;
    const QScreen* screen = this->screen();
    if (!screen)
        return;
    const QRect frame = geometry();
    const QRect constrained = constrainFrameRect(frame, screen->availableGeometry());
    if (constrained != frame) {
        m_initialLocation = QPoint();
        setGeometry(constrained);
    }
}
