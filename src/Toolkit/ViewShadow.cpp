/*
 * Paints a soft shadow for a view as a separate sibling widget that stays stacked just under it
 * and ignores the mouse. An event filter on the view calls follow() on move, resize, show, hide
 * and z-order changes, which copies the view's geometry grown by m_margin, its visibility and its
 * stacking. paintEvent() builds the shadow picture with render() only when the device pixel ratio
 * or pixel size changes. keep() then cuts that picture into edge bands, and every paint copies
 * only the parts of those bands that lie in the damaged region.
 */
#include "Toolkit/ViewShadow.h"

#include <QEvent>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsPathItem>
#include <QGraphicsScene>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

// The returned widget belongs to the view's parent, not to the caller.
ViewShadow* ViewShadow::attach(QWidget* view, const QColor& color, qreal blurRadius,
                               qreal cornerRadius) {
    return new ViewShadow(view, color, blurRadius, cornerRadius);
}

ViewShadow::ViewShadow(QWidget* view, const QColor& color, qreal blurRadius, qreal cornerRadius)
    : QWidget(view->parentWidget()), m_view(view), m_color(color), m_blurRadius(blurRadius),
      m_cornerRadius(cornerRadius),
      // The blur spreads about its radius each way; a point more keeps its tail.
      m_margin(int(std::ceil(blurRadius)) + 2) {
    setObjectName(QStringLiteral("viewShadow"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAcceptDrops(false);
    view->installEventFilter(this);
    // The shadow deletes itself with the view; m_view, a QPointer, becomes null in the meantime.
    connect(view, &QObject::destroyed, this, &QObject::deleteLater);
    follow();
}

void ViewShadow::follow() {
    // The view may already be gone before the deferred delete runs.
    if (!m_view)
        return;
    setGeometry(m_view->geometry().adjusted(-m_margin, -m_margin, m_margin, m_margin));
    setVisible(m_view->isVisibleTo(parentWidget()));
    // Restacked on every follow(), so the shadow drops back behind the view after the view is
    // raised.
    stackUnder(m_view);
}

bool ViewShadow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_view) {
        switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
        case QEvent::ZOrderChange:
            follow();
            break;
        default:
            break;
        }
    }
    // Passes every event on; the shadow only watches.
    return QWidget::eventFilter(watched, event);
}

QImage ViewShadow::render(qreal ratio) const {
    const QSizeF viewSize = m_view ? QSizeF(m_view->size()) : QSizeF();
    // The picture covers the whole shadow widget in device pixels.
    QImage picture((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    if (viewSize.isEmpty())
        return picture;
    // The view's own outline, as it paints it.
    QPainterPath outline;
    outline.addRoundedRect(
        QRectF(QPointF(m_margin, m_margin), viewSize).adjusted(0.5, 0.5, -0.5, -0.5),
        m_cornerRadius, m_cornerRadius);
    // Qt's own shadow, the one the effect drew, made once in a scene of the outline alone.
    QGraphicsScene scene(QRectF(QPointF(0, 0), QSizeF(size())));
    auto* shape = scene.addPath(outline, Qt::NoPen, Qt::black);
    // The item takes ownership of the effect, and the scene owns the item, so both go with the
    // scene at the end of this function.
    auto* shadow = new QGraphicsDropShadowEffect;
    shadow->setColor(m_color);
    shadow->setOffset(0, 0);
    shadow->setBlurRadius(m_blurRadius);
    shape->setGraphicsEffect(shadow);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size())), scene.sceneRect());
    // The shape itself is the view's to draw: only the shadow around it stays.
    painter.setCompositionMode(QPainter::CompositionMode_DestinationOut);
    // DestinationOut erases the picture wherever the outline lies, leaving a hole for the view.
    painter.fillPath(outline, Qt::black);
    return picture;
}

void ViewShadow::keep(const QImage& picture) {
    m_bands.clear();
    // Beyond the view's edges, and inside them only where a rounded corner leaves room.
    const int band = int(std::ceil((m_margin + m_cornerRadius) * picture.devicePixelRatio()));
    const QRect all = picture.rect();
    // A picture too small for four separate bands is kept whole.
    if (all.width() <= 2 * band || all.height() <= 2 * band) {
        m_bands.push_back({all, picture});
        return;
    }
    const int w = all.width();
    const int h = all.height();
    // The top and bottom bands span the full width; the side bands fit between them, so no pixel
    // is kept twice.
    for (const QRect& pixels :
         {QRect(0, 0, w, band), QRect(0, h - band, w, band), QRect(0, band, band, h - 2 * band),
          QRect(w - band, band, band, h - 2 * band)})
        m_bands.push_back({pixels, picture.copy(pixels)});
}

qsizetype ViewShadow::keptBytes() const {
    qsizetype bytes = 0;
    for (const Band& band : m_bands)
        bytes += band.image.sizeInBytes();
    return bytes;
}

void ViewShadow::paintEvent(QPaintEvent* event) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // Rebuilt on the first paint and whenever the ratio or the device-pixel size changes.
    if (m_bands.empty() || m_ratio != ratio || m_pixels != pixels) {
        keep(render(ratio));
        m_ratio = ratio;
        m_pixels = pixels;
    }
    QPainter painter(this);
    // Only the part asked for: a small repaint above (a moving arrow) copies a few pixels.
    for (const QRect& part : event->region()) {
        for (const Band& band : m_bands) {
            // The band's place in logical points, for comparing with the damaged region.
            const QRectF area(QPointF(band.pixels.topLeft()) / ratio,
                              QSizeF(band.pixels.size()) / ratio);
            const QRectF shown = area & QRectF(part);
            if (shown.isEmpty())
                continue;
            painter.drawImage(
                shown, band.image,
                QRectF((shown.topLeft() - area.topLeft()) * ratio, shown.size() * ratio));
        }
    }
}
