/*
 * Draws the folder header band above the two-folder table and turns pointer input over it into
 * calls on the controller. setSides stores each side's folder and checkbox look, asks m_diskStates
 * for the folders' disk states and fills the path tickers; paintEvent then draws each side's
 * checkbox, folder icon and, for the side in m_openSide only, the open button. Entering, moving
 * and leaving set m_openSide to the hovered side when its folder is known to exist on disk. A
 * right click asks the controller for menuForFolder, a left click on a checkbox calls
 * headerCheckboxPressed, and one on the visible open button calls revealFolder.
 */
#include "Browser/Similars/HeapFilesSelectorView.h"

#include "Browser/Similars/HeapFilesCellView.h"

#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "FileTree/FileSystemItem.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicatesManager.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ShownText.h"
#include "Toolkit/UMTickerScrollView.h"
#include <QAbstractItemView>

#include <QFile>
#include <QHelpEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>
#include <QToolTip>

HeapFilesSelectorView::HeapFilesSelectorView(HeapFilesSelectorVC* parent)
    : QWidget(parent), m_controller(parent) {
    setObjectName(QStringLiteral("HeapFilesSelectorView"));
    setMouseTracking(true);
    // A range of 0 to 0 makes the bar a busy indicator; it stays hidden until setSpinning(true).
    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setRange(0, 0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->hide();
    for (UMTickerScrollView*& ticker : m_pathTickers) {
        ticker = new UMTickerScrollView(this);
        ticker->hide();
    }
}

void HeapFilesSelectorView::setSides(const Side& left, const Side& right) {
    m_sides[0] = left;
    m_sides[1] = right;
    // Only sides that have a folder are sent to m_diskStates, with an empty first argument.
    std::vector<const FileSystemItem*> folders;
    for (const Side& side : m_sides) {
        if (side.folder)
            folders.push_back(side.folder);
    }
    m_diskStates.request({}, folders);
    // Every fill hides both open buttons.
    m_openSide = -1;
    for (int index = 0; index < 2; ++index) {
        FolderSystemItem* folder = m_sides[index].folder;
        m_pathTickers[index]->setStringValue(folder ? QFile::decodeName(folder->path())
                                                    : QString());
        // A side without a folder hides its ticker.
        m_pathTickers[index]->setVisible(folder != nullptr);
    }
    update();
}

void HeapFilesSelectorView::setSpinning(bool spinning) {
    m_progressIndicator->setVisible(spinning);
}

bool HeapFilesSelectorView::isSpinning() const {
    return !m_progressIndicator->isHidden();
}

void HeapFilesSelectorView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The spinner is 60 wide, centred horizontally, 8 below the band; each ticker follows
    // pathRect.
    m_progressIndicator->setGeometry(width() / 2 - 30, kBandHeight + 8, 60, 6);
    for (int index = 0; index < 2; ++index)
        m_pathTickers[index]->setGeometry(pathRect(index).toRect());
}

QRectF HeapFilesSelectorView::pathRect(int side) const {
    const qreal half = HeapFilesCellView::halfWidth(width());
    const qreal x0 = side == 0 ? 0 : half;
    // The path starts 60 in, past the checkbox and the folder icon drawn at 34 to 54. Example: for
    // a half of 400, the right path starts at 460 and is 304 wide; a half under 96 gives zero
    // width.
    return QRectF(x0 + 60, 6, std::max<qreal>(0, half - 96), kBandHeight - 12);
}

QRectF HeapFilesSelectorView::checkboxRect(int side) const {
    // Lined up with the rows' check boxes of the same side.
    return HeapFilesCellView::checkboxRect(bandRect(), side, width());
}

QRectF HeapFilesSelectorView::openButtonRect(int side) const {
    return HeapFilesCellView::openButtonRect(bandRect(), side, width());
}

QRect HeapFilesSelectorView::checkboxGlobalRect(int side) const {
    const QRectF box = checkboxRect(side);
    return QRect(mapToGlobal(box.topLeft().toPoint()), box.size().toSize());
}

int HeapFilesSelectorView::sideAt(const QPointF& position) const {
    // Splits at exactly half the width, while drawing uses HeapFilesCellView::halfWidth.
    return position.x() < width() / 2.0 ? 0 : 1;
}

void HeapFilesSelectorView::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(event->rect(), Palette::heapRowFolderBackground());
    painter.fillRect(QRectF(0, kBandHeight - 1, width(), 1), Palette::heapRowFolderSeparator());
    const qreal half = HeapFilesCellView::halfWidth(width());
    for (int index = 0; index < 2; ++index) {
        const Side& side = m_sides[index];
        // Without a folder or a shown heap, a side gets only the background and separator.
        if (!side.folder || !m_controller || !m_controller->shownHeap())
            continue;
        const qreal x0 = index == 0 ? 0 : half;
        // save and restore keep the half opacity of a held checkbox off the icon and open button.
        painter.save();
        if (side.look.held)
            painter.setOpacity(0.5);
        ImageStore::draw(painter, DarkImageName::prependDarkPrefixIfNeeded(side.look.shownImage()),
                         checkboxRect(index));
        painter.restore();
        const QRectF icon(x0 + 34, 4, 20, 20);
        ImageStore::draw(painter, QStringLiteral("dark_folder_icon"), icon);
        if (m_openSide == index)
            ImageStore::draw(painter,
                             DarkImageName::prependDarkPrefixIfNeeded(QStringLiteral("Lens1")),
                             openButtonRect(index));
    }
}

bool HeapFilesSelectorView::sideExists(int side) const {
    const FolderSystemItem* folder = m_sides[side == 0 ? 0 : 1].folder;
    // Any side other than 0 means the right one; unlike isSelectedFileExists, an unknown disk
    // state counts as missing here.
    const auto state = folder ? m_diskStates.stateOfNode(folder) : std::nullopt;
    return state && !state->gone;
}

void HeapFilesSelectorView::setOpenSide(int side) {
    if (side == m_openSide)
        return;
    m_openSide = side;
    // Repaints only the band, and only when the open side changes.
    update(bandRect().toRect());
}

void HeapFilesSelectorView::pointerEntered(const QPointF& position) {
    // Entering only switches to an existing side and never clears; clearing is left to
    // pointerMoved and pointerExited.
    if (DuplicatesManager::sharedManager().overlayOnScreen() || position.y() >= kBandHeight)
        return;
    const int side = sideAt(position);
    if (m_openSide != side && sideExists(side))
        setOpenSide(side);
}

void HeapFilesSelectorView::pointerMoved(const QPointF& position) {
    if (DuplicatesManager::sharedManager().overlayOnScreen())
        return;
    if (position.y() >= kBandHeight) {
        // Below the band, or over a side whose folder is not known to exist, the open button is
        // hidden.
        setOpenSide(-1);
        return;
    }
    const int side = sideAt(position);
    setOpenSide(sideExists(side) ? side : -1);
}

void HeapFilesSelectorView::pointerExited() {
    setOpenSide(-1);
}

void HeapFilesSelectorView::enterEvent(QEnterEvent* event) {
    pointerEntered(event->position());
    QWidget::enterEvent(event);
}

void HeapFilesSelectorView::mouseMoveEvent(QMouseEvent* event) {
    pointerMoved(event->position());
    QWidget::mouseMoveEvent(event);
}

void HeapFilesSelectorView::leaveEvent(QEvent* event) {
    pointerExited();
    QWidget::leaveEvent(event);
}

void HeapFilesSelectorView::mousePressEvent(QMouseEvent* event) {
    const QPointF position = event->position();
    // Clicks below the band, or while an overlay is on screen, go to QWidget's default handling.
    if (!m_controller || position.y() >= kBandHeight ||
        DuplicatesManager::sharedManager().overlayOnScreen()) {
        QWidget::mousePressEvent(event);
        return;
    }
    const int index = sideAt(position);
    const auto side = index == 0 ? HeapFilesSelectorVC::Left : HeapFilesSelectorVC::Right;
    const bool menu = event->button() == Qt::RightButton;
    if (menu) {
        if (QMenu* contextMenu = m_controller->menuForFolder(side))
            contextMenu->popup(event->globalPosition().toPoint());
        return;
    }
    // Buttons other than left and right are swallowed here.
    if (event->button() != Qt::LeftButton)
        return;
    // The checkbox is tested before the open button, and the open button acts only while shown for
    // that side.
    if (checkboxRect(index).contains(position)) {
        m_controller->headerCheckboxPressed(side, checkboxGlobalRect(index));
        return;
    }
    if (m_openSide == index && openButtonRect(index).contains(position))
        m_controller->revealFolder(side);
}

bool HeapFilesSelectorView::event(QEvent* event) {
    // Tooltip events are always consumed here: over a checkbox the look's tooltip, elsewhere in
    // the band the folder path, and below the band or with an empty text any shown tooltip is
    // hidden.
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int index = sideAt(help->pos());
        const Side& side = m_sides[index];
        QString tip;
        if (side.folder && help->pos().y() < kBandHeight) {
            tip = checkboxRect(index).contains(help->pos())
                      ? side.look.tooltip
                      : QFile::decodeName(side.folder->path());
        }
        if (tip.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), ShownText::richText(tip), this);
        return true;
    }
    return QWidget::event(event);
}
