#include "Toolkit/MBCoverFlowView.h"

#include "Platform/ui/FileManagerReveal.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/CoverFlowAccessoryController.h"
#include "Toolkit/DockAnimationVC.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/MBCoverFlowScroller.h"
#include "Toolkit/Palette.h"

#include <QFile>
#include <QIcon>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QRadialGradient>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace {

// The platform's pacing of implicit moves: ease in, ease out.
QEasingCurve moveCurve() {
    // One cubic segment from (0,0) to (1,1). The two control points set how slowly the move starts
    // and ends.
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(QPointF(0.25, 0.1), QPointF(0.25, 1.0), QPointF(1.0, 1.0));
    return curve;
}

QEasingCurve pulseCurve() {
    QEasingCurve curve(QEasingCurve::BezierSpline);
    // The end point (1,1) makes full progress reach the full pulse size.
    curve.addCubicBezierSegment(CoverFlowGeometry::kPulseControl1,
                                CoverFlowGeometry::kPulseControl2, QPointF(1.0, 1.0));
    return curve;
}

// Walks a dotted path through nested maps. For example, "info.icon" on {info: {icon: x}} gives x.
// If any step is not a map, the result is an invalid value, and so is a missing key at the last
// step.
QVariant valueAtKeyPath(const QVariantMap& object, const QString& keyPath) {
    QVariant value = object;
    for (const QString& key : keyPath.split(QLatin1Char('.'))) {
        if (value.typeId() != QMetaType::QVariantMap)
            return {};
        value = value.toMap().value(key);
    }
    return value;
}

// Accepts an image, a pixmap, an icon or encoded bytes. Any other type gives a null image, which
// callers treat as no picture.
QImage imageFromValue(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::QImage:
        return value.value<QImage>();
    case QMetaType::QPixmap:
        return value.value<QPixmap>().toImage();
    case QMetaType::QIcon: {
        const QIcon icon = value.value<QIcon>();
        // An icon has no single size, so it is asked for 128 by 128 points at ratio 2, at most 256
        // by 256 pixels.
        return icon.pixmap(QSize(128, 128), 2.0).toImage();
    }
    case QMetaType::QByteArray:
        // Bytes that do not decode give a null image.
        return QImage::fromData(value.toByteArray());
    default:
        return {};
    }
}

// t = 0 gives from and t = 1 gives to. For example, lerp(10, 30, 0.25) = 15.
double lerp(double from, double to, double t) {
    return from + (to - from) * t;
}

} // namespace

MBCoverFlowView::MBCoverFlowView(QWidget* parent) : QWidget(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
    setAcceptDrops(false);
    // The painted background is a rounded rectangle, so the corners outside it must stay clear.
    setAttribute(Qt::WA_TranslucentBackground);
    _placeholderIcon =
        ImageStore::pixmap(QStringLiteral("quicklook_template"), QSizeF(128, 128), 2.0).toImage();

    // The scroller starts at a fixed frame and hidden. resizeSubviews moves it only while
    // setShowsScrollbar has it shown.
    _scroller = new MBCoverFlowScroller(this);
    // Frames are worked out with y pointing up and flipped by the current height into Qt's y-down
    // widget coordinates.
    _scroller->setGeometry(
        CoverFlowGeometry::flipped(CoverFlowGeometry::kScrollerInitialFrame, height()).toRect());
    _scroller->hide();
    _scroller->setKnobProportion(1.0);
    _scroller->setAction([this](MBCoverFlowScroller*) { scrollerChange(); });

    // A single move animation runs from 0 to 1. Its value is the progress that presentation() and
    // presentedScrollOffset() blend with.
    m_move = new QVariantAnimation(this);
    m_move->setStartValue(0.0);
    m_move->setEndValue(1.0);
    m_move->setDuration(CoverFlowGeometry::kMoveDurationMs);
    m_move->setEasingCurve(moveCurve());
    connect(m_move, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_moveProgress = value.toDouble();
        update();
    });
    // Sets progress to exactly 1 so that every card comes to rest on its layout placement.
    connect(m_move, &QVariantAnimation::finished, this, [this] {
        m_moveProgress = 1.0;
        update();
    });

    m_reveal = [](const QString& path) { FileManagerReveal::revealPath(QFile::encodeName(path)); };

    recachePlaceholder();
    createRemoveButton();
}

MBCoverFlowView::~MBCoverFlowView() {
    // Set first: setContent then neither adds the empty-list area nor removes it, and
    // setAccessoryController skips laying out a view that is going away.
    m_destroying = true;
    setAccessoryController(nullptr);
    setContent({});
    _imageKeyPath.clear();
}

// --- Layout ------------------------------------------------------------------------------------

void MBCoverFlowView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The scroller, the accessory, the empty-list area and its label, the dock animation view and
    // the remove button are all placed against the new size. Each frame is flipped by the new
    // height.
    resizeSubviews();
    if (dropFolderHereView_) {
        dropFolderHereView_->setGeometry(rect());
        // The first child widget found is taken as the label.
        if (auto* label = dropFolderHereView_->findChild<QWidget*>())
            label->setGeometry(
                CoverFlowGeometry::flipped(CoverFlowGeometry::dropTextFrame(size()), height())
                    .toRect());
    }
    if (m_dockAnimationVC)
        m_dockAnimationVC->setGeometry(
            CoverFlowGeometry::flipped(CoverFlowGeometry::dockAnimationFrame(width()), height())
                .toRect());
    placeRemoveButton();
}

void MBCoverFlowView::resizeSubviews() {
    QRectF scrollerFrame = CoverFlowGeometry::kScrollerInitialFrame;
    // While the scroller is hidden, its initial frame is still what the accessory is placed
    // against.
    if (_showsScrollbar) {
        scrollerFrame = CoverFlowGeometry::scrollerFrame(width());
        _scroller->setGeometry(CoverFlowGeometry::flipped(scrollerFrame, height()).toRect());
    }
    if (_accessoryController && _accessoryController->view()) {
        QWidget* accessory = _accessoryController->view();
        const double y = CoverFlowGeometry::accessoryY(_showsScrollbar, scrollerFrame);
        const QRectF frame = CoverFlowGeometry::accessoryFrame(width(), accessory->size(), y);
        accessory->setGeometry(CoverFlowGeometry::flipped(frame, height()).toRect());
    }
    // Setting the same index again re-lays out the cards, animated, for the new size. With no
    // cards the call does nothing.
    setSelectionIndex(_selectionIndex);
}

double MBCoverFlowView::accessoryTop() const {
    if (!_accessoryController || !_accessoryController->view())
        return 0.0;
    // Converts the Qt top edge back to y-up. For example, with height 300 and the accessory's top
    // at 240, the result is 60.
    const QWidget* accessory = _accessoryController->view();
    // Back from the flipped geometry to the y-up top edge.
    return height() - accessory->geometry().top();
}

QRectF MBCoverFlowView::containerFrame() const {
    return CoverFlowGeometry::containerRect(size(), accessoryTop(), itemSize().height());
}

QSizeF MBCoverFlowView::itemSize() const {
    double accessoryHeight = 0;
    if (_accessoryController && _accessoryController->view())
        accessoryHeight = _accessoryController->view()->height();
    return CoverFlowGeometry::itemSize(size(), _autoresizesItems, _showsScrollbar, accessoryHeight,
                                       _itemSize);
}

void MBCoverFlowView::setAutoresizesItems(bool autoresizes) {
    _autoresizesItems = autoresizes;
    setSelectionIndex(_selectionIndex);
}

MBCoverFlowView::Placement MBCoverFlowView::presentation(const ItemLayer& item) const {
    const double t = m_moveProgress;
    // Blends each value by the move's progress. A card going from x 100 to x 200 is seen at 150
    // halfway through.
    return {lerp(item.from.x, item.model.x, t), lerp(item.from.angle, item.model.angle, t),
            lerp(item.from.imageZ, item.model.imageZ, t),
            lerp(item.from.stackingZ, item.model.stackingZ, t)};
}

double MBCoverFlowView::presentedScrollOffset() const {
    return lerp(m_scrollFrom, m_scrollModel, m_moveProgress);
}

bool MBCoverFlowView::isMoving() const {
    // A move driven by the clock's manual time is paused between steps, yet under way.
    return m_move->state() != QAbstractAnimation::Stopped;
}

// Computes where each card belongs for the current selection. When animated, the move starts from
// where the cards are seen now, so a move cut short halfway carries on without a jump. When not
// animated, the cards land at once.
void MBCoverFlowView::layoutItems(bool animated) {
    const QSizeF card = itemSize();
    const double scrollWidth = containerFrame().width();
    const int count = itemCount();
    const double margin = CoverFlowGeometry::margin(scrollWidth, count, card.width());
    const int selection = static_cast<int>(_selectionIndex);
    // A new move starts where the cards are seen now.
    for (auto& item : m_items) {
        // Must be read while m_moveProgress still holds the old move's progress. After the reset
        // below, presentation() would return only the old from values.
        item->from = animated ? presentation(*item) : Placement{};
        const auto placement = CoverFlowGeometry::cardPlacement(static_cast<int>(item->index),
                                                                selection, card, margin);
        item->model = {placement.frame.x(), placement.angle, placement.imageZ, placement.stackingZ};
        if (!animated)
            item->from = item->model;
    }
    m_scrollFrom = animated ? presentedScrollOffset() : 0.0;
    m_scrollModel = CoverFlowGeometry::positionOfSelectedItem(scrollWidth, count, card, selection);
    if (!animated)
        m_scrollFrom = m_scrollModel;
    // The running move is stopped before progress resets to 0. The new from values then match what
    // is on screen.
    m_move->stop();
    if (animated) {
        m_moveProgress = 0.0;
        // Started through the shared AnimationClock rather than by the animation itself.
        AnimationClock::instance().start(m_move);
    } else {
        m_moveProgress = 1.0;
    }
    update();
}

// The card's bounds as seen now, mid-move and mid-pulse included, in the same y-up coordinates
// paintEvent flips. An unknown index gives an empty rect.
QRectF MBCoverFlowView::rectForItemAtIndex(long index) const {
    const ItemLayer* item = layerForIndex(index);
    if (!item)
        return {};
    const QSizeF card = itemSize();
    const QRectF container = containerFrame();
    const Placement seen = presentation(*item);
    const QRectF frame(container.x() + seen.x - presentedScrollOffset(),
                       container.y() + card.height(), card.width(), card.height());
    return CoverFlowGeometry::projectedBounds(frame, seen.angle, seen.imageZ, item->pulseScale);
}

// --- Selection ---------------------------------------------------------------------------------

void MBCoverFlowView::setSelectionIndex(long index) {
    // The unsigned cast turns a negative index into a huge value, so a single test rejects both
    // below 0 and beyond the end. With no cards, every index is rejected.
    if (static_cast<unsigned long>(index) >= static_cast<unsigned long>(m_items.size()))
        return;
    // Layout, scroller, remove button and accessory are refreshed even for the same index. Only
    // the signal waits for a real change.
    const bool changed = index != _selectionIndex;
    _selectionIndex = index;
    layoutItems(true);
    _scroller->setIntegerValue(index);
    holdBackRemoveButtonAfterSelection();
    tellAccessory();
    if (changed)
        emit selectionIndexChanged(index);
}

// Clamps into range first. With 5 cards, 7 becomes 4 and -3 becomes 0. With no cards, the index
// ends at 0, which setSelectionIndex then rejects.
void MBCoverFlowView::_setSelectionIndex(long index) {
    const long count = static_cast<long>(m_items.size());
    if (index >= count)
        index = count - 1;
    if (index < 0)
        index = 0;
    setSelectionIndex(index);
}

QVariantMap MBCoverFlowView::selectedObject() const {
    // With no valid selection, the result is an empty map.
    if (_selectionIndex < 0 || _selectionIndex >= _content.size())
        return {};
    return _content.at(_selectionIndex);
}

void MBCoverFlowView::setSelectedObject(const QVariantMap& object) {
    // Entries are compared by value, and the first equal entry wins. An entry not in the list
    // leaves the selection as it is.
    const qsizetype index = _content.indexOf(object);
    if (index >= 0)
        _setSelectionIndex(index);
}

void MBCoverFlowView::tellAccessory() {
    if (_accessoryController)
        _accessoryController->setRepresentedObject(selectedObject());
}

// --- Content -----------------------------------------------------------------------------------

MBCoverFlowView::ItemLayer* MBCoverFlowView::layerForObject(const QVariantMap& object) {
    for (auto& item : m_items) {
        if (item->representedObject == object)
            return item.get();
    }
    return nullptr;
}

// Cards are kept in the order they were made, not in list order, so finding one by its index needs
// a scan.
const MBCoverFlowView::ItemLayer* MBCoverFlowView::layerForIndex(long index) const {
    if (index < 0 || index >= _content.size())
        return nullptr;
    for (const auto& item : m_items) {
        if (item->index == index)
            return item.get();
    }
    return nullptr;
}

void MBCoverFlowView::setContent(const Content& content) {
    // The empty-list area comes and goes with the cards, never while the view is going away.
    if (!m_destroying) {
        if (!content.isEmpty() && dropFolderHereView_)
            removeDropFolderHereView();
        else if (content.isEmpty() && !dropFolderHereView_)
            addDropFolderHereView();
    }

    // An unchanged list triggers no relayout and no signal. At most, the selected card pulses.
    if (content == _content) {
        // The screens hand over their unchanged list after selecting a folder that was
        // added again: its card pulses to show where it is.
        if (_selectionIndex >= 0 && _selectionIndex < _content.size()) {
            ItemLayer* selected = layerForObject(_content.at(_selectionIndex));
            // Skipped while a move is under way.
            if (selected && !isMoving())
                animateItemLayer(*selected);
        }
        return;
    }

    // The previous list is kept to tell new entries from removed ones.
    const Content old = _content;
    _content = content;

    for (const QVariantMap& object : _content) {
        if (!old.contains(object))
            insertLayerInScrollLayer(object);
    }
    for (const QVariantMap& object : old) {
        if (_content.contains(object))
            continue;
        const auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& item) {
            return item->representedObject == object;
        });
        if (it != m_items.end())
            m_items.erase(it);
    }
    // Adding and removing shifts positions, so every card takes its index from the new list.
    for (auto& item : m_items)
        item->index = _content.indexOf(item->representedObject);

    // One step between neighbouring positions. For example, 5 entries give 4 steps (0 to 4), and
    // an empty list gives 0.
    _scroller->setNumberOfIncrements(
        _content.isEmpty() ? 0u : static_cast<unsigned>(_content.size() - 1));

    const unsigned long count = static_cast<unsigned long>(_content.size());
    const long before = _selectionIndex;
    // A selection past the new end steps back by one. For example, with selection 4 and the list
    // shrinking from 5 to 4, the selection becomes 3.
    setSelectionIndex(static_cast<unsigned long>(_selectionIndex) >= count ? _selectionIndex - 1
                                                                           : _selectionIndex);
    // Still out of range, the selection resets to 0. For example, from 4 with a list shrinking to
    // 2, 3 is rejected and then 0 is taken. A selection of -1 with a new list ends at 0 the same
    // way. With an empty list, every call is rejected.
    if (static_cast<unsigned long>(_selectionIndex) >= count)
        setSelectionIndex(0);
    // The selected entry may have changed under an unchanged index.
    tellAccessory();
    // setSelectionIndex emits nothing for an unchanged index, yet the entry at that index may be
    // new, so the signal is sent here.
    if (_selectionIndex == before)
        emit selectionIndexChanged(_selectionIndex);

    holdBackRemoveButtonAfterContent();
    update();
}

void MBCoverFlowView::insertLayerInScrollLayer(const QVariantMap& object) {
    auto item = std::make_unique<ItemLayer>();
    // A provisional index that refreshLayer replaces with the entry's position in the list.
    item->index = static_cast<long>(m_items.size());
    item->representedObject = object;
    item->contents = _placeholderRef;
    // A new card appears where the layout puts it; only cards already shown move.
    const QSizeF card = itemSize();
    const double scrollWidth = containerFrame().width();
    const int index = static_cast<int>(_content.indexOf(object));
    const auto placement = CoverFlowGeometry::cardPlacement(
        index, static_cast<int>(_selectionIndex), card,
        CoverFlowGeometry::margin(scrollWidth, static_cast<int>(_content.size()), card.width()));
    item->model = {placement.frame.x(), placement.angle, placement.imageZ, placement.stackingZ};
    // from equals model, so the new card appears in its place instead of flying in.
    item->from = item->model;
    // The card stays at the same address inside its unique_ptr, so this reference is still valid
    // after the push_back.
    ItemLayer& added = *item;
    m_items.push_back(std::move(item));
    refreshLayer(added);
}

void MBCoverFlowView::refreshLayer(ItemLayer& item) {
    item.index = _content.indexOf(item.representedObject);
    item.hasImage = false;
    loadImageForLayer(item);
}

void MBCoverFlowView::loadImageForLayer(ItemLayer& item) {
    QImage image;
    if (!_imageKeyPath.isEmpty())
        image = imageFromValue(valueAtKeyPath(item.representedObject, _imageKeyPath));
    if (!image.isNull()) {
        item.contents = image;
        item.hasImage = true;
    } else {
        item.contents = _placeholderRef;
        item.hasImage = false;
    }
    update();
}

void MBCoverFlowView::setImageKeyPath(const QString& keyPath) {
    _imageKeyPath = keyPath;
    // Every card reads its picture again through the new path.
    for (auto& item : m_items)
        refreshLayer(*item);
}

bool MBCoverFlowView::itemHasImage(long index) const {
    const ItemLayer* item = layerForIndex(index);
    // An unknown index reports no picture.
    return item && item->hasImage;
}

void MBCoverFlowView::setShowsScrollbar(bool shows) {
    _showsScrollbar = shows;
    _scroller->setVisible(shows);
    resizeSubviews();
}

void MBCoverFlowView::setAccessoryController(CoverFlowAccessoryController* controller) {
    if (controller == _accessoryController)
        return;
    // The old accessory's view is hidden and unparented. Its controller is cleared, and it is
    // deleted later only when this view owned it.
    if (_accessoryController) {
        CoverFlowAccessoryController* old = _accessoryController;
        if (QWidget* view = old->view()) {
            view->hide();
            view->setParent(nullptr);
        }
        old->setRepresentedObject({});
        if (old->parent() == this)
            old->deleteLater();
    }
    _accessoryController = controller;
    if (controller) {
        // The view takes ownership of the new controller, and its accessory view becomes a child
        // shown over the cards.
        controller->setParent(this);
        if (QWidget* view = controller->view()) {
            view->setParent(this);
            view->show();
        }
        tellAccessory();
    }
    // Skipped while the view is being destroyed.
    if (!m_destroying)
        resizeSubviews();
}

// --- Pictures ----------------------------------------------------------------------------------

void MBCoverFlowView::setPlaceholderIcon(const QImage& icon) {
    _placeholderIcon = icon;
    recachePlaceholder();
}

void MBCoverFlowView::recachePlaceholder() {
    const QSizeF size = CoverFlowGeometry::placeholderSize(itemSize());
    QImage picture(size.toSize(), QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = size.width();
    const double h = size.height();
    auto grey = [](float white) {
        return Palette::properColorWithRedGreenBlueAlpha(white, white, white, 1.0f);
    };

    // A soft light falling from the middle of the top edge.
    const QPointF centre(w / 2.0, 0.0);
    // The radius reaches from the top middle to the bottom corners. For example, w 200 and h 300
    // give hypot(100, 300), about 316.
    QRadialGradient light(centre, std::hypot(w / 2.0, h));
    light.setColorAt(0.0, grey(0.15f));
    light.setColorAt(1.0, grey(0.0f));
    painter.fillRect(QRectF(0, 0, w, h), light);
    painter.fillRect(CoverFlowGeometry::flipped(QRectF(0, 595, w, 5), h), grey(0.3f));
    painter.fillRect(CoverFlowGeometry::flipped(QRectF(0, 0, w, 5), h), grey(0.1f));

    // A missing icon leaves only the light and the bands.
    if (!_placeholderIcon.isNull() && _placeholderIcon.height() > 0) {
        const QSizeF box =
            CoverFlowGeometry::placeholderIconBox(_placeholderIcon.deviceIndependentSize(), w);
        QImage tinted(box.toSize(), QImage::Format_ARGB32_Premultiplied);
        tinted.fill(Qt::transparent);
        QPainter tint(&tinted);
        tint.setRenderHint(QPainter::SmoothPixmapTransform);
        // The tint fills the whole box, however wide it is, then keeps only the icon's shape.
        QLinearGradient shade(0, 0, 0, box.height());
        shade.setColorAt(0.0, Palette::properColorWithRedGreenBlueAlpha(0.38f, 0.4f, 0.427f, 1));
        shade.setColorAt(1.0, Palette::properColorWithRedGreenBlueAlpha(0.224f, 0.255f, 0.302f, 1));
        tint.fillRect(QRectF(QPointF(0, 0), box), shade);
        // DestinationIn keeps the gradient only where the icon is opaque, weighted by the icon's
        // alpha.
        tint.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        tint.drawImage(QRectF(QPointF(0, 0), box), _placeholderIcon);
        tint.end();
        // Centred in both directions. For example, w 200 and a box 80 wide give x 60.
        const QRectF target((w - box.width()) / 2.0, (h - box.height()) / 2.0, box.width(),
                            box.height());
        painter.drawImage(CoverFlowGeometry::flipped(target, h), tinted);
    }
    painter.end();
    _placeholderRef = picture;
    for (auto& item : m_items) {
        if (!item->hasImage)
            item->contents = _placeholderRef;
    }
    update();
}

// --- Pulse -------------------------------------------------------------------------------------

void MBCoverFlowView::animateItemLayer(ItemLayer& item) {
    // A pulse already running is stopped, and the card holds the new one in its place.
    if (item.pulse)
        item.pulse->stop();
    auto pulse = std::make_shared<QVariantAnimation>();
    pulse->setStartValue(0.0);
    pulse->setEndValue(1.0);
    pulse->setDuration(2 * CoverFlowGeometry::kPulseHalfDurationMs);
    ItemLayer* target = &item;
    // Out and back on the same curve, played backwards on the way back.
    connect(pulse.get(), &QVariantAnimation::valueChanged, this,
            [this, target](const QVariant& value) {
                // Value v maps to t = 2v. The back half mirrors the front: v 0.25 and v 0.75 both
                // ease at 0.5, so the scale rises to kPulseScale at the midpoint and falls back
                // along the same curve.
                const double t = value.toDouble() * 2.0;
                const double eased = pulseCurve().valueForProgress(t <= 1.0 ? t : 2.0 - t);
                target->pulseScale = 1.0 + (CoverFlowGeometry::kPulseScale - 1.0) * eased;
                update();
            });
    connect(pulse.get(), &QVariantAnimation::finished, this, [this, target] {
        // Ends at exactly 1 so the card returns to its normal size.
        target->pulseScale = 1.0;
        update();
    });
    item.pulse = pulse;
    AnimationClock::instance().start(pulse.get());
}

double MBCoverFlowView::pulseScaleOfItem(long index) const {
    const ItemLayer* item = layerForIndex(index);
    // An unknown index reports scale 1.
    return item ? item->pulseScale : 1.0;
}

// --- Painting ----------------------------------------------------------------------------------

void MBCoverFlowView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // The half-pixel inset puts the 1-point border on pixel centres, so it is drawn sharp.
    const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath outline;
    outline.addRoundedRect(bounds, kCornerRadius, kCornerRadius);
    painter.fillPath(outline, Palette::coverFlowBackgroundColor());

    const double h = height();
    const QRectF container = containerFrame();
    painter.save();
    // Cards are clipped to the container, so cards off the sides never draw over the border area.
    painter.setClipRect(CoverFlowGeometry::flipped(container, h));
    // Farthest cards first, so the selected one ends up in front.
    std::vector<const ItemLayer*> order;
    for (const auto& item : m_items)
        order.push_back(item.get());
    // stable_sort keeps cards with equal depth in the order they were made.
    std::stable_sort(order.begin(), order.end(), [this](const ItemLayer* a, const ItemLayer* b) {
        return presentation(*a).stackingZ < presentation(*b).stackingZ;
    });
    const QSizeF card = itemSize();
    const double scroll = presentedScrollOffset();
    for (const ItemLayer* item : order) {
        if (item->contents.isNull())
            continue;
        const Placement seen = presentation(*item);
        const QRectF frame(container.x() + seen.x - scroll, container.y() + card.height(),
                           card.width(), card.height());
        const auto corners =
            CoverFlowGeometry::projectedCorners(frame, seen.angle, seen.imageZ, item->pulseScale);
        const QSizeF picture = item->contents.deviceIndependentSize();
        QPolygonF source({QPointF(0, 0), QPointF(picture.width(), 0),
                          QPointF(picture.width(), picture.height()),
                          QPointF(0, picture.height())});
        // The projected corners are flipped to widget coordinates and taken in reverse order,
        // pairing them with the picture's corners listed above.
        QPolygonF seenQuad(
            {CoverFlowGeometry::flipped(corners[3], h), CoverFlowGeometry::flipped(corners[2], h),
             CoverFlowGeometry::flipped(corners[1], h), CoverFlowGeometry::flipped(corners[0], h)});
        QTransform transform;
        // A quad that cannot be mapped, such as a degenerate one, skips that card for this paint.
        if (!QTransform::quadToQuad(source, seenQuad, transform))
            continue;
        painter.save();
        // true combines the card's transform with the painter's current one instead of replacing
        // it.
        painter.setTransform(transform, true);
        painter.drawImage(QRectF(QPointF(0, 0), picture), item->contents);
        painter.restore();
    }
    painter.restore();

    // The border is drawn after the cards, over the same rounded outline as the background.
    painter.setPen(QPen(Palette::coverFlowBorderColor(), 1.0));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(outline);
}
