#pragma once

#include <QColor>
#include <QImage>
#include <QPointer>
#include <QWidget>

#include <vector>

// A soft shadow around a rounded view (offset (0, 0)), painted from a picture made once per
// size, of which only the four bands along the edges are kept (the view hides the rest, and
// a large view's whole picture would take most of a megabyte): a sibling of the view that stays
// right behind it and follows its geometry and visibility. It stands in for a graphics drop-shadow
// effect, which renders and blurs the whole view again whenever anything inside it repaints (every
// frame of an animation in it). The view must be opaque inside its rounded rectangle, which hides
// the rest of the shadow. Takes no mouse events and no drops. Owned by the view's parent; it
// deletes itself with the view. Main thread only.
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
    // The bytes of the bands kept of the picture (0 before the first paint).
    qsizetype keptBytes() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    ViewShadow(QWidget* view, const QColor& color, qreal blurRadius, qreal cornerRadius);
    void follow();
    QImage render(qreal ratio) const;
    // Keeps the bands of |picture| that can show around the view.
    void keep(const QImage& picture);

    // A band of the picture and where it lies in this widget, in its device pixels.
    struct Band {
        QRect pixels;
        QImage image;
    };

    QPointer<QWidget> m_view;
    QColor m_color;
    qreal m_blurRadius = 0;
    qreal m_cornerRadius = 0;
    int m_margin = 0;
    std::vector<Band> m_bands;
    // The device pixel ratio and size in device pixels the bands were made for.
    qreal m_ratio = 0;
    QSize m_pixels;
};
