/*
 * Draws a fixed-size rounded panel with a waiting message, a percentage and a progress bar, and
 * keeps that share fresh by polling a callback on the shared animation clock while it waits.
 * setWaiting starts or cancels the one tick and shows or hides the widget. Each tick, refresh
 * turns the callback's done/total pair into a 0–1 share and repaints only when something changed.
 * paintEvent draws from that stored share, and place pins the panel near the parent's bottom-right
 * corner.
 */
#include "Browser/Frame/ReviewWaitNotice.h"

#include "Toolkit/AnimationClock.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {

constexpr int kInset = 16;
constexpr int kBarHeight = 4;
constexpr qreal kRadius = 8;

} // namespace

ReviewWaitNotice::ReviewWaitNotice(std::function<std::pair<std::size_t, std::size_t>()> progress,
                                   QWidget* parent)
    : QWidget(parent), m_readProgress(std::move(progress)) {
    setObjectName(QStringLiteral("reviewWaitNotice"));
    // Only says; a click goes to what lies under it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    resize(kWidth, kHeight);
    hide();
}

ReviewWaitNotice::~ReviewWaitNotice() {
    // The tick's lambda calls refresh on this widget, so it is cancelled before the widget goes
    // away.
    AnimationClock::instance().cancel(m_tick);
}

QString ReviewWaitNotice::waitingText() {
    return QStringLiteral("The review opens once the selection is done");
}

QString ReviewWaitNotice::text() const {
    // The share is truncated, not rounded: 0.456 gives "…: 45%".
    return QStringLiteral("%1: %2%").arg(waitingText()).arg(int(m_progress * 100));
}

void ReviewWaitNotice::setWaiting(bool waiting) {
    if (waiting == m_waiting)
        return;
    m_waiting = waiting;
    // Any earlier tick is cancelled on both branches, so a notice never runs two ticks at once.
    AnimationClock::instance().cancel(m_tick);
    m_tick = 0;
    if (!waiting) {
        hide();
        return;
    }
    // Clearing the share keeps a value from an earlier wait from showing; refresh still repaints
    // because the widget is hidden at this point.
    m_progress = 0;
    refresh();
    show();
    raise();
    m_tick = AnimationClock::instance().every(kTickMs, this, [this] { refresh(); });
}

// With a 1000×700 host and bottomBar 60, the panel lands at x 1000−16−420 = 564 and y 700−60−8−58
// = 574.
void ReviewWaitNotice::place(int bottomBar) {
    const QWidget* host = parentWidget();
    if (!host)
        return;
    // At the right, over the bottom bar's review button that asked for the review.
    move(host->width() - kRightMargin - width(), host->height() - bottomBar - kMargin - height());
}

void ReviewWaitNotice::refresh() {
    const auto [done, total] =
        m_readProgress ? m_readProgress() : std::pair<std::size_t, std::size_t>();
    // A total of 0 reads as 0 rather than dividing by zero. Done 3 of 8 gives 0.375 (37%), and
    // done above total clamps to 1.
    const double progress = total == 0 ? 0 : std::clamp(double(done) / double(total), 0.0, 1.0);
    // The paint is skipped only when the share is unchanged and already on screen.
    if (progress == m_progress && isVisible())
        return;
    m_progress = progress;
    update();
}

void ReviewWaitNotice::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on whole pixels inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    shape.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(shape, Palette::commonPanelBackgroundColor());
    painter.setPen(QPen(Palette::hintBorderColor(), 1));
    painter.drawPath(shape);

    painter.setFont(Fonts::font(13, Fonts::Weight::Medium));
    painter.setPen(Palette::commonTextColor());
    // One text row 8 to 32 points down holds both labels: the message on the left and the
    // percentage on the right.
    const QRectF textBox(kInset, 8, width() - 2 * kInset, 24);
    painter.drawText(textBox, Qt::AlignLeft | Qt::AlignVCenter, waitingText());
    painter.setFont(Fonts::font(13, Fonts::Weight::Regular));
    painter.setPen(Palette::toolbarButtonsTextColor());
    painter.drawText(textBox, Qt::AlignRight | Qt::AlignVCenter,
                     QStringLiteral("%1%").arg(int(m_progress * 100)));

    // The track starts 16 points above the bottom: at height 58 its top is at y 42.
    const QRectF track(kInset, height() - 16, width() - 2 * kInset, kBarHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::categoryBackgroundColor());
    painter.drawRoundedRect(track, kBarHeight / 2.0, kBarHeight / 2.0);
    // The fill is the track width times the share, e.g. 388 × 0.5 = 194 points.
    if (m_progress > 0) {
        painter.setBrush(Palette::selectedRowColor());
        painter.drawRoundedRect(
            QRectF(track.topLeft(), QSizeF(track.width() * m_progress, track.height())),
            kBarHeight / 2.0, kBarHeight / 2.0);
    }
}
