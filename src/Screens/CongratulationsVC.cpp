/*
 * Shows the screen after duplicates are removed: a heading, lines with the cleaned size and the
 * total cleaned, an optional note on copies already gone, and buttons for a new scan, cleaning up
 * more, rating and sharing. Views are placed in y-up coordinates counted from the bottom through
 * placeFromBottom. layoutViews and updateSharingButtons run on construction, on each show and on
 * each resize. When nothing was removed but folders were scanned, a plain variant hides the totals
 * and sharing, and resizeEvent applies it again because layoutViews undoes its positions. Sharing
 * buttons build links or an email from the size removed in this session.
 */
#include "CongratulationsVC.h"

#include "Categories/AppNotification.h"
#include "Categories/FileSize.h"
#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Promo/PromoManager.h"
#include "Screens/AttributedText.h"
#include "Screens/FlowTexts.h"
#include "Screens/ScreenButtonImages.h"
#include "Sharing/ShareTexts.h"
#include "Sharing/SharingService.h"
#include "Sharing/WindowSharing.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"

#include <QPropertyAnimation>

#include <cmath>

namespace {

constexpr qreal kTextSize = 24;
constexpr qreal kHeadingSize = 30;
// A note under the totals, not one of them.
constexpr qreal kNoteSize = 18;

// Places |view| by its frame in its parent's y-up coordinates.
void placeFromBottom(QWidget* view, int x, int y, int width, int height) {
    // For example, in a 600-high parent, y 80 and height 40 give a top of 600 − 80 − 40 = 480.
    view->setGeometry(x, view->parentWidget()->height() - y - height, width, height);
}

// The inverse of placeFromBottom: the distance from the parent's bottom to the view's bottom edge.
int originYFromBottom(const QWidget* view) {
    return view->parentWidget()->height() - view->y() - view->height();
}

} // namespace

CongratulationsVC::CongratulationsVC(QWidget* parent) : ViewWithCommonBackground(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    const QColor text = Palette::noDuplicatesTextColor();
    m_label1 = new AttributedLabel(kHeadingSize, text, this);
    m_label1->setAttributedText({{QStringLiteral("Congratulations!"), true}});
    m_label2 = new AttributedLabel(kTextSize, text, this);
    m_label2->setPlainString(QStringLiteral("The duplicates you chose are gone."));
    m_label3 = new AttributedLabel(kTextSize, text, this);
    m_label4 = new AttributedLabel(kTextSize, text, this);
    m_alreadyGoneLabel = new AttributedLabel(kNoteSize, text, this);
    m_alreadyGoneLabel->setObjectName(QStringLiteral("alreadyGoneLabel"));
    m_alreadyGoneLabel->hide();
    const auto button = [this](const char* name) {
        auto* made = new ButtonWithTrackingArea(this);
        made->setObjectName(QLatin1String(name));
        return made;
    };
    m_newScanButton = button("newScanButton");
    m_rateButton = button("rateButton");
    m_cleanUpMoreButton = button("cleanUpMoreButton");
    m_twitterButton = button("twitterButton");
    m_facebookButton = button("facebookButton");
    m_emailButton = button("emailButton");
    m_twitterButton->setToolTip(QStringLiteral("Twitter"));
    m_facebookButton->setToolTip(QStringLiteral("Facebook"));
    m_emailButton->setToolTip(QStringLiteral("E-mail"));

    connect(m_newScanButton, &QAbstractButton::clicked, this, [this] { newScanButtonPressed(); });
    connect(m_rateButton, &QAbstractButton::clicked, this, [this] { rateButtonPressed(); });
    connect(m_cleanUpMoreButton, &QAbstractButton::clicked, this,
            [this] { cleanUpMoreButtonPressed(); });
    connect(m_twitterButton, &QAbstractButton::clicked, this, [this] { twitterButtonPressed(); });
    connect(m_facebookButton, &QAbstractButton::clicked, this, [this] { facebookButtonPressed(); });
    connect(m_emailButton, &QAbstractButton::clicked, this, [this] { emailButtonPressed(); });
    // A keyboard user reaches the buttons with Tab.
    TitleButton::takeTabFocusInside(this);
    // Runs after every child exists, since layoutViews and updateSharingButtons touch all of them.
    awakeFromNib();
}

void CongratulationsVC::awakeFromNib() {
    setScreenButtonImages(m_newScanButton, QStringLiteral("btn_newscan"));
    setScreenButtonImages(m_rateButton, QStringLiteral("btn_Rate"));
    // Rating shows nothing in this application; nothing shows the button again.
    m_rateButton->hide();
    setScreenButtonImages(m_cleanUpMoreButton, QStringLiteral("btn_CleanUp1"));
    setScreenButtonImages(m_twitterButton, QStringLiteral("btn_share_twitter"));
    setScreenButtonImages(m_facebookButton, QStringLiteral("btn_share_facebook"));
    setScreenButtonImages(m_emailButton, QStringLiteral("btn_share_email"));
    for (AttributedLabel* label : {m_label1, m_label2, m_label3, m_label4, m_alreadyGoneLabel})
        label->setTextColor(Palette::noDuplicatesTextColor());
    layoutViews();
    updateSharingButtons();
}

void CongratulationsVC::updateSharingButtons() {
    using Name = SharingService::Name;
    // Services are looked up again on every call; a null service hides its button.
    m_twitterSharingService = SharingService::sharingServiceNamed(Name::PostOnTwitter);
    m_facebookSharingService = SharingService::sharingServiceNamed(Name::PostOnFacebook);
    m_emailSharingService = SharingService::sharingServiceNamed(Name::ComposeEmail);
    // A button is hidden here and never shown again.
    if (!m_twitterSharingService)
        m_twitterButton->hide();
    if (!m_facebookSharingService)
        m_facebookButton->hide();
    if (!m_emailSharingService)
        m_emailButton->hide();
    // Placement depends on which of the first two buttons are visible and on half the width; the
    // email button always gets a position.
    const FlowTexts::ShareButtonsPlacement place = FlowTexts::shareButtonsPlacement(
        !m_twitterButton->isHidden(), !m_facebookButton->isHidden(), width() / 2);
    if (place.twitterX)
        m_twitterButton->move(*place.twitterX, m_twitterButton->y());
    if (place.facebookX)
        m_facebookButton->move(*place.facebookX, m_facebookButton->y());
    m_emailButton->move(place.emailX, m_emailButton->y());
}

void CongratulationsVC::showViewAnimatiedWithRemovedSizeAndScannedFolders(
    std::uint64_t removedSize, const QStringList& scannedFolders) {
    m_scannedFolders = scannedFolders;
    m_hasScannedFolders = !scannedFolders.isEmpty();
    // Layout and sharing are set up before showing, so the slide starts from final positions.
    layoutViews();
    updateSharingButtons();
    show();
    ScreenAnimation::slideDownIntoPlace(this, kShowAnimationMs);

    // With nothing removed but folders scanned, the plain variant replaces the cleaned lines. A
    // removal of 0 without scanned folders still shows "cleaned" lines.
    if (removedSize == 0 && m_hasScannedFolders) {
        setNoDeletedDuplicatesView();
        return;
    }
    // Kept for the share texts, which format this size.
    m_removedSizeInCurrentSession = removedSize;
    m_label3->setAttributedText(FlowTexts::cleanedLine(removedSize));
    m_label4->setAttributedText(FlowTexts::cleanedInTotalLine(Settings::cleanedFileSize()));
}

void CongratulationsVC::setAlreadyGoneCount(std::uint64_t goneCount) {
    // The cleaned size leaves these copies out; without this line the user would never learn
    // that some chosen copies were not there to clean.
    m_alreadyGoneCount = goneCount;
    // A zero count hides the note, so an earlier count does not linger.
    if (goneCount == 0) {
        m_alreadyGoneLabel->hide();
        return;
    }
    m_alreadyGoneLabel->setPlainString(FlowTexts::alreadyGoneLine(goneCount));
    m_alreadyGoneLabel->show();
}

void CongratulationsVC::setNoDeletedDuplicatesView() {
    // The flag makes resizeEvent reapply this view after layoutViews resets the positions.
    m_plainVariant = true;
    for (QWidget* view : std::initializer_list<QWidget*>{
             m_twitterButton, m_facebookButton, m_emailButton, m_rateButton, m_cleanUpMoreButton,
             m_label4, m_alreadyGoneLabel})
        view->hide();
    // Centres the button along its row; for example, width 800 and button 200 give x 300.
    m_newScanButton->move(int((width() - m_newScanButton->width()) * 0.5), m_newScanButton->y());
    if (m_hasScannedFolders) {
        const AttributedText sentence = FlowTexts::congratulationsFolderSentence(m_scannedFolders);
        const QSizeF measured = AttributedTextBuilder::boundingSize(
            sentence, kTextSize, QSizeF(kSentenceWidth, kSentenceHeight));
        // The 10-pixel slack keeps the measured text from wrapping again inside the label.
        const int w = int(measured.width() + 10);
        const int h = int(std::ceil(measured.height()));
        const int x = int(std::floor(width() / 2.0 - w / 2.0));
        // Puts label2's top 40 below label1's bottom. For example, label1's bottom at 450 and h 60
        // give y 350.
        const int y = int(std::floor(originYFromBottom(m_label1) - 40.0 - h));
        placeFromBottom(m_label2, x, y, w, h);
        m_label2->setAttributedText(sentence);
    }
    m_label3->setAttributedText(FlowTexts::noDuplicatesLeftLine());
    // label3 becomes a 30-high line directly under label2's new bottom edge.
    placeFromBottom(m_label3, m_label3->x(), originYFromBottom(m_label2) - 30, m_label3->width(),
                    30);
}

void CongratulationsVC::newScanButtonPressed() {
    // Guards against a second click posting the notifications twice.
    if (m_newScanSent)
        return;
    m_newScanSent = true;
    m_newScanButton->setDisabled(true);
    m_newScanButton->setEnabled(false);
    // Both notifications are posted, in this order, on the single accepted click.
    NotificationCenter::defaultCenter().post(QStringLiteral("NoDuplicatesMore"));
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToWelcomeScreen"));
}

void CongratulationsVC::cleanUpMoreButtonPressed() {
    AppNotification::CreateShowCleanUpToolsNotification();
}

void CongratulationsVC::rateButtonPressed() {
    AppNotification::CreateRateApplicationNotification();
}

void CongratulationsVC::twitterButtonPressed() {
    SharingService::openURL(ShareTexts::twitterIntentLink(ShareTexts::congratulationsTwitterText(
        FileSize::formatMemoryStringDot1(m_removedSizeInCurrentSession), PromoManager::getAppName(),
        PromoManager::getPromoSiteURL())));
}

void CongratulationsVC::facebookButtonPressed() {
    SharingService::openURL(ShareTexts::facebookShareLink(ShareTexts::congratulationsFacebookItems(
        FileSize::formatMemoryStringDot1(m_removedSizeInCurrentSession), PromoManager::getAppName(),
        PromoManager::getPromoSiteURL())));
}

void CongratulationsVC::emailButtonPressed() {
    sendEmailWithMailAddressSubjectBody(
        QString(), QString(), ShareTexts::congratulationsEmailSubject(),
        ShareTexts::congratulationsEmailBody(
            PromoManager::getAppName(), PromoManager::getPromoSiteURL(),
            FileSize::formatMemoryStringDot1(m_removedSizeInCurrentSession)));
}

void CongratulationsVC::sendEmailWithMailAddressSubjectBody(const QString& mail,
                                                            const QString& address,
                                                            const QString& subject,
                                                            const QString& body) {
    WindowSharing::sendEmailWithMailAddressSubjectBody(mail, address, subject, body);
}

void CongratulationsVC::resizeEvent(QResizeEvent* event) {
    ViewWithCommonBackground::resizeEvent(event);
    layoutViews();
    updateSharingButtons();
    // layoutViews just moved everything back to the full layout, so the plain variant is applied
    // on top of it.
    if (m_plainVariant)
        setNoDeletedDuplicatesView();
}

void CongratulationsVC::layoutViews() {
    const int W = width();
    const int H = height();
    // Text is at most 860 wide with 20 each side at least. For example, W 1000 gives width 860 at
    // x 70, and W 600 gives width 560 at x 20.
    const int textWidth = std::min(W - 40, 860);
    const int textX = (W - textWidth) / 2;
    placeFromBottom(m_label1, textX, H - 150, textWidth, 40);
    placeFromBottom(m_label2, textX, H - 230, textWidth, 32);
    placeFromBottom(m_label3, textX, H - 290, textWidth, 32);
    placeFromBottom(m_label4, textX, H - 328, textWidth, 32);
    placeFromBottom(m_alreadyGoneLabel, textX, H - 364, textWidth, 26);
    // The share buttons keep their height; placement moves them along the row only.
    for (ButtonWithTrackingArea* share : {m_twitterButton, m_facebookButton, m_emailButton})
        placeFromBottom(share, share->x(), 170, share->width(), share->height());
    // Centres the pair as one row. For example, buttons 180 and 200 wide with the gap of 20 make a
    // 400-wide row, which in W 1000 puts them at x 300 and x 500.
    const QSize scan = m_newScanButton->size();
    const QSize more = m_cleanUpMoreButton->size();
    const int gap = 20;
    const int row = scan.width() + gap + more.width();
    placeFromBottom(m_newScanButton, (W - row) / 2, 80, scan.width(), scan.height());
    placeFromBottom(m_cleanUpMoreButton, (W - row) / 2 + scan.width() + gap, 80, more.width(),
                    more.height());
    // Still placed although awakeFromNib hides it.
    placeFromBottom(m_rateButton, (W - m_rateButton->width()) / 2, 30, m_rateButton->width(),
                    m_rateButton->height());
}
