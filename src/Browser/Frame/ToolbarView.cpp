/*
 * Keeps the toolbar strip placed in its parent and tells the help overlay where its buttons are.
 * The constructor installs the strip as an event filter on its parent, so each parent resize runs
 * windowDidResize, which re-centres the strip, pulls it left of m_rightLimit, and then stores
 * window rectangles, flipped to y-up, in the lists DuplicatesManager keeps by screen and hint.
 * paintEvent draws an arrow and the total size under each visible button except Overview, taking
 * its text from sizeTextForButtonNamed.
 */
#include "ToolbarView.h"

#include "Categories/FileSize.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/CategoryLooks.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/TitleButton.h"

#include <QEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {

// Maps the rect's top-left into the window, then flips y. For example, a window 700 high with the
// rect's top at 20 and 30 high gives y = 700 - 20 - 30 = 650.
QRectF toWindowRect(const QWidget* widget, const QRect& rect) {
    const QWidget* window = widget->window();
    const QPoint topLeft = widget->mapTo(window, rect.topLeft());
    // Window coordinates of the overlay are y-up.
    return QRectF(topLeft.x(), window->height() - topLeft.y() - rect.height(), rect.width(),
                  rect.height());
}

void writeFrames(int screen, int hint, const QList<QRectF>& frames) {
    // The stored list for this screen and hint is replaced as a whole, so each resize overwrites
    // rather than appends.
    QList<QRectF>& list = DuplicatesManager::getFramesArrayForScreenAndHint(screen, hint);
    list = frames;
}

} // namespace

ToolbarView::ToolbarView(QWidget* parent) : QWidget(parent) {
    // Without a parent nothing watches resizes, and windowDidResize runs only when called
    // directly.
    if (parent)
        parent->installEventFilter(this);
}

int ToolbarView::getFileTypeForButtonNamed(const QString& title) {
    return CategoryLooks::typeOfTitle(title);
}

qreal ToolbarView::centredX(qreal parentWidth, qreal viewWidth) {
    // Pins the strip at 78 when centring would leave less than 78 on each side. A parent 1000 wide
    // and a strip 600 wide give 200; a parent 700 wide gives 78, because 600 + 156 > 700.
    const qreal x = viewWidth + 156 > parentWidth ? 78 : (parentWidth - viewWidth) / 2;
    return std::floor(x);
}

QString ToolbarView::sizeTextForButtonNamed(const QString& title) {
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    const int type = getFileTypeForButtonNamed(title);
    // A non-negative type is a real category, which shows nothing when it is missing or has no
    // files.
    if (type >= 0) {
        auto category = container ? container->getCategoryWithType(type) : nullptr;
        if (!category || category->getTotalCount() == 0)
            return {};
        return FileSize::formatMemoryStringDot0(category->getTotalSize());
    }
    std::uint64_t size = 0;
    if (title == CategoryLooks::titleOfType(CategoryLooks::kAllFiles)) {
        // All Files adds up the total sizes of every category type.
        for (int t = 0; container && t < DuplicatesCategoryTypes::kCount; ++t)
            if (auto category = container->getCategoryWithType(t))
                size += category->getTotalSize();
    } else if (title == CategoryLooks::titleOfType(CategoryLooks::kSimilars)) {
        if (container && container->getHeaps())
            size = container->getHeaps()->getTotalHeapsSize();
    } else {
        // Any other titled control gets the arrow and an empty text.
        return QStringLiteral(" ");
    }
    const QString text = FileSize::formatMemoryStringDot0(size);
    // Any total that formats to the same text as zero is drawn as nothing.
    return text == FileSize::formatMemoryStringDot0(0) ? QString() : text;
}

bool ToolbarView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        windowDidResize();
    return QWidget::eventFilter(watched, event);
}

void ToolbarView::windowDidResize() {
    if (QWidget* parent = parentWidget()) {
        int x = static_cast<int>(centredX(parent->width(), width()));
        if (m_rightLimit > 0 && x + width() > m_rightLimit)
            x = std::max(78, m_rightLimit - width());
        move(x, y());
    }
    if (!window())
        return;
    const QRectF b = toWindowRect(this, rect());
    writeFrames(4, 0, {QRectF(b.x() + 112, b.y() + 42, b.width() - 224, 27)});
    // The two ends of the row: the Overview and the Similars buttons, where the buttons lie
    // (the row is narrowed to fit the window, so fixed offsets would miss them).
    QRectF overview(b.x() + 11, b.y() + 42, 96, 27);
    QRectF similars(b.x() + b.width() - 106, b.y() + 42, 96, 27);
    // When no such button is found, the fixed-offset rectangles above are what get written.
    for (auto* button : findChildren<TitleButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->title() == CategoryLooks::titleOfType(CategoryLooks::kOverview)) {
            overview = toWindowRect(button, button->rect());
        } else if (button->title() == CategoryLooks::titleOfType(CategoryLooks::kSimilars)) {
            similars = toWindowRect(button, button->rect());
            // The Similars rectangle is also written under its own screen key.
            writeFrames(6, 0, {similars});
        }
    }
    writeFrames(5, 0, {overview});
    writeFrames(5, 1, {similars});
}

void ToolbarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 12));
    painter.setPen(Palette::toolbarSizeTextColor());
    const QFontMetricsF metrics(painter.font());
    for (auto* button : findChildren<TitleButton*>(Qt::FindDirectChildrenOnly)) {
        if (button->title() == CategoryLooks::titleOfType(CategoryLooks::kOverview) ||
            !button->isVisible())
            continue;
        const QString text = sizeTextForButtonNamed(button->title());
        if (text.isEmpty())
            continue;
        const QRect f = button->geometry();
        // The arrow sits 22 points below the button's bottom edge (y-up), 8 by 4.
        const QRectF arrow(f.x() + f.width() / 2.0 - 4, f.bottom() + 1 + 18, 8, 4);
        ImageStore::draw(painter, QStringLiteral("dark_ArrowMB"), arrow);
        const qreal textWidth = metrics.horizontalAdvance(text);
        // Centres the text under its button, floors it to a whole point, then adds 0.5.
        const qreal x = std::floor((f.width() - textWidth) / 2 + f.x()) + 0.5;
        // 3.5 points above the bottom edge.
        painter.drawText(QPointF(x, height() - 3.5 - metrics.descent()), text);
    }
}
