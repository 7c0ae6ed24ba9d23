/*
 * Shows the "Cleanup Hints" panel. Three background calculations on the shared duplicates manager
 * answer through a relay: the biggest groups, the autoselect candidates and the easy-to-remove
 * heaps. Once all three lists are in, the panel stops its spinner, lets QuickHintRecords balance
 * the lists and pick the panel's height, asks the overview to re-size the hint column and adds the
 * refresh button. The panel then shows one row at a time, made of the entry at
 * m_currentHintTrinity of each list, in painted boxes; refresh steps to the next row. Clicking a
 * box, or pressing its invisible keyboard button, selects the hint's copies and opens its groups
 * or heap.
 */
#include "Browser/Overview/QuickHintsView.h"

#include "Browser/Overview/OverviewPainting.h"
#include "Browser/Overview/OverviewVC.h"
#include "Categories/AppNotification.h"
#include "FileTree/FolderSystemItem.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesGroup.h"
#include "Results/DuplicatesHeap.h"
#include "Results/DuplicatesManager.h"
#include "Selection/DuplicatesManagerDelegate.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/TitleButton.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace {

// Hands each answer to the panel only while it exists.
class QuickHintsRelay final : public DuplicatesManagerDelegate {
public:
    explicit QuickHintsRelay(QuickHintsView* view) : m_view(view) {}
    void onCalculatedBiggestGroups(
        const std::vector<std::shared_ptr<DuplicatesGroup>>& groups) override {
        if (m_view)
            m_view->onCalculatedBiggestGroups(groups);
    }
    void onCalculatedDuplicatesForAutoselect(
        const std::vector<AutoSelectCandidate>& candidates) override {
        if (m_view)
            m_view->onCalculatedDuplicatesForAutoselect(candidates);
    }
    void onCalculateBiggestEasyForRemoveHeaps(
        const std::vector<std::shared_ptr<DuplicatesHeap>>& heaps) override {
        if (m_view)
            m_view->onCalculateBiggestEasyForRemoveHeaps(heaps);
    }

private:
    // The relay can outlive the panel; this pointer becomes null then.
    QPointer<QuickHintsView> m_view;
};

// A hint's text wrapped to the box's text width.
void layoutHintText(QTextDocument& document, const QuickHintRecord& hint) {
    // With no margin and a fixed width, the document's height depends only on the text, which
    // paintEvent uses to centre it in the box. The parts are inserted in order, in bold or regular
    // 13-point, all in the common text colour.
    document.setDocumentMargin(0);
    document.setTextWidth(QuickHintsView::kTextWidth);
    QTextCursor cursor(&document);
    for (const HintTextPart& part : hint.name) {
        QTextCharFormat format;
        format.setFont(Fonts::fontWithName(part.bold ? QStringLiteral("HelveticaNeue-Bold")
                                                     : QStringLiteral("HelveticaNeue"),
                                           13));
        format.setForeground(Palette::commonTextColor());
        cursor.insertText(part.text, format);
    }
}

} // namespace

// The small spinning indicator shown while the calculations run.
class QuickHintsView::Spinner final : public QWidget {
public:
    explicit Spinner(QWidget* parent) : QWidget(parent) {
        // Clicks pass through the spinner to the panel.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        resize(16, 16);
    }
    void start() {
        // A tick is registered only when none runs, so repeated starts don't stack timers. Twelve
        // phases at 83 ms each give one turn in about a second.
        if (m_tick == 0)
            m_tick = AnimationClock::instance().every(83, this, [this] {
                m_phase = (m_phase + 1) % 12;
                update();
            });
        show();
    }
    void stop() {
        AnimationClock::instance().cancel(m_tick);
        m_tick = 0;
        hide(); // not displayed when stopped
    }
    bool isSpinning() const { return m_tick != 0; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.translate(8, 8);
        for (int i = 0; i < 12; ++i) {
            QColor color = Palette::commonTextColor();
            // Spoke i's alpha rises with (i - phase) mod 12, from 0.15 to 1. At phase 3, spoke 3
            // is faintest at 0.15 and spoke 2 brightest at 1.0, so the bright spoke moves forward
            // as the phase advances.
            color.setAlphaF(0.15f + 0.85f * float((i + 12 - m_phase) % 12) / 11.0f);
            painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap));
            // Each spoke runs from 4 to 7 points out from the centre at (8, 8); the canvas turns
            // 30 degrees between spokes.
            painter.drawLine(QPointF(0, -4), QPointF(0, -7));
            painter.rotate(30);
        }
    }

private:
    AnimationClock::Handle m_tick = 0;
    int m_phase = 0;
};

QuickHintsView::QuickHintsView(QWidget* parent) : QWidget(parent) {
    setMouseTracking(true);
    m_progressIndicator = new Spinner(this);
    // Placed y-up at (152, 112) in the panel's first 240 points.
    m_progressIndicator->move(152, kInitialHeight - 112 - 16);
    m_progressIndicator->start();
    ask();
    // An answer is dropped when the result changes while it is computed: ask again then.
    NotificationCenter::defaultCenter().addObserver(
        this, AppNotification::DuplicatesContainerDataChangedNotificationName(),
        [this](const Notification&) {
            if (!m_balanced)
                ask();
        });
}

// Each call makes a fresh relay, and only the lists not yet received are asked for.
void QuickHintsView::ask() {
    DuplicatesManager& manager = DuplicatesManager::sharedManager();
    auto relay = std::make_shared<QuickHintsRelay>(this);
    if (!m_topGroupArray)
        manager.calculateBiggestGroupsWithDelegate(relay);
    if (!m_topAutoselectArray)
        manager.calculateDuplicatesForAutoselectWithDelegate(relay);
    if (!m_topHeapsArray)
        manager.calculateBiggestEasyForRemoveHeapsWithDelegate(relay);
}

bool QuickHintsView::isCalculating() const {
    // The spinner's timer runs from construction until all three lists are in.
    return m_progressIndicator->isSpinning();
}

void QuickHintsView::onCalculatedBiggestGroups(
    const std::vector<std::shared_ptr<DuplicatesGroup>>& groups) {
    // Once the lists are balanced they are fixed, and later answers are ignored. Before that, each
    // answer is stored and a split is tried.
    if (m_balanced)
        return;
    m_topGroupArray = QuickHintRecords::biggestGroupHints(groups);
    splitHintsBetweenArrays();
}

void QuickHintsView::onCalculatedDuplicatesForAutoselect(
    const std::vector<AutoSelectCandidate>& candidates) {
    if (m_balanced)
        return;
    m_topAutoselectArray = QuickHintRecords::autoselectHints(candidates);
    splitHintsBetweenArrays();
}

void QuickHintsView::onCalculateBiggestEasyForRemoveHeaps(
    const std::vector<std::shared_ptr<DuplicatesHeap>>& heaps) {
    if (m_balanced)
        return;
    m_topHeapsArray = QuickHintRecords::similarFolderHints(heaps);
    splitHintsBetweenArrays();
}

void QuickHintsView::splitHintsBetweenArrays() {
    // Nothing happens until all three lists are present, in whatever order they arrived.
    if (!m_topGroupArray || !m_topAutoselectArray || !m_topHeapsArray)
        return;
    // The flag is set first, so any answer or change notification arriving later is ignored.
    m_balanced = true;
    m_progressIndicator->stop();
    const int height = QuickHintRecords::splitHintsBetweenArrays(
        *m_topGroupArray, *m_topAutoselectArray, *m_topHeapsArray);
    // The width is kept and the height comes from the split. The overview is told afterwards so
    // that it reads the new height.
    resize(width(), height);
    if (m_container)
        m_container->updateHintsContainerFrame();
    addRefreshButton();
}

void QuickHintsView::addRefreshButton() {
    // The buttons are made only once; later calls just place them again and return to the first
    // row.
    if (!m_refreshButton) {
        m_refreshButton = new TitleButton(this);
        m_refreshButton->setImage(
            DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("refresh")));
        m_refreshButton->setImagePosition(TitleButton::ImagePosition::ImageOnly);
        m_refreshButton->setTitle(QString());
        connect(m_refreshButton, &TitleButton::clicked, this,
                &QuickHintsView::refreshButtonPressed);
        m_refreshButton->takeTabFocus();
        // The boxes are painted by the panel; for the keyboard each has a button that
        // draws nothing and lets the pointer through to the panel: Tab stops on it, the
        // focus ring shows around the box and Space or Return acts as a click on the box.
        for (int k = 0; k < int(m_boxButtons.size()); ++k) {
            auto* button = new TitleButton(this);
            button->setObjectName(QStringLiteral("hintBox%1").arg(k));
            button->setAttribute(Qt::WA_TransparentForMouseEvents);
            button->takeTabFocus();
            button->hide();
            connect(button, &TitleButton::clicked, this, [this, k] { boxButtonPressed(k); });
            m_boxButtons[size_t(k)] = button;
        }
    }
    // 15 x 15 at (W - 78, H - 25), y up.
    m_refreshButton->setGeometry(width() - 78, 25 - 15, 15, 15);
    // A panel whose split gave height 0 shows no refresh button.
    m_refreshButton->setVisible(height() > 0);
    m_currentHintTrinity = 0;
    placeBoxButtons();
    update();
}

// Buttons beyond the current row's box count are hidden, as are all of them when the panel has no
// height.
void QuickHintsView::placeBoxButtons() {
    const int boxes = int(currentRow().size());
    for (int k = 0; k < int(m_boxButtons.size()); ++k) {
        TitleButton* button = m_boxButtons[size_t(k)];
        if (!button)
            continue;
        // The ring lies around its control; the boxes fill the column's width, so the
        // stand-in keeps inside the box by the ring's outset and the ring falls on the box's
        // own edge, where the column shows it whole.
        if (k < boxes)
            button->setGeometry(boxRect(k).toAlignedRect().adjusted(
                FocusRing::kOutset, FocusRing::kOutset, -FocusRing::kOutset, -FocusRing::kOutset));
        button->setVisible(k < boxes && height() > 0);
    }
}

void QuickHintsView::boxButtonPressed(int k) {
    // Applies the same checks as a pointer click: no overlay on screen, and an index within the
    // current row.
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const std::vector<const QuickHintRecord*> row = currentRow();
    if (k >= 0 && k < int(row.size()))
        act(*row[size_t(k)]);
}

void QuickHintsView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeBoxButtons();
}

void QuickHintsView::refreshButtonPressed() {
    // The rows are the group hints'; without any, those of the longest other list.
    size_t rows = m_topGroupArray ? m_topGroupArray->size() : 0;
    // Worked numbers: with 3 group hints the row goes 0, 1, 2, then back to 0. With no group hints
    // and either other list missing, rows stays 0 and the row stays 0.
    if (rows == 0 && m_topAutoselectArray && m_topHeapsArray)
        rows = std::max(m_topAutoselectArray->size(), m_topHeapsArray->size());
    ++m_currentHintTrinity;
    if (size_t(m_currentHintTrinity) >= rows)
        m_currentHintTrinity = 0;
    placeBoxButtons();
    update();
}

std::vector<const QuickHintRecord*> QuickHintsView::currentRow() const {
    std::vector<const QuickHintRecord*> row;
    // The optional lists are dereferenced only once balanced, since balancing needs all three.
    if (!m_balanced)
        return row;
    for (const auto* list : {&*m_topGroupArray, &*m_topAutoselectArray, &*m_topHeapsArray})
        // A list shorter than the row shows nothing in its slot.
        if (size_t(m_currentHintTrinity) < list->size())
            row.push_back(&(*list)[size_t(m_currentHintTrinity)]);
    return row;
}

QRectF QuickHintsView::boxRect(int k) const {
    // The box's lower edge is y-up h - 99.5 - 70k, so in widget coordinates its bottom lies at
    // 99.5 + 70k whatever the height; for example, box 1's bottom is at 169.5. The half-point
    // offsets put the 1-point border on pixel centres.
    const qreal y = height() - 100 - 70.0 * k + 0.5; // y up
    return {0.5, height() - y - kBoxHeight, kBoxWidth, kBoxHeight};
}

int QuickHintsView::boxAt(const QPointF& pointQt) const {
    // Returns the first box of the current row that contains the point, or -1 when none does.
    const int boxes = int(currentRow().size());
    for (int k = 0; k < boxes; ++k)
        if (boxRect(k).contains(pointQt))
            return k;
    return -1;
}

void QuickHintsView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal w = width();
    const qreal h = height();
    // The truncation gives 1-point lines at ratios below 2 (a ratio of 1.5 gives 1) and 0.5-point
    // lines from 2 up.
    const qreal lineWidth = int(devicePixelRatioF()) == 1 ? 1.0 : 0.5;

    const QFont titleFont = Fonts::fontWithName(QStringLiteral("HelveticaNeue"), 16);
    const QString title = QStringLiteral("Cleanup Hints");
    const qreal titleWidth = OverviewPainting::textSize(title, titleFont).width();
    OverviewPainting::drawTextAt(painter, title, titleFont,
                                 Palette::quickHintUnderlineButtonColor(),
                                 {std::floor((w - titleWidth) / 2), h - 28}, h);

    const std::vector<const QuickHintRecord*> row = currentRow();
    for (int k = 0; k < int(row.size()); ++k) {
        const QRectF box = boxRect(k);
        QPainterPath shape;
        shape.addRoundedRect(box, 3, 3);
        painter.fillPath(shape, Palette::hintBackgroundColor());
        // The button image is 33 by 65 at x 286, starting half a point above the box. The hover
        // and click images are drawn over the base image.
        const QRectF button(286, box.y() - 0.5, 33, 65);
        ImageStore::draw(
            painter, DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_hints")), button);
        if (k == m_hoveredIndex)
            ImageStore::draw(
                painter,
                DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_hints_hover")),
                button);
        if (k == m_clickedIndex)
            ImageStore::draw(
                painter,
                DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("btn_hints_click")),
                button);
        painter.setPen(QPen(Palette::hintBorderColor(), lineWidth));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(shape);

        // The text is laid out on each paint, 15 points in from the left and centred vertically, 1
        // point high.
        QTextDocument document;
        layoutHintText(document, *row[size_t(k)]);
        const qreal textHeight = document.size().height();
        painter.save();
        painter.translate(15, box.y() + (kBoxHeight - textHeight) / 2 - 1);
        document.drawContents(&painter);
        painter.restore();
    }
}

void QuickHintsView::mouseMoveEvent(QMouseEvent* event) {
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    const int box = boxAt(event->position());
    // The pointing hand shows only over a box, and a repaint happens only when the hovered box
    // changes.
    OverviewPainting::setPointingHand(this, box >= 0);
    if (box != m_hoveredIndex) {
        m_hoveredIndex = box;
        update();
    }
}

void QuickHintsView::mousePressEvent(QMouseEvent* event) {
    // The pressed box is remembered for the release check; only a press on a box shows the click
    // image.
    m_pressedBox = boxAt(event->position());
    if (m_pressedBox >= 0) {
        m_clickedIndex = m_pressedBox;
        update();
    }
}

void QuickHintsView::mouseReleaseEvent(QMouseEvent* event) {
    const int pressed = m_pressedBox;
    // Cleared before any early return, so every release ends the press, including ignored ones.
    m_pressedBox = -1;
    if (event->button() != Qt::LeftButton || DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    // Only a press and a release in the same box act.
    const int box = boxAt(event->position());
    if (box < 0 || box != pressed)
        return;
    const std::vector<const QuickHintRecord*> row = currentRow();
    act(*row[size_t(box)]);
}

void QuickHintsView::act(const QuickHintRecord& hint) {
    // A hint selects copies: nothing while the results screen holds the selection.
    if (m_controller && m_controller->selectionHeld())
        return;
    // The copies are selected between BeginSelectionGroup and EndSelectionGroup. Expired copies,
    // and copies whose getGroup() returns nothing, are skipped.
    if (!hint.duplicates.empty()) {
        DuplicatesGroup::BeginSelectionGroup();
        for (const std::weak_ptr<DuplicateItem>& weak : hint.duplicates)
            if (const std::shared_ptr<DuplicateItem> copy = weak.lock(); copy && copy->getGroup())
                copy->selectItemForced(false);
        DuplicatesGroup::EndSelectionGroup();
    }
    // Without a controller the copies are still selected, but nothing opens.
    if (!m_controller)
        return;
    // Only groups that are still alive and have a category are opened; if none is left, nothing
    // opens. A heap hint opens only while its heap is alive and heapIsInResult() accepts it.
    if (hint.hasArray) {
        std::vector<std::shared_ptr<DuplicatesGroup>> groups;
        for (const std::weak_ptr<DuplicatesGroup>& weak : hint.groups)
            if (std::shared_ptr<DuplicatesGroup> group = weak.lock(); group && group->getCategory())
                groups.push_back(std::move(group));
        if (!groups.empty())
            m_controller->showGroupArrayWithType(std::move(groups), -1);
    } else if (const std::shared_ptr<DuplicatesHeap> heap = hint.heap.lock();
               heap && QuickHintRecords::heapIsInResult(*heap)) {
        m_controller->showHeapFromFolderCategoryWithPath(heap->getMainFolderItem()->path());
    }
}

void QuickHintsView::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    // Leaving the panel clears both the hover and the click images.
    m_clickedIndex = -1;
    m_hoveredIndex = -1;
    update();
}

void QuickHintsView::setController(ResultsFrame* controller) {
    m_controller = controller;
}

void QuickHintsView::setContainer(OverviewVC* container) {
    m_container = container;
}
