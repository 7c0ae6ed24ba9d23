/*
 * Builds the bar along the bottom of the results screen, lays it out and keeps it current.
 * Selection and result-change notifications go through m_refresh to updatesButtonsTitles, which
 * rewrites the unreadable or skipped-folders note, then the selection summary and the remove
 * button. addDeletedSize slides in the sharing view and starts a clock that calls tick every
 * kTickMs until the cleaned figure reaches the total. setRemoveIsOn polls the summary while a
 * removal runs. resizeEvent places every child and publishes the remove button's frame to
 * DuplicatesManager.
 */
#include "DuplicateBottombarVC.h"
#include "ApplicationFacts.h"
#include "Browser/Common/CountNoun.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Categories/AppNotification.h"
#include "Categories/CountText.h"
#include "Categories/FileSize.h"
#include "Platform/NotificationCenter.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesManager.h"
#include "Screens/FlowTexts.h"
#include "Sharing/ShareTexts.h"
#include "Sharing/SharingService.h"
#include "Sharing/WindowSharing.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QLabel>
#include <QMetaObject>

namespace {

// Share buttons are 30 pixels square and each step along the row is 36, leaving 6 between them;
// the sharing view's slide and fade last 3000 ms.
constexpr int kShareButtonSize = 30;
constexpr int kShareStep = 36;
constexpr int kSharingFadeMs = 3000;

// Image-only button whose image name gets the "dark_" prefix; the caller places it.
TitleButton* shareButton(QWidget* parent, const QString& image, const QString& tip) {
    auto* button = new TitleButton(parent);
    button->setImagePosition(TitleButton::ImagePosition::ImageOnly);
    button->setImage(QStringLiteral("dark_") + image);
    button->setToolTip(tip);
    button->resize(kShareButtonSize, kShareButtonSize);
    return button;
}

// Label in 13-point medium type, coloured like the toolbar buttons' text.
QLabel* label(QWidget* parent) {
    auto* made = new QLabel(parent);
    made->setFont(Fonts::font(13, Fonts::Weight::Medium));
    QPalette palette = made->palette();
    palette.setColor(QPalette::WindowText, Palette::toolbarButtonsTextColor());
    made->setPalette(palette);
    return made;
}

} // namespace

DuplicateBottombarVC::DuplicateBottombarVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_sharingView = new QWidget(this);
    m_youHaveCleanedLabel = label(m_sharingView);
    // Starts with zero formatted, so the label has a width before updateSharingButtons places the
    // buttons after it.
    m_youHaveCleanedLabel->setText(
        QStringLiteral("You have cleaned %1!").arg(FileSize::formatMemoryStringDot1(0)));
    m_twitterButton =
        shareButton(m_sharingView, QStringLiteral("btn_share_twitter"), QStringLiteral("Twitter"));
    m_facebookButton = shareButton(m_sharingView, QStringLiteral("btn_share_facebook"),
                                   QStringLiteral("Facebook"));
    m_emailButton =
        shareButton(m_sharingView, QStringLiteral("btn_share_email"), QStringLiteral("E-mail"));
    connect(m_twitterButton, &QAbstractButton::clicked, this, [this] { twitterButtonPressed(); });
    connect(m_facebookButton, &QAbstractButton::clicked, this, [this] { facebookButtonPressed(); });
    connect(m_emailButton, &QAbstractButton::clicked, this, [this] { emailButtonPressed(); });
    // Nothing was cleaned yet: the sharing view comes with the first removal.
    m_sharingView->hide();

    m_unreadableFoldersLabel = label(this);
    m_unreadableFoldersLabel->hide();
    m_selectedFilesLabel = label(this);
    m_selectedFilesLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_removeButton = new WhiteTitleButton(this);
    m_removeButton->setTitle(QStringLiteral("Review and Remove"));
    m_removeButton->setPointSize(14);
    m_removeButton->sizeToFit();
    connect(m_removeButton, &QAbstractButton::clicked, this,
            [this] { removeSelectedButtonPressed(); });

    // Both notifications land in the one queued refresh rather than a direct update.
    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, AppNotification::DuplicateItemSelectionChangedNotificationName(),
                       [this](const Notification&) { scheduleRefresh(); });
    center.addObserver(this, AppNotification::DuplicatesContainerDataChangedNotificationName(),
                       [this](const Notification&) { scheduleRefresh(); });
    // Builds the note, summary and button row now, so the bar is right before the first
    // notification.
    updatesButtonsTitles();
    updateSharingButtons();
}

DuplicateBottombarVC::~DuplicateBottombarVC() {
    // The clock callbacks capture this, so both timers are cancelled before the bar goes away.
    AnimationClock::instance().cancel(m_sizeTimer);
    AnimationClock::instance().cancel(m_removalTimer);
    NotificationCenter::defaultCenter().removeObserver(this);
}

void DuplicateBottombarVC::setController(SelectDuplicatesVC* controller) {
    m_controller = controller;
}

SelectDuplicatesVC* DuplicateBottombarVC::controller() const {
    // m_controller is a QPointer to a QWidget, so this is null once the controller is destroyed or
    // when it is not a SelectDuplicatesVC.
    return qobject_cast<SelectDuplicatesVC*>(m_controller.data());
}

QString DuplicateBottombarVC::nounForCount(std::uint64_t count, std::uint64_t folders) {
    return CountNoun::nounForCount(count, folders);
}

QString DuplicateBottombarVC::selectionSummary(std::uint64_t count, std::uint64_t folders,
                                               std::uint64_t size) {
    // The count goes through CountText::grouped, the noun depends on how many of the items are
    // folders, and the size is formatted to one decimal.
    return QStringLiteral("%1 %2 %3 selected")
        .arg(CountText::grouped(count), nounForCount(count, folders),
             FileSize::formatMemoryStringDot1(size));
}

void DuplicateBottombarVC::scheduleRefresh() {
    // Selection and content changes that arrive in one turn are answered once.
    m_refresh.request();
}

void DuplicateBottombarVC::updatesButtonsTitles() {
    // Counts every recompute, readable through refreshCount().
    ++m_refreshCount;
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    // Said once, here, where every view of the result shows it: the scan may have missed
    // copies in the folders it could not read, and compared nothing in the chosen folders
    // that lie in places the skip lists exclude.
    const UnreadableItems unreadable =
        container ? container->getUnreadableItems() : UnreadableItems{};
    QStringList skipped;
    QStringList partlySkipped;
    if (container) {
        for (const QByteArray& folder : container->getSkippedFolders())
            skipped << QString::fromLocal8Bit(folder);
        for (const QByteArray& folder : container->getPartlySkippedFolders())
            partlySkipped << QString::fromLocal8Bit(folder);
    }
    const bool leftOut = !skipped.isEmpty() || !partlySkipped.isEmpty();
    // The note shows when any item was unreadable or any folder was skipped, fully or partly.
    const bool notCompared = unreadable.count() > 0 || leftOut;
    m_unreadableFoldersLabel->setVisible(notCompared);
    if (notCompared) {
        QStringList lines;
        QStringList tips;
        if (unreadable.count() > 0) {
            lines << FlowTexts::unreadableLine(unreadable.folders, unreadable.files);
            tips << FlowTexts::unreadableToolTip(unreadable);
        }
        if (leftOut) {
            lines << FlowTexts::skippedFoldersLine(skipped, partlySkipped);
            tips << FlowTexts::skippedFoldersToolTip(skipped, partlySkipped);
        }
        m_unreadableFoldersLabel->setText(lines.join(QLatin1Char(' ')));
        // Which they are, as the user points at the line.
        tips.removeAll(QString());
        m_unreadableFoldersLabel->setToolTip(tips.join(QString()));
        m_unreadableFoldersLabel->adjustSize();
        // Pinned 16 pixels from the left and centred vertically.
        m_unreadableFoldersLabel->move(16, (height() - m_unreadableFoldersLabel->height()) / 2);
        // A visible sharing view that would overlap the note is pushed to its right; a hidden one
        // is placed when it appears.
        if (!m_sharingView->isHidden() && m_sharingView->x() < sharingViewLeft())
            m_sharingView->move(sharingViewLeft(), m_sharingView->y());
    }
    updateSelectionSummary(container.get());
}

void DuplicateBottombarVC::updateSelectionSummary(const DuplicatesContainer* container) {
    // No container counts as nothing selected.
    const std::uint64_t n = container ? container->getItemsCountInRemoveList() : 0;
    m_removeButton->setColor(Palette::bottombarRemoveButtonTextColor());
    if (n == 0) {
        // A selection command under way may still select copies: the review is taken, and
        // opens when the command has ended.
        const SelectDuplicatesVC* screen = controller();
        // With nothing selected the button stays enabled, at full opacity, only while a group
        // command runs; otherwise it is disabled at half opacity, and the summary is hidden either
        // way.
        const bool commandRunning = screen && screen->groupCommandRunning();
        m_removeButton->setDisabled(!commandRunning);
        ScreenAnimation::setAlphaValue(m_removeButton, commandRunning ? 1.0 : 0.5);
        m_selectedFilesLabel->hide();
        return;
    }
    m_removeButton->setDisabled(false);
    ScreenAnimation::setAlphaValue(m_removeButton, 1.0);
    // The folder count comes from the container's category of type 6; without it the noun counts
    // no folders.
    auto folders = container->getCategoryWithType(6);
    m_selectedFilesLabel->setText(
        selectionSummary(n, folders ? folders->getCountOfActualSelectedItems() : 0,
                         container->getRemoveListTotalSize()));
    m_selectedFilesLabel->show();
}

void DuplicateBottombarVC::removeSelectedButtonPressed() {
    SelectDuplicatesVC* screen = controller();
    auto container = DuplicatesManager::sharedManager().duplicateContainer();
    // The same rule as the button's enabling: without a screen or container, or with an empty
    // remove list and no group command running, nothing opens.
    if (!screen || !container ||
        (container->getItemsCountInRemoveList() == 0 && !screen->groupCommandRunning()))
        return;
    screen->openSelectedFilesView();
}

// Each service's availability is read again on every call. Buttons start 5 pixels right of the
// cleaned label; Twitter and Facebook each move the next one on by 36, email does not, and the
// view is made 36 wider than the last x. With the label at 16 and 200 wide: Twitter at 221,
// Facebook at 257, email at 293, view 329 wide.
void DuplicateBottombarVC::updateSharingButtons() {
    using Name = SharingService::Name;
    m_twitterSharingService = SharingService::sharingServiceNamed(Name::PostOnTwitter);
    m_facebookSharingService = SharingService::sharingServiceNamed(Name::PostOnFacebook);
    m_emailSharingService = SharingService::sharingServiceNamed(Name::ComposeEmail);
    int x = m_youHaveCleanedLabel->x() + m_youHaveCleanedLabel->width() + 5;
    const struct {
        TitleButton* button;
        bool exists;
        bool grows;
    } rows[] = {{m_twitterButton, m_twitterSharingService, true},
                {m_facebookButton, m_facebookSharingService, true},
                {m_emailButton, m_emailSharingService, false}};
    for (const auto& row : rows) {
        row.button->setVisible(row.exists);
        if (!row.exists)
            continue;
        row.button->move(x, row.button->y());
        if (row.grows)
            x += kShareStep;
    }
    m_sharingView->resize(x + kShareStep, m_sharingView->height());
}

QString DuplicateBottombarVC::sharedSizeText() const {
    // The figure shared is the one on screen, which lags the total while counting up.
    return FileSize::formatMemoryStringDot1(m_deletedSizeCurrent);
}

void DuplicateBottombarVC::twitterButtonPressed() {
    // Service availability and the button row are refreshed before sharing.
    updateSharingButtons();
    SharingService::openURL(ShareTexts::twitterIntentLink(ShareTexts::bottombarTwitterText(
        sharedSizeText(), QString::fromUtf8(ApplicationFacts::kName),
        QString::fromUtf8(ApplicationFacts::kPromoSiteURL))));
}

void DuplicateBottombarVC::facebookButtonPressed() {
    updateSharingButtons();
    SharingService::openURL(ShareTexts::facebookShareLink(ShareTexts::bottombarFacebookItems(
        sharedSizeText(), QString::fromUtf8(ApplicationFacts::kName),
        QString::fromUtf8(ApplicationFacts::kPromoSiteURL))));
}

void DuplicateBottombarVC::emailButtonPressed() {
    updateSharingButtons();
    WindowSharing::sendEmailWithMailAddressSubjectBody(
        QString(), QString(), ShareTexts::congratulationsEmailSubject(),
        ShareTexts::congratulationsEmailBody(QString::fromUtf8(ApplicationFacts::kName),
                                             QString::fromUtf8(ApplicationFacts::kPromoSiteURL),
                                             sharedSizeText()));
}

void DuplicateBottombarVC::addDeletedSize(std::uint64_t size) {
    // A zero size with nothing cleaned yet changes nothing and shows no sharing view.
    if (m_deletedSize == 0 && size == 0)
        return;
    if (m_deletedSize == 0 || m_sharingView->isHidden()) {
        // The first cleaned size slides the sharing view in from the right while it fades in.
        // It starts left of the selection summary and "Review and Remove", so no moment of
        // the slide covers them.
        int right = m_removeButton->x();
        if (m_selectedFilesLabel->isVisibleTo(this) && !m_selectedFilesLabel->text().isEmpty())
            right =
                m_removeButton->x() - 20 -
                m_selectedFilesLabel->fontMetrics().horizontalAdvance(m_selectedFilesLabel->text());
        m_sharingView->move(qMax(0, qMin(width(), right - 8) - m_sharingView->width()),
                            m_sharingView->y());
        ScreenAnimation::setAlphaValue(m_sharingView, 0.0);
        m_sharingView->show();
        ScreenAnimation::animate(m_sharingView, 1.0, QPoint(sharingViewLeft(), m_sharingView->y()),
                                 kSharingFadeMs);
    }
    m_deletedSize += size;
    // The count-up restarts from the figure on screen and reaches the new total in kCountUpSteps
    // ticks: from 0 to 600 MB each step adds 10 MB, sixty ticks of 33 ms, about 2 s.
    m_deletedSizeShown = static_cast<double>(m_deletedSizeCurrent);
    m_deletedSizeStep = static_cast<float>(
        static_cast<double>(m_deletedSize - m_deletedSizeCurrent) / kCountUpSteps);
    // The running timer is replaced, so repeated removals never run two count-ups at once.
    AnimationClock::instance().cancel(m_sizeTimer);
    m_sizeTimer = AnimationClock::instance().every(kTickMs, this, [this] { tick(); });
}

void DuplicateBottombarVC::setRemoveIsOn(bool on) {
    // Any polling timer is stopped first, so turning it on twice leaves one timer.
    AnimationClock::instance().cancel(m_removalTimer);
    m_removalTimer = 0;
    if (on)
        m_removalTimer = AnimationClock::instance().every(kRemovalTickMs, this, [this] {
            // Only the selection changes during the run: what the scan could not compare
            // stays as it was said.
            updateSelectionSummary(DuplicatesManager::sharedManager().duplicateContainer().get());
        });
    // A full update follows, which also rereads the note the polling leaves alone.
    updatesButtonsTitles();
}

void DuplicateBottombarVC::tick() {
    m_deletedSizeShown += m_deletedSizeStep;
    // The last step is clamped to the total and the timer stopped; a zero m_sizeTimer is what
    // countingUp() reports as finished.
    if (m_deletedSizeShown >= static_cast<double>(m_deletedSize)) {
        m_deletedSizeShown = static_cast<double>(m_deletedSize);
        AnimationClock::instance().cancel(m_sizeTimer);
        m_sizeTimer = 0;
    }
    m_deletedSizeCurrent = static_cast<std::uint64_t>(m_deletedSizeShown);
    m_youHaveCleanedLabel->setText(
        QStringLiteral("You have cleaned %1!")
            .arg(FileSize::formatMemoryStringDot1(m_deletedSizeCurrent)));
    // The label takes its new text width and the share buttons after it are moved along.
    m_youHaveCleanedLabel->adjustSize();
    updateSharingButtons();
}

void DuplicateBottombarVC::viewFrameDidChangeNotification() {
    if (!window())
        return;
    const QWidget* w = window();
    const QPoint topLeft = m_removeButton->mapTo(w, QPoint(0, 0));
    // Remove-button frame in window coordinates with y measured up from the window's bottom: in a
    // 600-high window, a 24-high button whose top is at 560 gets y = 16.
    const QRectF r(topLeft.x(), w->height() - topLeft.y() - m_removeButton->height(),
                   m_removeButton->width(), m_removeButton->height());
    // Stored, inset 2 on each side, raised 1 and 4 shorter, as the only frame in
    // DuplicatesManager's array for the arguments 10 and 3.
    DuplicatesManager::getFramesArrayForScreenAndHint(10, 3) = {
        QRectF(r.x() + 2, r.y() + 1, r.width() - 4, r.height() - 4)};
}

int DuplicateBottombarVC::sharingViewLeft() const {
    // 0 when the note is hidden, else 8 pixels past its right edge.
    if (m_unreadableFoldersLabel->isHidden())
        return 0;
    return m_unreadableFoldersLabel->x() + m_unreadableFoldersLabel->width() + 8;
}

void DuplicateBottombarVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int h = height();
    // Remove button 16 pixels from the right edge and centred; the summary is 400 wide and ends 20
    // pixels left of it, its text aligned right.
    m_removeButton->move(width() - m_removeButton->width() - 16,
                         (h - m_removeButton->height()) / 2);
    m_selectedFilesLabel->setGeometry(m_removeButton->x() - 420, 0, 400, h);
    // A shown sharing view keeps its x, which its slide may be moving; a hidden one waits at
    // sharingViewLeft.
    m_sharingView->setGeometry(m_sharingView->isHidden() ? sharingViewLeft() : m_sharingView->x(),
                               0, m_sharingView->width(), h);
    m_unreadableFoldersLabel->move(16, (h - m_unreadableFoldersLabel->height()) / 2);
    m_youHaveCleanedLabel->adjustSize();
    m_youHaveCleanedLabel->move(16, (h - m_youHaveCleanedLabel->height()) / 2);
    for (TitleButton* b : {m_twitterButton, m_facebookButton, m_emailButton})
        b->move(b->x(), (h - b->height()) / 2);
    // The button row and the published remove-button frame are redone last, once every child has
    // its new place.
    updateSharingButtons();
    viewFrameDidChangeNotification();
}
