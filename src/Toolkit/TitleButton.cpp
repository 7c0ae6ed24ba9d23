/*
 * Paints a borderless button from an optional named image and a text title, sizes itself from the
 * same pieces, and handles Space and Return presses itself. Each setter stores its value, then
 * calls updateGeometry() when the size can change and update() so the next paintEvent redraws.
 * sizeHint() and drawContent() both measure with shownImage(), imageSize() and titleFont(), so the
 * size a layout gives the button and the layout the button draws agree. Keyboard handling depends
 * on the focus policy that takeTabFocus() and pressesSwallowedChanged() set: a key press sets the
 * button down and the release sends the click.
 */
#include "Toolkit/TitleButton.h"

#include "Toolkit/DarkImageName.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QImage>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Horizontal inset on each side of the title, counted twice in sizeHint() and cut from both sides
// of titleRect in drawContent().
constexpr qreal kTitlePadding = 4;
constexpr qreal kImageTitleGap = 5;
// How much of the content a pressed button darkens, as the platform's highlight does.
constexpr float kPressedDarkening = 0.3f;
// Set on the widget's painter, so it also dims the pressed layer when that is drawn.
constexpr qreal kDisabledOpacity = 0.45;

} // namespace

TitleButton::TitleButton(QWidget* parent) : QAbstractButton(parent) {
    // Without takeTabFocus() or a policy set by hand, neither Tab nor a click gives the button
    // focus.
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_Hover);
}

void TitleButton::takeTabFocus() {
    m_takesTabFocus = true;
    // Chooses the policy at once, in case the button already swallows presses.
    pressesSwallowedChanged();
}

void TitleButton::takeTabFocusInside(QWidget* root) {
    // findChildren() searches recursively, and a subclass instance matches TitleButton*.
    for (TitleButton* button : root->findChildren<TitleButton*>())
        button->takeTabFocus();
}

void TitleButton::pressesSwallowedChanged() {
    // Only buttons that took Tab focus are switched, so a policy set by hand is left alone. A
    // swallowing button drops to NoFocus so Tab passes it by.
    if (m_takesTabFocus)
        setFocusPolicy(swallowsPresses() ? Qt::NoFocus : Qt::TabFocus);
}

void TitleButton::setTitle(const QString& title) {
    setText(title);
    // Runs after setText(), so a subclass that re-applies its colour sees the new title.
    titleDidChange();
    updateGeometry();
    update();
}

void TitleButton::setImage(const QString& name) {
    // The same name returns early, so no relayout or repaint happens.
    if (m_image == name)
        return;
    m_image = name;
    updateGeometry();
    update();
}

void TitleButton::setAlternateImage(const QString& name) {
    m_alternateImage = name;
    update();
}

void TitleButton::setImagePosition(ImagePosition position) {
    m_imagePosition = position;
    updateGeometry();
    update();
}

void TitleButton::setButtonType(ButtonType type) {
    m_buttonType = type;
    // Toggle and Switch are checkable, so each click flips isChecked(), and shownImage() then
    // picks the alternate picture.
    setCheckable(type != ButtonType::Momentary);
    if (type == ButtonType::Switch) {
        setImage(DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("checkbox0")));
        setAlternateImage(DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("checkbox1")));
        setImagePosition(ImagePosition::ImageLeft);
        setTitleAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
}

void TitleButton::setPointSize(qreal size) {
    m_pointSize = size;
    updateGeometry();
    update();
}

void TitleButton::setTitleAlignment(Qt::Alignment alignment) {
    m_titleAlignment = alignment;
    update();
}

void TitleButton::applyTitleAttributes(const TitleAttributes& attributes) {
    // Only the fields given overwrite; a colour once set cannot be cleared back to nullopt here.
    if (attributes.color)
        m_titleColor = attributes.color;
    if (attributes.baselineOffset)
        m_baselineOffset = *attributes.baselineOffset;
    if (attributes.underline)
        m_underline = *attributes.underline;
    if (attributes.fontName)
        m_fontName = *attributes.fontName;
    updateGeometry();
    update();
}

void TitleButton::sizeToFit() {
    resize(sizeHint());
}

QString TitleButton::shownImage() const {
    // The alternate picture is shown only while checked and only if one was set.
    if (isChecked() && !m_alternateImage.isEmpty())
        return m_alternateImage;
    return m_image;
}

QSizeF TitleButton::imageSize() const {
    const QString name = shownImage();
    // No name gives a default-constructed size, which counts as empty.
    return name.isEmpty() ? QSizeF() : ImageStore::naturalSize(name);
}

QFont TitleButton::titleFont() const {
    QFont font = Fonts::fontWithName(m_fontName, m_pointSize);
    font.setUnderline(m_underline);
    return font;
}

QSize TitleButton::sizeHint() const {
    const QSizeF image = imageSize();
    qreal width = image.width();
    qreal height = image.height();
    // An ImageOnly button measures only its picture.
    if (!text().isEmpty() && m_imagePosition != ImagePosition::ImageOnly) {
        const QFontMetricsF metrics(titleFont());
        const qreal textWidth = std::ceil(metrics.horizontalAdvance(text()));
        const qreal textHeight = std::ceil(metrics.height() + m_baselineOffset);
        // With ImageLeft, a 16x16 image and a 40-point title make 16 + 5 + 40 + 2*4 = 69 points of
        // width; otherwise the title overlaps the image and the wider of the two wins.
        if (m_imagePosition == ImagePosition::ImageLeft)
            width += (image.isEmpty() ? 0 : kImageTitleGap) + textWidth + 2 * kTitlePadding;
        else
            width = std::max(width, textWidth + 2 * kTitlePadding);
        // The height is the taller of the image and the title line plus 4 points.
        height = std::max(height, textHeight + 4);
    }
    return QSize(int(std::ceil(width)), int(std::ceil(height)));
}

void TitleButton::changeEvent(QEvent* event) {
    // Repaints so paintEvent() applies or drops kDisabledOpacity.
    if (event->type() == QEvent::EnabledChange)
        update();
    QAbstractButton::changeEvent(event);
}

namespace {

bool isPressKey(const QKeyEvent& event) {
    // Any modifier other than the keypad one makes the key not a press, so Shift+Space does
    // nothing here while keypad Enter still counts.
    if (event.modifiers() & ~Qt::KeypadModifier)
        return false;
    switch (event.key()) {
    case Qt::Key_Space:
    case Qt::Key_Select:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        return false;
    }
}

} // namespace

bool TitleButton::showsFocus() const {
    const FocusRing* ring = FocusRing::ring();
    // Without a ring, the button never shows focus.
    return ring && ring->target() == this;
}

bool TitleButton::takesPressKeys() const {
    // A button its screen made reachable by Tab, through takeTabFocus() or by hand.
    return m_takesTabFocus || (focusPolicy() & Qt::TabFocus);
}

void TitleButton::keyPressEvent(QKeyEvent* event) {
    if (!takesPressKeys() || !isPressKey(*event)) {
        QAbstractButton::keyPressEvent(event);
        return;
    }
    // The keys press only the button the ring shows: one the focus reached unseen (the
    // first control of a window that came to the front) leaves them to its screen.
    if (!showsFocus() && !isDown()) {
        // Ignoring lets the key travel on to the parent widget. A button already down keeps
        // handling the key so the release can finish the press.
        event->ignore();
        return;
    }
    event->accept();
    // The key is still accepted while presses are swallowed, and auto-repeat never re-presses a
    // key that is held down.
    if (swallowsPresses() || event->isAutoRepeat())
        return;
    // Space and Return press the button as a click does: shown down, clicked on release.
    setDown(true);
    // repaint() paints synchronously, so the darkened state shows before the release arrives.
    repaint();
}

void TitleButton::keyReleaseEvent(QKeyEvent* event) {
    if (!takesPressKeys() || !isPressKey(*event)) {
        QAbstractButton::keyReleaseEvent(event);
        return;
    }
    // A release with no press before it is passed on.
    if (!isDown()) {
        event->ignore();
        return;
    }
    event->accept();
    if (event->isAutoRepeat())
        return;
    setDown(false);
    // Swallowing is checked again at release: the button goes up either way but clicks only if
    // presses are not swallowed now.
    if (!swallowsPresses())
        click();
}

void TitleButton::drawContent(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds = rect();
    QRectF titleRect = bounds.adjusted(kTitlePadding, 0, -kTitlePadding, 0);

    const QString name = shownImage();
    if (!name.isEmpty()) {
        QSizeF image = imageSize();
        // Images only shrink to fit, keeping their aspect ratio; they are never enlarged.
        if (image.height() > bounds.height() || image.width() > bounds.width())
            image.scale(bounds.size(), Qt::KeepAspectRatio);
        QRectF target(QPointF(), image);
        if (m_imagePosition == ImagePosition::ImageLeft && !text().isEmpty()) {
            // The image sits at the left edge, centred vertically and floored: in a 22-point-high
            // button a 16-point image gets top floor(3) = 3.
            target.moveTopLeft(QPointF(0, std::floor((bounds.height() - image.height()) / 2)));
            titleRect.setLeft(target.right() + kImageTitleGap);
        } else {
            target.moveCenter(bounds.center());
            // A centred image is snapped to whole points: a left edge of 7.5 becomes 7.
            target.moveTopLeft(QPointF(std::floor(target.left()), std::floor(target.top())));
        }
        ImageStore::draw(p, name, target);
    }
    if (!text().isEmpty() && m_imagePosition != ImagePosition::ImageOnly) {
        p.setFont(titleFont());
        p.setPen(m_titleColor.value_or(Palette::commonTextColor()));
        // A positive baseline offset lifts the title, as in y-up coordinates.
        p.drawText(titleRect.translated(0, -m_baselineOffset), int(m_titleAlignment), text());
    }
}

void TitleButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!isEnabled())
        painter.setOpacity(kDisabledOpacity);
    if (!isDown()) {
        drawContent(painter);
        return;
    }
    // A pressed button darkens exactly what it drew, so it is drawn into a layer first.
    const qreal ratio = devicePixelRatioF();
    // The layer is in device pixels: a 100x24 button at ratio 2 gives a 200x48 image.
    QImage layer((QSizeF(size()) * ratio).toSize(), QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    // Transparent start, so the fill below touches only what drawContent() painted.
    layer.fill(Qt::transparent);
    QPainter p(&layer);
    drawContent(p);
    // SourceAtop keeps the fill only over existing pixels, weighted by their alpha, so empty areas
    // stay clear.
    p.setCompositionMode(QPainter::CompositionMode_SourceAtop);
    p.fillRect(rect(), Palette::properColorWithRedGreenBlueAlpha(0, 0, 0, kPressedDarkening));
    p.end();
    // The layer's device pixel ratio maps it back to the widget's logical size.
    painter.drawImage(QPointF(0, 0), layer);
}
