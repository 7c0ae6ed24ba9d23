#include "ScreenAnimation.h"

#include "Toolkit/AnimationClock.h"

#include <QGraphicsEffect>
#include <QImage>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>

namespace ScreenAnimation {

namespace {

// Draws a view partly transparent: the view and its children are drawn into a picture, which
// is laid on the screen at the opacity. The picture is kept from one frame to the next. Qt's
// own opacity effect takes a new window-sized picture for every frame and keeps the last one
// in its picture cache, so a screen fading in over one fading out held four of them at once,
// about 7 MiB at the top of a large scan's memory, and paged in two fresh ones on every frame.
class FadeEffect final : public QGraphicsEffect {
public:
    explicit FadeEffect(QWidget* view) : QGraphicsEffect(view), m_view(view) {}

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity) {
        opacity = std::clamp(opacity, 0.0, 1.0);
        if (opacity == m_opacity)
            return;
        m_opacity = opacity;
        // A view faded out stays behind, invisible, until it is shown again or goes: its
        // picture does not stay with it.
        if (m_opacity <= 0.0)
            m_picture = QImage();
        update();
    }
    const void* picture() const { return m_picture.isNull() ? nullptr : m_picture.constBits(); }

protected:
    void draw(QPainter* painter) override {
        if (m_opacity <= 0.0)
            return;
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatio() : 1.0;
        const QSize size = (QSizeF(m_view->size()) * ratio).toSize();
        if (size.isEmpty())
            return;
        if (m_picture.size() != size || m_picture.devicePixelRatio() != ratio) {
            m_picture = QImage(size, QImage::Format_ARGB32_Premultiplied);
            m_picture.setDevicePixelRatio(ratio);
        }
        // The view may have changed since the last frame (a list filled, a chart drawn):
        // drawn again into the same picture, not a new one.
        m_picture.fill(Qt::transparent);
        // While the effect draws, the view draws itself as it is, not through the effect.
        m_view->render(&m_picture, QPoint(), QRegion(), QWidget::DrawChildren);
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        painter->drawImage(QPoint(), m_picture);
        painter->restore();
    }

private:
    QWidget* m_view;
    qreal m_opacity = 1.0;
    QImage m_picture;
};

FadeEffect* opacityEffectOf(const QWidget* view) {
    return dynamic_cast<FadeEffect*>(view->graphicsEffect());
}

// Whether a widget that holds |view| is itself partly transparent, that is, fading.
bool insideFade(const QWidget* view) {
    for (const QWidget* above = view->parentWidget(); above; above = above->parentWidget()) {
        if (opacityEffectOf(above))
            return true;
        if (above->isWindow())
            break;
    }
    return false;
}

} // namespace

qreal alphaValue(const QWidget* view) {
    const auto* effect = opacityEffectOf(view);
    return effect ? effect->opacity() : 1.0;
}

void setAlphaValue(QWidget* view, qreal alpha) {
    auto* effect = opacityEffectOf(view);
    if (alpha >= 1.0) {
        // Fully opaque needs no effect at all. A disabled effect left installed is not enough:
        // Qt still routes the view's repaints through it, and a pane hidden or shown beside it
        // leaves the old pixels on screen until something repaints the whole window.
        if (effect)
            view->setGraphicsEffect(nullptr);
        return;
    }
    if (!effect) {
        effect = new FadeEffect(view);
        view->setGraphicsEffect(effect);
    }
    effect->setOpacity(alpha);
}

const void* fadePicture(const QWidget* view) {
    const auto* effect = opacityEffectOf(view);
    return effect ? effect->picture() : nullptr;
}

void animate(QWidget* view, qreal alpha, std::optional<QPoint> origin, int durationMs,
             std::function<void()> done) {
    auto* group = new QParallelAnimationGroup(view);
    auto* fade = new QVariantAnimation(group);
    fade->setStartValue(alphaValue(view));
    fade->setEndValue(alpha);
    fade->setDuration(durationMs);
    // A view that appears inside a screen that is fading in already is shown whole at once:
    // an opacity effect within another draws the whole view into a picture of its own on
    // every frame, a window's size of memory each, for a fade the outer one already gives.
    if (alpha >= 1.0 && insideFade(view))
        setAlphaValue(view, 1.0);
    else
        QObject::connect(fade, &QVariantAnimation::valueChanged, view,
                         [view](const QVariant& value) { setAlphaValue(view, value.toReal()); });
    group->addAnimation(fade);
    if (origin) {
        auto* slide = new QPropertyAnimation(view, "pos", group);
        slide->setStartValue(view->pos());
        slide->setEndValue(*origin);
        slide->setDuration(durationMs);
        group->addAnimation(slide);
    }
    QObject::connect(group, &QAbstractAnimation::finished, view, [group, done = std::move(done)] {
        group->deleteLater();
        if (done)
            done();
    });
    AnimationClock::instance().start(group);
}

void slideDownIntoPlace(QWidget* view, int durationMs) {
    auto* slide = new QPropertyAnimation(view, "pos", view);
    slide->setDuration(durationMs);
    slide->setStartValue(QPoint(0, -view->height()));
    slide->setEndValue(QPoint(0, 0));
    QObject::connect(slide, &QAbstractAnimation::finished, slide, &QObject::deleteLater);
    view->move(0, -view->height());
    AnimationClock::instance().start(slide);
}

} // namespace ScreenAnimation
