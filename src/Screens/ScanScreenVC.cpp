/*
 * Shows a running scan as a bar chart, a description line, a progress bar and Back and Stop
 * buttons, all kept centred in the window. awakeFromNib must run after construction: it styles the
 * controls and starts the progress poll. setScanner then starts AnimationClock timers that poll
 * the FoldersScanner. updateInformation feeds per-bar byte sizes to the chart and switches Stop
 * with the scanner's state. updateDescription shows an eased count for the current phase, while
 * checkProgress retargets a glide that tick moves in kProgressSteps equal steps. Reaching Complete
 * glides the bar to 1 and shows "Done", and the destructor cancels every clock handle.
 */
#include "ScanScreenVC.h"

#include "Categories/CountText.h"

#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesHeaps.h"
#include "Scanner/FoldersScanner.h"
#include "Screens/NoDuplicatesVC.h"
#include "Screens/ProgressBarScanner.h"
#include "Screens/ScanChartView.h"
#include "Screens/ScreenProtocols.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/Backgrounds.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"

#include <QPainter>

#include <cmath>

namespace {

// Layout of the screen, top-down, in a 990 x 590 window. The chart is as wide as its bars
// (one for each category and one for the similar folders), centred, and the description,
// the progress bar and the container around them follow its width.
constexpr int kWindowWidth = 990;
// The chart takes the width its bars need, and kChartLeft splits the spare width evenly on both
// sides.
constexpr int kChartWidth = ScanChartView::kMinimumWidth;
constexpr int kChartLeft = (kWindowWidth - kChartWidth) / 2;
constexpr int kContainerMargin = 24;
// Keeps the container's left edge, kChartLeft minus the 24-pixel margin, at or right of x = 0.
static_assert(kChartLeft >= kContainerMargin, "the chart's bars fit in the window");
// The container runs from y 64 to 459. It encloses the chart (84 to 383), the description (398 to
// 421) and the progress bar (436 to 440), with 24 pixels to spare on each side.
constexpr QRect kContainerFrame(kChartLeft - kContainerMargin, 64,
                                kChartWidth + 2 * kContainerMargin, 396);
constexpr QRect kChartFrame(kChartLeft, 84, kChartWidth, 300);
constexpr QRect kDescriptionFrame(kChartLeft, 398, kChartWidth, 24);
constexpr QRect kProgressFrame(kChartLeft, 436, kChartWidth, 5);
constexpr QSize kButtonSize(130, 36);
constexpr int kButtonsTop = 492;
// A glide always covers the gap to its target in this many equal ticks, whatever the gap's size.
constexpr int kProgressSteps = 45;

QString dark(const char* name) {
    return DarkImageName::prependDarkPrefixIfNeeded(QLatin1String(name));
}

} // namespace

// Only creates and wires the children here; colours, images, timers and the Back delay wait for
// awakeFromNib.
ScanScreenVC::ScanScreenVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    // The framed grey box the chart, the description and the progress bar sit in.
    m_containerView = new GrayContainerView(this);
    m_containerView->setObjectName(QStringLiteral("containerView"));
    m_scanChartView = new ScanChartView(this);
    m_pDescriptionLabel = new QLabel(this);
    m_pDescriptionLabel->setAlignment(Qt::AlignCenter);
    m_pDescriptionLabel->setFont(Fonts::font(15, Fonts::Weight::Medium));
    m_progressBar = new ProgressBarScanner(this);
    // The bar stays hidden through the walk and first appears once the scanner filters files, or
    // when it completes.
    m_progressBar->hide();
    m_backButton = new ButtonWithTrackingArea(this);
    m_backButton->setObjectName(QStringLiteral("backButton"));
    m_pStopButton = new ButtonWithTrackingArea(this);
    m_pStopButton->setObjectName(QStringLiteral("stopButton"));
    connect(m_backButton, &QAbstractButton::clicked, this, [this] { backButtonPressed(); });
    connect(m_pStopButton, &QAbstractButton::clicked, this, [this] { showResultsButtonPressed(); });
    // Sized to the fixed 990 x 590 design, then laid out so each child starts in place.
    resize(kWindowWidth, 590);
    layoutViews();
}

// Cancels the four poll and glide timers so no callback reaches this widget after it is gone.
ScanScreenVC::~ScanScreenVC() {
    auto& clock = AnimationClock::instance();
    for (quint64 handle : {m_pUpdateInformationTimer, m_pUpdateDescriptionLabelTimer,
                           m_progressTimer, m_progressSmoothTimer})
        clock.cancel(handle);
}

NoDuplicatesVC* ScanScreenVC::noDuplicatesController() const {
    return m_noDuplicateVC;
}

void ScanScreenVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void ScanScreenVC::layoutViews() {
    // The layout keeps its size and stays centred in whatever room the window gives.
    const QPoint shift((width() - kWindowWidth) / 2, (height() - 590) / 2);
    m_containerView->setGeometry(kContainerFrame.translated(shift));
    m_scanChartView->setGeometry(kChartFrame.translated(shift));
    m_pDescriptionLabel->setGeometry(kDescriptionFrame.translated(shift));
    m_progressBar->setGeometry(kProgressFrame.translated(shift));
    // Back sits at the container's left edge. Stop's right edge matches the container's, because
    // QRect::right() is left + width - 1, hence the + 1 before taking off the 130-pixel width.
    m_backButton->setGeometry(
        QRect(QPoint(kContainerFrame.left(), kButtonsTop), kButtonSize).translated(shift));
    m_pStopButton->setGeometry(
        QRect(QPoint(kContainerFrame.right() + 1 - kButtonSize.width(), kButtonsTop), kButtonSize)
            .translated(shift));
}

void ScanScreenVC::awakeFromNib() {
    QPalette text = m_pDescriptionLabel->palette();
    text.setColor(QPalette::WindowText, Palette::chooseFoldersToScanColor());
    m_pDescriptionLabel->setPalette(text);

    // The grey panel fills itself with the layer's background grey (79); the layer adds its
    // 1-point border in grey 60 with corners of radius 3.
    const QColor border =
        Palette::properColorWithRedGreenBlueAlpha(0.23529412f, 0.23529412f, 0.23529412f, 1);
    m_containerView->setLayerBorder(border, 1.0, 3.0);

    // Stop starts off and stays so until updateInformation sees a state that allows it.
    disableStopButton();

    // Back stays off for kBackDelayMs. m_backDisabled mirrors the widget so backButtonPressed and
    // isBackButtonEnabled can test it.
    m_backButton->setDisabled(true);
    m_backDisabled = true;
    AnimationClock::instance().after(kBackDelayMs, this, [this] {
        m_backButton->setDisabled(false);
        m_backDisabled = false;
    });
    m_backButton->setTrackingEnabled(true);
    m_backButton->setImage(dark("btn_newscan1"));
    m_backButton->setMainImage(dark("btn_newscan1"));
    m_backButton->setHoveredImage(dark("btn_newscan1_hover"));
    m_backButton->setAlternateImage(dark("btn_newscan1_click"));

    m_scanChartView->startPhantomAnimation();

    // Displayed progress restarts at 0. The poll below starts before any scanner exists, and
    // checkProgress returns early until one is set.
    m_currentFilterProgess = 0;
    m_progressTimer =
        AnimationClock::instance().every(kProgressPeriodMs, this, [this] { checkProgress(); });
}

// ---- Buttons.

bool ScanScreenVC::isStopButtonEnabled() const {
    // Reads the flag kept by enableStopButton and disableStopButton rather than asking the widget.
    return !m_stopDisabled;
}

bool ScanScreenVC::isBackButtonEnabled() const {
    // Back counts as enabled only once its start-up delay has passed and the screen itself is not
    // disabled.
    return !m_backDisabled && !m_disabled;
}

// A disabled Stop is drawn half transparent, with the same image for normal and pressed, and
// ignores hovering.
void ScanScreenVC::disableStopButton() {
    m_pStopButton->setDisabled(true);
    m_stopDisabled = true;
    m_pStopButton->setTrackingEnabled(false);
    m_pStopButton->setImage(QStringLiteral("dark_btn_stop"));
    m_pStopButton->setAlternateImage(QStringLiteral("dark_btn_stop"));
    ScreenAnimation::setAlphaValue(m_pStopButton, 0.5);
}

void ScanScreenVC::enableStopButton() {
    ScreenAnimation::setAlphaValue(m_pStopButton, 1.0);
    // The normal image is swapped in only on a change from disabled; the other three images are
    // set on every call.
    if (m_stopDisabled)
        m_pStopButton->setImage(dark("btn_stop"));
    m_pStopButton->setDisabled(false);
    m_stopDisabled = false;
    m_pStopButton->setTrackingEnabled(true);
    m_pStopButton->setMainImage(dark("btn_stop"));
    m_pStopButton->setHoveredImage(dark("btn_stop_hover"));
    m_pStopButton->setAlternateImage(dark("btn_stop_click"));
}

void ScanScreenVC::backButtonPressed() {
    // The button swallows clicks while it is disabled.
    if (m_backDisabled)
        return;
    leaveScan();
}

// Disables Back first so a repeated click cannot leave twice. It then stops any scanner and asks
// the delegate to drop its pending requests before returning to the welcome screen.
void ScanScreenVC::leaveScan() {
    if (m_disabled)
        return;
    m_backButton->setDisabled(true);
    m_backDisabled = true;
    if (const auto running = scanner())
        running->stop();
    if (m_delegate) {
        m_delegate->cancelPendingRequests();
        m_delegate->backToWelcomeScreenFromScanScreen();
    }
}

void ScanScreenVC::showResultsButtonPressed() {
    if (m_stopDisabled)
        return;
    if (const auto running = scanner()) {
        // The state is read before stop() so the choice below depends on the phase the user
        // clicked in.
        const FoldersScannerState state = running->getCurrentState();
        running->stop();
        if (state != FoldersScannerStateWalking) {
            // The scan ends with what it found so far and reports its completion.
            disableStopButton();
            return;
        }
    }
    // A scan stopped during the walk reports nothing: leave as Back does.
    leaveScan();
}

// ---- Scanner.

void ScanScreenVC::setScanner(const std::shared_ptr<FoldersScanner>& newScanner) {
    // Handing over a new non-null scanner restarts polling with zeroed counters. A null one stops
    // polling at the next information tick.
    if (scanner() && !newScanner) {
        // The last refresh while the finished scanner can still be read.
        updateInformation();
        updateDescription();
    }
    m_pScanner = newScanner;
    if (newScanner)
        startUpdateInformation();
}

void ScanScreenVC::startUpdateInformation() {
    // Only the information handle is tested, but stopUpdateInformation cancels all three handles
    // it owns.
    if (m_pUpdateInformationTimer != 0)
        stopUpdateInformation();
    // Chart values and eased counts start at zero so a new scan does not ease down from the
    // previous one.
    m_scanChartView->resetScannedFiles();
    m_scanChartView->resetDuplicates();
    m_nCurrentScannedFiles = 0;
    m_nCurrentFoundDuplicates = 0;
    m_nCurrentCheckedFolders = 0;
    auto& clock = AnimationClock::instance();
    m_pUpdateInformationTimer =
        clock.every(kInformationPeriodMs, this, [this] { updateInformation(); });
    m_pUpdateDescriptionLabelTimer =
        clock.every(kDescriptionPeriodMs, this, [this] { updateDescription(); });
}

void ScanScreenVC::stopUpdateInformation() {
    auto& clock = AnimationClock::instance();
    clock.cancel(m_pUpdateInformationTimer);
    clock.cancel(m_pUpdateDescriptionLabelTimer);
    clock.cancel(m_progressTimer);
    m_pUpdateInformationTimer = 0;
    m_pUpdateDescriptionLabelTimer = 0;
    m_progressTimer = 0;
}

void ScanScreenVC::updateInformation() {
    const auto running = scanner();
    // Without a scanner there is nothing to poll, so the timers are stopped from inside their own
    // callback.
    if (!running) {
        stopUpdateInformation();
        return;
    }
    const FoldersScannerState state = running->getCurrentState();
    ScanChartView& chart = *m_scanChartView;
    // File-category bars run from 0 through kFoldersBar inclusive. The similars bar takes the
    // heaps' sizes, and only file categories get a processed flag.
    for (int type = 0; type <= ScanChartView::kFoldersBar; ++type) {
        chart.setSize(type, int64_t(running->getPossibleDuplicatesSizeOfType(type)));
        chart.setDuplicatesSize(type, int64_t(running->getActualDuplicatesSizeOfType(type)));
    }
    chart.setSize(ScanChartView::kSimilarsBar, int64_t(running->getPossibleHeapsSize()));
    chart.setDuplicatesSize(ScanChartView::kSimilarsBar, int64_t(running->getActualHeapsSize()));
    for (int type = 0; type < DuplicatesCategoryTypes::kFileCount; ++type)
        chart.setDuplicatesProcessed(type, running->isFinishSearchDuplicatesOfType(type));
    chart.updateScannedFilesValuesAnimated();
    chart.updateDuplicatesValuesAnimated();

    // Stop is usable only while results can be kept: every other state, Created included, enables
    // it.
    switch (state) {
    case FoldersScannerStateWalking:
    case FoldersScannerStateComplete:
    case FoldersScannerStateStopped:
        disableStopButton();
        break;
    default:
        enableStopButton();
        break;
    }
}

// Eases a shown count toward the real one in whole numbers. From 0 toward 1000 it shows 50, then
// 50 + ceil(950 / 20) = 98. Rising always moves at least 1, so it reaches the count; falling moves
// floor(gap / 20), so a drop of under 20 never shows.
uint64_t ScanScreenVC::smoothedCount(uint64_t displayed, uint64_t count) {
    // ceil(displayed + (count - displayed) * 0.05), in whole numbers so that every count is
    // exact: up by ceil(gap / 20), down by floor(gap / 20).
    if (count >= displayed) {
        const uint64_t gap = count - displayed;
        return displayed + (gap / 20 + (gap % 20 != 0 ? 1 : 0));
    }
    return displayed - (displayed - count) / 20;
}

QString ScanScreenVC::getStringWithSpacesFromNumber(uint64_t number) {
    return CountText::grouped(number);
}

// Each phase eases its own counter across calls, so returning to a phase continues from the last
// shown value.
void ScanScreenVC::updateDescription() {
    const auto running = scanner();
    if (!running)
        return;
    auto show = [this](const char* format, uint64_t count) {
        m_pDescriptionLabel->setText(
            QString::fromLatin1(format).arg(getStringWithSpacesFromNumber(count)));
    };
    switch (running->getCurrentState()) {
    case FoldersScannerStateWalking:
        m_nCurrentScannedFiles =
            smoothedCount(m_nCurrentScannedFiles, running->getCountOfScannedFiles());
        show("Files scanned:  %1", m_nCurrentScannedFiles);
        m_scanChartView->setState(1);
        break;
    case FoldersScannerStateFilteringFiles:
        m_nCurrentFoundDuplicates =
            smoothedCount(m_nCurrentFoundDuplicates, running->getCountOfActualDuplicates());
        show("Duplicates found:  %1", m_nCurrentFoundDuplicates);
        m_scanChartView->setState(2);
        // The bar appears at 0 on the first file-filtering update and is never hidden here
        // afterwards.
        if (m_progressBar->isHidden()) {
            m_progressBar->setProgress(0);
            m_progressBar->show();
        }
        break;
    case FoldersScannerStateFilteringFolders:
        m_nCurrentCheckedFolders =
            smoothedCount(m_nCurrentCheckedFolders, running->getCountOfCheckedFolders());
        show("Checked folders:  %1", m_nCurrentCheckedFolders);
        m_scanChartView->setState(3);
        break;
    case FoldersScannerStateValidatingHeaps:
        m_nCurrentCheckedFolders =
            smoothedCount(m_nCurrentCheckedFolders, running->getCountOfCheckedFolders());
        // Jumps straight to the real duplicate count so that CheckingSmallItems eases on from
        // there rather than from an older figure.
        m_nCurrentFoundDuplicates = running->getCountOfActualDuplicates();
        show("Checked folders:  %1", m_nCurrentCheckedFolders);
        m_scanChartView->setState(4);
        break;
    case FoldersScannerStateCheckingSmallItems:
        m_nCurrentFoundDuplicates =
            smoothedCount(m_nCurrentFoundDuplicates, running->getCountOfActualDuplicates());
        show("Duplicates found:  %1", m_nCurrentFoundDuplicates);
        m_scanChartView->setState(4);
        break;
    case FoldersScannerStateComplete:
        m_scanChartView->setState(6);
        // If no filtering was seen, the bar first appears at whatever progress has been reached.
        if (m_progressBar->isHidden()) {
            m_progressBar->setProgress(m_currentFilterProgess);
            m_progressBar->show();
        }
        // "Done" waits for the bar to reach its end: a bar still short of it says otherwise.
        m_doneWhenFull = true;
        // Full already: say Done now. A target below 1, or no glide running, starts a glide to 1.
        // Otherwise a glide to 1 is under way and tick calls showDone when it arrives.
        if (m_currentFilterProgess >= 1.0f)
            showDone();
        else if (m_filterProgess < 1.0f || !m_progressSmoothTimer)
            restartProgressGlide(1.0f);
        break;
    case FoldersScannerStateCreated:
    case FoldersScannerStateStopped:
        break;
    }
}

// ---- Progress.

float ScanScreenVC::progressTarget(float files, float folders, float heaps) {
    // The weights add up to 1, so inputs between 0 and 1 give a target between 0 and 1. For
    // example, files 1, folders 0.5 and heaps 0 give 0.3 + 0.35 = 0.65.
    float target = folders * 0.6f + files * 0.35f;
    target += heaps * 0.05f;
    return target;
}

void ScanScreenVC::checkProgress() {
    const auto running = scanner();
    if (!running)
        return;
    const float files = running->getDuplicatesFilesFilterProgress();
    const float folders = running->getDuplicatesFoldersFilterProgress();
    const float heaps = running->getHeapsFilterProgress();
    const FoldersScannerState state = running->getCurrentState();
    // Once stopped or complete no new target is set, so updateDescription's glide to 1 is not
    // overridden.
    if (state == FoldersScannerStateStopped || state == FoldersScannerStateComplete)
        return;
    restartProgressGlide(progressTarget(files, folders, heaps));
}

void ScanScreenVC::restartProgressGlide(float target) {
    m_filterProgess = target;
    // The step spreads the gap over kProgressSteps ticks. From 0.2 toward 0.65 each tick adds
    // 0.01.
    m_filterProgessStep = (target - m_currentFilterProgess) / float(kProgressSteps);
    auto& clock = AnimationClock::instance();
    // Any running glide is replaced, so only one timer moves the bar at a time.
    clock.cancel(m_progressSmoothTimer);
    m_progressSmoothTimer = clock.every(kProgressTickMs, this, [this] { tick(); });
}

void ScanScreenVC::tick() {
    m_currentFilterProgess += m_filterProgessStep;
    // Passing the target snaps the value onto it and ends the glide, so the bar never overshoots.
    if (m_currentFilterProgess > m_filterProgess) {
        m_currentFilterProgess = m_filterProgess;
        AnimationClock::instance().cancel(m_progressSmoothTimer);
        m_progressSmoothTimer = 0;
    }
    m_progressBar->setProgress(m_currentFilterProgess);
    if (m_doneWhenFull && m_currentFilterProgess >= 1.0f)
        showDone();
}

void ScanScreenVC::showDone() {
    // Clearing the flag makes Done appear once per completion, even though ticks and description
    // updates keep calling.
    m_doneWhenFull = false;
    m_pDescriptionLabel->setText(QStringLiteral("Done"));
}

// ---- Completion.

void ScanScreenVC::updateInformationUsingDuplicatesContainer(const DuplicatesContainer& container) {
    // Final figures come from the results container: each bar's size and duplicates size are both
    // set to the category total, so the bars show fully matched. A missing category counts as 0.
    ScanChartView& chart = *m_scanChartView;
    for (int type = 0; type <= ScanChartView::kFoldersBar; ++type) {
        const auto category = container.getCategoryWithType(type);
        const auto size = int64_t(category ? category->getTotalSize() : 0);
        chart.setSize(type, size);
        chart.setDuplicatesSize(type, size);
    }
    const auto& heaps = container.getHeaps();
    const auto heapsSize = int64_t(heaps ? heaps->getTotalHeapsSize() : 0);
    chart.setSize(ScanChartView::kSimilarsBar, heapsSize);
    chart.setDuplicatesSize(ScanChartView::kSimilarsBar, heapsSize);
    chart.updateScannedFilesValuesAnimated();
    chart.updateDuplicatesValuesAnimated();
    for (int type = 0; type < DuplicatesCategoryTypes::kFileCount; ++type)
        chart.setDuplicatesProcessed(type, true);
}

// Covers the whole screen with the no-duplicates view, raised above the chart, and keeps it for
// noDuplicatesController.
void ScanScreenVC::showNoDuplicatesView() {
    auto* view = new NoDuplicatesVC(this);
    m_noDuplicateVC = view;
    view->setGeometry(rect());
    view->raise();
    QStringList folders;
    uint64_t files = 0;
    bool stopped = false;
    UnreadableItems unreadable;
    QStringList skipped;
    QStringList partlySkipped;
    // Without a scanner the view gets empty lists, zero files and not stopped.
    if (const auto running = scanner()) {
        for (const QByteArray& folder : running->getFolderArray())
            folders << QString::fromLocal8Bit(folder);
        // Files the walk met but the scan never compared (an excluded extension, a hidden
        // folder, below the minimal size) were not checked.
        files = running->getCountOfCheckedFiles();
        // A scan stopped after its walk still reports, with what it had compared by then.
        stopped = running->wasStopped();
        unreadable = running->getUnreadableItems();
        for (const QByteArray& folder : running->getSkippedFolders())
            skipped << QString::fromLocal8Bit(folder);
        for (const QByteArray& folder : running->getPartlySkippedFolders())
            partlySkipped << QString::fromLocal8Bit(folder);
    }
    view->showViewAnimatiedWithFoldersArrayAndScannedFiles(folders, files, stopped, unreadable,
                                                           skipped, partlySkipped);
}
