#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

// A soft shadow around a rounded view (offset (0, 0)), painted from a picture made once per
// size: a sibling of the view that stays right behind it and follows its geometry and
// visibility. It stands in for a graphics drop-shadow effect, which renders and blurs the
// whole view again whenever anything inside it repaints (every frame of an animation in
// it). The view must be opaque inside its rounded rectangle, which hides the rest of the
// shadow. Takes no mouse events and no drops. Owned by the view's parent; it deletes itself
// with the view. Main thread only.
class ViewShadow final : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ViewShadow)

public:
    // Puts a shadow of |color| blurred by |blurRadius| behind |view|, whose shape is its
    // rectangle with corners of |cornerRadius|. |view| must have a parent.
    static ViewShadow* attach(QWidget* view, const QColor& color, qreal blurRadius,
                              qreal cornerRadius);

    // How far the shadow reaches beyond each edge of the view, in points.
    int margin() const { return m_margin; }
    // The picture painted, at the device pixel ratio of the last paint (null before).
    const QImage& picture() const { return m_picture; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ViewShadow(QWidget* view, const QColor& color, qreal blurRadius, qreal cornerRadius);
    void follow();
    QImage render(qreal ratio) const;

    QPointer<QWidget> m_view;
    QColor m_color;
    qreal m_blurRadius = 0;
    qreal m_cornerRadius = 0;
    int m_margin = 0;
    QImage m_picture;
};
