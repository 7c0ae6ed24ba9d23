/*
 * Draws the chosen heap as two overlapping circles, each with a label beside it, or shows a file
 * preview in their place. setDuplicatesHeap splits the heap's copies into a main-folder list and a
 * second-folder list and counts the hard-linked pairs. calculateCircleSizes measures the labels
 * from those lists and passes them to HeapViewGeometry. paintEvent draws the circles and calls
 * drawLabel for each side, which also stores that side's "Show" hit rectangle. The press and
 * release handlers test those rectangles in y-up coordinates, so a click can only reach a button
 * as it was last painted. While a preview exists, painting draws nothing.
 */
#include "Browser/Similars/HeapView.h"

#include "Browser/Similars/HeapFilesRows.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/HeapFilesTexts.h"
#include "Categories/FileSize.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "FileTree/ScanTree.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/PreviewPanel.h"
#include "Toolkit/QLPreviewViewMod.h"
#include "Toolkit/QuickLookController.h"
#include "Toolkit/QuickLookSourceType.h"
#include "Toolkit/QuickLookVC.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <unordered_set>

namespace T = HeapFilesTexts;
namespace G = HeapViewGeometry;

HeapView::HeapView(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HeapView"));
}

HeapView::~HeapView() = default;

void HeapView::setController(ResultsFrame* controller) {
    m_controller = controller;
}

QuickLookVC* HeapView::quickLookVC() const {
    return m_quickLookVC;
}

// Both lists are rebuilt from empty for each heap. Null copies are dropped. A copy goes to the
// main list only when its item's parent is the main folder itself. So when the main folder or the
// item is null, the copy lands in the second list.
void HeapView::setDuplicatesHeap(const std::shared_ptr<DuplicatesHeap>& heap) {
    m_heap = heap;
    m_mainFolderDuplicatesArray.clear();
    m_secondFolderDuplicatesArray.clear();
    if (heap) {
        FolderSystemItem* main = heap->getMainFolderItem();
        for (const auto& copy : heap->getDuplicateItemsList()) {
            if (!copy)
                continue;
            // A direct child of the main folder: its parent link, not a walk over children.
            FileSystemItem* item = copy->getFileSystemItem();
            if (main && item && item->parent() == main)
                m_mainFolderDuplicatesArray.push_back(copy);
            else
                m_secondFolderDuplicatesArray.push_back(copy);
        }
        // countSameFiles reads the two lists filled by the loop above, so it has to run after the
        // loop.
        m_sameFiles = countSameFiles(main, heap->getSecondFolderItem());
    } else {
        m_sameFiles = 0;
    }
    update();
}

// Answers 0 at once when either folder is missing or no scanned tree has other names, which skips
// building the sets. Otherwise each side's children that are not its copies go to
// HeapFilesRows::sameFilePairs, and the result is the number of pairs. A file named once in each
// folder counts 1, and drawLabel subtracts that 1 from both sides' unique counts.
std::size_t HeapView::countSameFiles(const FolderSystemItem* main,
                                     const FolderSystemItem* second) const {
    if (!main || !second || !ScanTree::anyTreeHasOtherNames())
        return 0;
    // Each side's children but its copies: a name there whose file has another name among
    // the other side's is the same file, found in both folders.
    const auto uniqueOf = [](const FolderSystemItem* folder, const auto& copies) {
        // Membership is by item pointer, so a child is excluded only when it is the very item a
        // copy refers to.
        std::unordered_set<const FileSystemItem*> taken;
        for (const auto& copy : copies)
            taken.insert(copy->getFileSystemItem());
        std::vector<FileSystemItem*> unique;
        for (FileSystemItem* child : folder->childrenArray())
            if (!taken.count(child))
                unique.push_back(child);
        return unique;
    };
    return HeapFilesRows::sameFilePairs(uniqueOf(main, m_mainFolderDuplicatesArray),
                                        uniqueOf(second, m_secondFolderDuplicatesArray))
        .size();
}

// Static, so calculateCircleSizes measures exactly the text drawLabel draws. The lists built by
// setDuplicatesHeap hold no null copies. The total is a 64-bit sum: copies of 1000 and 2500 bytes
// give 3500 bytes, formatted by formatMemoryStringDot1.
QString
HeapView::duplicateSizeStringFromArray(const std::vector<std::shared_ptr<DuplicateItem>>& copies) {
    std::uint64_t total = 0;
    for (const auto& copy : copies)
        total += copy->getFileItemSize();
    return FileSize::formatMemoryStringDot1(total);
}

// The container and its QuickLookVC are built on the first call only; later calls just load the
// new item into them. The container sits 1 px inside the view (getInnerRectFrom) and the preview
// sits another 1 px inside the container.
void HeapView::addQuickLookWithFile(FileSystemItem* item) {
    if (!m_quickLookVC) {
        m_previewContainer = new QWidget(this);
        m_previewContainer->setObjectName(QStringLiteral("HeapViewPreview"));
        m_previewContainer->setGeometry(getInnerRectFrom(QRectF(rect())).toRect());
        m_previewContainer->setAutoFillBackground(true);
        QPalette palette = m_previewContainer->palette();
        palette.setColor(QPalette::Window, Palette::commonPanelBackgroundColor());
        m_previewContainer->setPalette(palette);
        m_quickLookVC = new QuickLookVC(m_previewContainer);
        m_quickLookVC->setGeometry(m_previewContainer->rect().adjusted(1, 1, -1, -1));
        m_previewContainer->show();
        m_quickLookVC->show();
    }
    m_previewItem = item;
    // Holding the item's tree in a shared_ptr keeps that tree owned for as long as the raw
    // m_previewItem points into it.
    m_previewTree = item ? item->tree() : nullptr;
    m_quickLookVC->loadFileByItem(item);
    auto& quickLook = QuickLookController::sharedQuickLookController();
    // The shared preview panel is repointed, with the two-folder-table source type, only when it
    // is already visible. Otherwise only the inline preview changes.
    if (item && quickLook.previewPanel() && quickLook.previewPanel()->isVisible()) {
        quickLook.setQuicklookType(QuickLookSourceTypeTwoFolderTable);
        quickLook.setFileItemByPath(item->path());
    }
    // While m_quickLookVC is set, paintEvent returns early, so this repaint leaves no circles
    // under the preview.
    update();
}

// deleteLater destroys the container, and the QuickLookVC it parents, once control returns to the
// event loop. Clearing both pointers now lets the update below draw the circles again. With no
// preview shown, this just clears and repaints.
void HeapView::removeQuickLook() {
    m_previewItem = nullptr;
    m_previewTree.reset();
    if (m_previewContainer) {
        m_previewContainer->hide();
        m_previewContainer->deleteLater();
        m_previewContainer = nullptr;
    }
    m_quickLookVC = nullptr;
    update();
}

// Keeps the preview's insets in step with the view, using the same 1 px margins as
// addQuickLookWithFile.
void HeapView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_previewContainer) {
        m_previewContainer->setGeometry(getInnerRectFrom(QRectF(rect())).toRect());
        if (m_quickLookVC)
            m_quickLookVC->setGeometry(m_previewContainer->rect().adjusted(1, 1, -1, -1));
    }
}

// Without a heap, only the view size and the copy counts (0 after a null heap) are filled in. The
// label widths stay 0, and HeapViewGeometry then skips fitting the labels.
G::Circles HeapView::calculateCircleSizes() const {
    G::Input input;
    input.width = width();
    input.height = height();
    if (m_heap) {
        FolderSystemItem* main = m_heap->getMainFolderItem();
        FolderSystemItem* second = m_heap->getSecondFolderItem();
        // logicalSize is signed. A negative value becomes 0 before the unsigned cast instead of
        // wrapping to a huge size.
        input.mainSize = main ? std::uint64_t(std::max<std::int64_t>(0, main->logicalSize())) : 0;
        input.secondSize =
            second ? std::uint64_t(std::max<std::int64_t>(0, second->logicalSize())) : 0;
        input.mainChildren = main ? main->childrenArray().size() : 0;
        input.secondChildren = second ? second->childrenArray().size() : 0;
    }
    input.mainCopies = m_mainFolderDuplicatesArray.size();
    input.secondCopies = m_secondFolderDuplicatesArray.size();
    // Each side's widest line as drawLabel draws it, so the circles leave the labels room.
    const QFontMetricsF title(Fonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), 14));
    const QFontMetricsF subtitle(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 12));
    // The widest of a side's size lines.
    const auto figuresWidth = [&](FolderSystemItem* folder, const auto& copies) {
        double widest = subtitle.horizontalAdvance(T::duplicatesUsed.arg(
            QString::number(copies.size()), duplicateSizeStringFromArray(copies)));
        const std::size_t children = folder ? folder->childrenArray().size() : 0;
        // The unique line exists only when children exceed copies plus same-file pairs. With 10
        // children, 6 copies and 1 pair, it reads "3 unique files"; with 7 children there is no
        // line, exactly as in drawLabel. Above the minimum width the button adds a 5 px gap plus
        // its 52 px width.
        if (children > copies.size() + m_sameFiles) {
            const std::size_t unique = children - copies.size() - m_sameFiles;
            double line = subtitle.horizontalAdvance(
                T::uniqueLine.arg(QString::number(unique), unique == 1 ? T::fileWord : T::files));
            if (input.width > G::kShowButtonMinWidth)
                line += 5 + G::kShowButtonWidth;
            widest = std::max(widest, line);
        }
        return widest;
    };
    const auto titleWidth = [&](FolderSystemItem* folder) {
        return title.horizontalAdvance(folder ? folder->displayName() : QString());
    };
    if (m_heap) {
        FolderSystemItem* main = m_heap->getMainFolderItem();
        FolderSystemItem* second = m_heap->getSecondFolderItem();
        input.mainFiguresWidth = figuresWidth(main, m_mainFolderDuplicatesArray);
        input.secondFiguresWidth = figuresWidth(second, m_secondFolderDuplicatesArray);
        input.mainLabelWidth = std::max(titleWidth(main), input.mainFiguresWidth);
        input.secondLabelWidth = std::max(titleWidth(second), input.secondFiguresWidth);
    }
    return G::calculateCircleSizes(input);
}

// The geometry is in y-up coordinates, so oval flips each centre with h - y.
void HeapView::paintEvent(QPaintEvent*) {
    // Nothing shows while the pane is collapsed, or without a heap, or under a preview.
    if (height() <= 2 || !m_heap || m_quickLookVC)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const G::Circles circles = calculateCircleSizes();
    const double h = height();
    auto oval = [h](const QPointF& centre, double r) {
        QPainterPath path;
        path.addEllipse(QRectF(centre.x() - r, h - centre.y() - r, 2 * r, 2 * r));
        return path;
    };
    const QPainterPath mainCircle = oval(circles.mainCenter, circles.mainRadius);
    const QPainterPath secondCircle = oval(circles.secondCenter, circles.secondRadius);
    // Both circles are first filled and stroked in the base colours, and the overlap is painted
    // over them.
    for (const QPainterPath* circle : {&mainCircle, &secondCircle}) {
        painter.fillPath(*circle, Palette::heapCircleColor());
        painter.strokePath(*circle, QPen(Palette::heapCircleBorderColor(), 1.0));
    }
    // Clipped to the main circle, filling and stroking the second circle colours only the
    // lens-shaped overlap and one of its arcs. Clipping to the second circle then strokes the
    // other arc. restore removes the clip before the labels are drawn.
    painter.save();
    painter.setClipPath(mainCircle);
    painter.fillPath(secondCircle, Palette::intersectionPartColor());
    painter.strokePath(secondCircle, QPen(Palette::intersectionPartBorderColor(), 1.0));
    painter.setClipPath(secondCircle);
    painter.strokePath(mainCircle, QPen(Palette::intersectionPartBorderColor(), 1.0));
    painter.restore();
    drawLabel(painter, true, circles);
    drawLabel(painter, false, circles);
}

// Works in y-up coordinates and flips each drawn rectangle with h - y. y0 snaps the centre's y to
// a half pixel so the 1 px leader line stays sharp. The title, copies line and unique line sit 40,
// 22 and 5 px above that line.
void HeapView::drawLabel(QPainter& painter, bool left, const G::Circles& circles) {
    const double w = width();
    const double h = height();
    FolderSystemItem* folder = left ? m_heap->getMainFolderItem() : m_heap->getSecondFolderItem();
    const auto& copies = left ? m_mainFolderDuplicatesArray : m_secondFolderDuplicatesArray;
    const QPointF centre = left ? circles.mainCenter : circles.secondCenter;
    const double r = left ? circles.mainRadius : circles.secondRadius;
    const double y0 = std::floor(centre.y()) + 0.5;
    const double edgeX = left ? centre.x() - r : centre.x() + r;
    const double lineEndX = left ? G::kLabelInset : w - G::kLabelInset;
    const double textX = left ? G::kLabelInset : centre.x() + r + 10;
    // The text stops 30 px short of the circle on the left side, or of the view's edge on the
    // right. With w = 800, a right centre x of 500 and r = 100, the limit is 800 - 30 - 600 = 170
    // px.
    const double maxWidth = left ? centre.x() - r - 30 : w - 30 - (centre.x() + r);
    painter.setPen(QPen(Palette::heapCircleBorderColor(), 1.0));
    painter.drawLine(QPointF(edgeX, h - y0), QPointF(lineEndX, h - y0));

    // Draws |text| with its box's lower-left corner at (textX, y) in y-up coordinates, fitted
    // to the side's width; answers the drawn width.
    auto drawText = [&](const QString& text, const QFont& font, const QColor& colour, double y) {
        const QFontMetricsF metrics(font);
        const QString fitted = G::fitText(
            text, [&metrics](const QString& s) { return metrics.horizontalAdvance(s); }, maxWidth);
        painter.setFont(font);
        painter.setPen(colour);
        const double textWidth = metrics.horizontalAdvance(fitted);
        // The y-up baseline y becomes the Qt top h - y - height. The box is 2 px wider than the
        // text.
        painter.drawText(QRectF(textX, h - y - metrics.height(), textWidth + 2, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, fitted);
        return textWidth;
    };
    drawText(folder ? folder->displayName() : QString(),
             Fonts::fontWithName(QStringLiteral("HelveticaNeue-Bold"), 14),
             Palette::heapCircleTitleColor(), y0 + 40);
    const QFont subtitle = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 12);
    drawText(
        T::duplicatesUsed.arg(QString::number(copies.size()), duplicateSizeStringFromArray(copies)),
        subtitle, Palette::heapCircleSubtitleColor(), y0 + 22);

    // These are references to the side's members, so the writes below change the state the mouse
    // handlers read.
    QRectF& hitRect = left ? m_mainFolderShowUniquePath : m_secondFolderShowUniquePath;
    bool& pressed = left ? m_bMainFolderShowUniquePressed : m_bSecondFolderShowUniquePressed;
    const std::size_t children = folder ? folder->childrenArray().size() : 0;
    // A button not on screen takes no press.
    hitRect = QRectF();
    // A name whose file has another name in the other folder is no unique file.
    if (children <= copies.size() + m_sameFiles)
        return;
    const std::size_t unique = children - copies.size() - m_sameFiles;
    const double uniqueY = y0 + 5;
    const double uniqueWidth =
        drawText(T::uniqueLine.arg(QString::number(unique), unique == 1 ? T::fileWord : T::files),
                 subtitle, Palette::heapCircleSubtitleColor(), uniqueY);
    // At this width the button is not drawn. Its pressed flag is cleared too, so the button does
    // not reappear pressed when the view widens.
    if (w <= G::kShowButtonMinWidth) {
        pressed = false;
        return;
    }
    // showButtonRect answers a y-up rectangle, which qtRect flips into Qt coordinates for drawing.
    hitRect = G::showButtonRect(textX, uniqueWidth, uniqueY);
    const QRectF qtRect(hitRect.x(), h - hitRect.y() - hitRect.height(), hitRect.width(),
                        hitRect.height());
    ImageStore::draw(
        painter,
        DarkImageName::prependDarkPrefixIfNeeded(pressed ? QStringLiteral("btn_unique_click")
                                                         : QStringLiteral("btn_unique")),
        qtRect);
    const QFont font = Fonts::fontWithName(
        left ? QStringLiteral("HelveticaNeue") : QStringLiteral("HelveticaNeue-Medium"), 11);
    const QFontMetricsF metrics(font);
    const QString label = G::fitText(
        T::show, [&metrics](const QString& s) { return metrics.horizontalAdvance(s); }, maxWidth);
    painter.setFont(font);
    painter.setPen(Palette::heapCircleShowButtonColor());
    painter.drawText(left ? qtRect : qtRect.translated(0, -2.0), Qt::AlignCenter, label);
}

// Ignored while the DuplicatesManager overlay is on screen. Only one button can become pressed,
// the main one taking precedence, and a repaint happens only when a flag actually changed.
void HeapView::mousePressEvent(QMouseEvent* event) {
    QWidget::mousePressEvent(event);
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const QPointF point = toYUp(event->position());
    const bool mainWas = m_bMainFolderShowUniquePressed;
    const bool secondWas = m_bSecondFolderShowUniquePressed;
    if (m_mainFolderShowUniquePath.contains(point))
        m_bMainFolderShowUniquePressed = true;
    else if (m_secondFolderShowUniquePath.contains(point))
        m_bSecondFolderShowUniquePressed = true;
    if (mainWas != m_bMainFolderShowUniquePressed || secondWas != m_bSecondFolderShowUniquePressed)
        update();
}

// The table acts only when the release falls inside the same button that was pressed; true means
// the main folder and false the second. Pressing one button and releasing on the other does
// nothing. Past the overlay check, every release clears both flags and repaints.
void HeapView::mouseReleaseEvent(QMouseEvent* event) {
    QWidget::mouseReleaseEvent(event);
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const QPointF point = toYUp(event->position());
    HeapFilesSelectorVC* table = m_controller ? m_controller->heapFilesSelectorVC() : nullptr;
    if (m_mainFolderShowUniquePath.contains(point) && m_bMainFolderShowUniquePressed) {
        if (table)
            table->scrollToUniqueFilesAndSelectLeftItem(true);
    } else if (m_secondFolderShowUniquePath.contains(point) && m_bSecondFolderShowUniquePressed) {
        if (table)
            table->scrollToUniqueFilesAndSelectLeftItem(false);
    }
    m_bMainFolderShowUniquePressed = false;
    m_bSecondFolderShowUniquePressed = false;
    update();
}
