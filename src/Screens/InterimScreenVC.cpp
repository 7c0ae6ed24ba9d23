/*
 * Runs the screen shown between a scan and its results: a cover flow of the scanned folders, two
 * summary lines and buttons for a new scan or a return to the results. The constructor builds the
 * children and wires the clicks, then awakeFromNib sets up the cover flow and button images and
 * runs the first layout and text update. loadFolderFromArray fills the cover flow, and
 * updateInformation rereads the summary from DuplicatesManager's shared manager. Presses go to the
 * delegate unless an animation runs or no delegate is set. Layout is fixed frames in a 740-point
 * column centred horizontally, redone on every resize.
 */
#include "InterimScreenVC.h"

#include "Results/DuplicatesManager.h"
#include "Screens/AttributedText.h"
#include "Screens/FlowTexts.h"
#include "Screens/ScreenButtonImages.h"
#include "Screens/ScreenProtocols.h"
#include "Screens/WelcomeScreenVC.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/CoverFlowAccessoryController.h"
#include "Toolkit/FolderEntry.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/MBCoverFlowView.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ViewShadow.h"

#include <QFileInfo>
#include <QLabel>

namespace {

constexpr qreal kSummarySize = 13;
constexpr qreal kNameSize = 12;
constexpr int kLayoutWidth = 740;
// Frames are within the 740-point column and shifted by the centring offset at layout time.
constexpr QRect kFlowFrame(30, 40, 680, 250);
constexpr QRect kLabel1Frame(20, 310, 700, 20);
constexpr QRect kLabel2Frame(20, 334, 700, 20);
constexpr int kButtonsTop = 384;
constexpr int kButtonGap = 40;
// Gap between the taller button's bottom and the captions.
constexpr int kButtonLabelGap = 8;

// A centred caption in the panel's name size and toolbar size colour, owned by |parent|.
QLabel* makeButtonLabel(QWidget* parent, const QString& text) {
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), kNameSize));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Palette::toolbarSizeTextColor());
    label->setPalette(colours);
    return label;
}

} // namespace

InterimScreenVC::InterimScreenVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_coverFlowView = new MBCoverFlowView(this);
    m_coverFlowView->setObjectName(QStringLiteral("coverFlowView"));
    m_newScanButton = new ButtonWithTrackingArea(this);
    m_newScanButton->setObjectName(QStringLiteral("newScanButton"));
    m_newScanLabel = makeButtonLabel(this, QStringLiteral("Start a new scan"));
    m_showResultsButton = new ButtonWithTrackingArea(this);
    m_showResultsButton->setObjectName(QStringLiteral("showResultsButton"));
    m_showResultsLabel = makeButtonLabel(this, QStringLiteral("Return to the results"));
    m_label1 = new AttributedLabel(kSummarySize, Palette::toolbarButtonsTextColor(), this);
    m_label2 = new AttributedLabel(kSummarySize, Palette::toolbarButtonsTextColor(), this);
    // Connecting with this as context drops the connection once the screen is destroyed.
    connect(m_newScanButton, &QAbstractButton::clicked, this, [this] { newScanButtonPressed(); });
    connect(m_showResultsButton, &QAbstractButton::clicked, this,
            [this] { showResultsButtonPressed(); });
    // A keyboard user reaches the buttons with Tab after the folders.
    TitleButton::takeTabFocusInside(this);
    // Runs last, as it uses every child created above and lays them out.
    awakeFromNib();
}

void InterimScreenVC::awakeFromNib() {
    // Read-only here: no removal, no dragging out, only the add-folder command.
    m_coverFlowView->setOnInterimScreen(true);
    // The welcome screen's shadow under the folders.
    ViewShadow::attach(m_coverFlowView, QColor(0, 0, 0, 128), 1.0, MBCoverFlowView::kCornerRadius);
    // The selected folder's name under the folders; long names are not shortened here.
    m_coverFlowView->setAccessoryController(
        new FolderNameAccessoryController(false, m_coverFlowView));
    // Each entry's picture is read under the FolderEntry::kImage key.
    m_coverFlowView->setImageKeyPath(FolderEntry::kImage);
    m_coverFlowView->setShowsScrollbar(true);

    setScreenButtonImages(m_newScanButton, QStringLiteral("btn_newscan1"));
    setScreenButtonImages(m_showResultsButton, QStringLiteral("btn_showresults"));
    layoutViews();
    updateInformation();
}

void InterimScreenVC::loadFolderFromArray(const QStringList& paths) {
    // m_paths keeps every path given; only existing folders with a non-empty entry reach the cover
    // flow, whose content is replaced whole.
    m_paths = paths;
    m_folderEntries.clear();
    for (const QString& path : paths) {
        // A folder deleted since the scan is left out without a word.
        if (!QFileInfo::exists(path))
            continue;
        // An empty entry means no entry could be built, so the folder is left out.
        const QVariantMap entry = WelcomeScreenVC::folderEntryForPath(path);
        if (!entry.isEmpty())
            m_folderEntries.append(entry);
    }
    m_coverFlowView->setContent(m_folderEntries);
}

void InterimScreenVC::updateInformation() {
    const DuplicatesManager& manager = DuplicatesManager::sharedManager();
    // Read anew on each call; a missing found or removed size shows as 0.
    m_label1->setAttributedText(
        FlowTexts::interimFoldersLine(manager.scannedFolders().size(), manager.scanFinishDate()));
    m_label2->setAttributedText(
        FlowTexts::interimFoundLine(manager.foundSize(), manager.removedSize()));
}

void InterimScreenVC::newScanButtonPressed() {
    // Presses during the show animation are dropped, not queued.
    if (m_animationExecution || !m_delegate)
        return;
    m_delegate->backToWelcomeScreenFromInterimScreen();
}

void InterimScreenVC::showResultsButtonPressed() {
    if (m_animationExecution || !m_delegate)
        return;
    m_delegate->showResultsFromInterimScreen();
}

void InterimScreenVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void InterimScreenVC::layoutViews() {
    // The layout is the welcome screen's 740-point width, centred in wider windows.
    const int shift = std::max(0, (width() - kLayoutWidth) / 2);
    m_coverFlowView->setGeometry(kFlowFrame.translated(shift, 0));
    m_label1->setGeometry(kLabel1Frame.translated(shift, 0));
    m_label2->setGeometry(kLabel2Frame.translated(shift, 0));
    const QSize scan = m_newScanButton->size();
    const QSize results = m_showResultsButton->size();
    const int middle = shift + kLayoutWidth / 2;
    // The new scan button ends 20 points left of the middle and the results button starts 20
    // points right of it.
    m_newScanButton->move(middle - kButtonGap / 2 - scan.width(), kButtonsTop);
    m_showResultsButton->move(middle + kButtonGap / 2, kButtonsTop);
    const int labelTop = kButtonsTop + std::max(scan.height(), results.height()) + kButtonLabelGap;
    // Captions run 30 points past each side of their button: a 100-wide button at x 250 gets a
    // caption at 220, 160 wide and 18 high.
    m_newScanLabel->setGeometry(m_newScanButton->x() - 30, labelTop, scan.width() + 60, 18);
    m_showResultsLabel->setGeometry(m_showResultsButton->x() - 30, labelTop, results.width() + 60,
                                    18);
}
