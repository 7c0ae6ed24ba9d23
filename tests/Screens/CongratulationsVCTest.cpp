/*
 * Tests the congratulations screen shown after a scan or a removal: its text, which variant it
 * takes, where its buttons sit, and what its buttons send. The fixture makes animations finish at
 * once and captures every URL that sharing opens. It makes only email available by default and
 * records the names of four notifications. Each test builds a view inside one 1000×600 host and
 * drives it through its public methods. It then reads labels, visibility and geometry, or the
 * captured URLs and notification names.
 */
#include "Screens/CongratulationsVC.h"
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Promo/PromoManager.h"
#include "Screens/AttributedText.h"
#include "Sharing/ShareTexts.h"
#include "Sharing/SharingService.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"

#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

class CongratulationsVCTest : public ::testing::Test {
protected:
    // Animations run instantly here, so geometry read after flush() is final. TearDown sets the
    // clock back to real time.
    void SetUp() override {
        AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
        // Share links are appended to `opened` instead of reaching a browser, so tests can count
        // and parse them.
        SharingService::setOpenerForTesting([this](const QUrl& url) { opened << url; });
        useServices(false, false, true);
        host.resize(1000, 600);
        host.show();
        for (const QString& name :
             {QStringLiteral("NoDuplicatesMore"), QStringLiteral("BackToWelcomeScreen"),
              AppNotification::ShowCleanUpToolsNotificationName(),
              AppNotification::RateApplicationNotificationName()}) {
            // `recorder` only supplies a unique observer address; TearDown removes every observer
            // by that address. The rate notification is observed so that an unexpected post would
            // show up in `posted`.
            NotificationCenter::defaultCenter().addObserver(
                &recorder, name, [this](const Notification& note) { posted << note.name; });
        }
    }
    void TearDown() override {
        NotificationCenter::defaultCenter().removeObserver(&recorder);
        SharingService::setOpenerForTesting({});
        SharingService::setServicesForTesting(std::nullopt);
        // The lifetime total is a stored setting; it is reset here so one test's total never
        // reaches the next.
        Settings::setCleanedFileSize(0);
        AnimationClock::instance().setMode(AnimationClock::Mode::Real);
    }

    void useServices(bool twitter, bool facebook, bool email) {
        // The answer is fixed per service when useServices is called. A view reads it when it is
        // built, so call useServices before makeView.
        SharingService::setServicesForTesting([=](SharingService::Name name) {
            switch (name) {
            case SharingService::Name::PostOnTwitter:
                return twitter;
            case SharingService::Name::PostOnFacebook:
                return facebook;
            case SharingService::Name::ComposeEmail:
                return email;
            }
            // This line is reached only for a name outside the three cases, and such a service
            // counts as unavailable.
            return false;
        });
    }

    CongratulationsVC* makeView() {
        // The view is parented to `host`, so the host deletes it. Tests that build several views
        // delete them by hand so that earlier views do not linger.
        auto* view = new CongratulationsVC(&host);
        view->setGeometry(host.rect());
        view->show();
        return view;
    }

    QWidget host;
    int recorder = 0;
    QStringList posted;
    QList<QUrl> opened;
};

} // namespace

TEST_F(CongratulationsVCTest, AfterARemovalTellsTheCleanedSizeAndTheLifetimeTotal) {
    // The stored total is 4 GB and the removal is 1.5 GB. The total line still reads the stored 4
    // GB, not 5.5 GB. Sizes use decimal units and a non-breaking space.
    Settings::setCleanedFileSize(4000000000);
    CongratulationsVC* view = makeView();
    view->showViewAnimatiedWithRemovedSizeAndScannedFolders(1500000000, {});
    AnimationClock::instance().flush();
    EXPECT_EQ(view->pos(), QPoint(0, 0));
    EXPECT_FALSE(view->isPlainVariant());
    EXPECT_EQ(view->label3()->plainString(), QStringLiteral("1.5\u00A0GB cleaned."));
    EXPECT_EQ(view->label4()->plainString(), QStringLiteral("4\u00A0GB cleaned in total."));
    EXPECT_EQ(view->removedSizeInCurrentSession(), 1500000000u);
    EXPECT_TRUE(view->cleanUpMoreButton()->isVisibleTo(view));
    EXPECT_FALSE(view->rateButton()->isVisibleTo(view));
}

TEST_F(CongratulationsVCTest, ZeroWithoutFoldersIsStillTheNormalVariant) {
    CongratulationsVC* view = makeView();
    // Only a zero removal together with scanned folders gives the plain variant. With no folders,
    // even zero bytes gets the normal text.
    view->showViewAnimatiedWithRemovedSizeAndScannedFolders(0, {});
    EXPECT_FALSE(view->isPlainVariant());
    EXPECT_EQ(view->label3()->plainString(), QStringLiteral("0\u00A0B cleaned."));
}

TEST_F(CongratulationsVCTest, CopiesAlreadyGoneAreSaidUnderTheCleanedLinesOnlyWhenThereAreSome) {
    CongratulationsVC* view = makeView();
    view->showViewAnimatiedWithRemovedSizeAndScannedFolders(1500000000, {});
    AnimationClock::instance().flush();
    EXPECT_FALSE(view->alreadyGoneLabel()->isVisibleTo(view));
    // Any count above zero shows the line. 1 takes the singular, and 12345 is grouped with a
    // space. Setting 0 hides the line again.
    view->setAlreadyGoneCount(1);
    EXPECT_TRUE(view->alreadyGoneLabel()->isVisibleTo(view));
    EXPECT_EQ(view->alreadyGoneLabel()->plainString(),
              QStringLiteral("1 copy was already gone before the removal."));
    view->setAlreadyGoneCount(12345);
    EXPECT_EQ(view->alreadyGoneLabel()->plainString(),
              QStringLiteral("12 345 copies were already gone before the removal."));
    // Below the totals, clear of the buttons under it.
    const QRect line = view->alreadyGoneLabel()->geometry();
    EXPECT_GE(line.top(), view->label4()->geometry().bottom());
    const QList<QWidget*> below = {view->emailButton(), view->newScanButton()};
    for (QWidget* button : below)
        EXPECT_LT(line.bottom(), button->geometry().top());
    view->setAlreadyGoneCount(0);
    EXPECT_FALSE(view->alreadyGoneLabel()->isVisibleTo(view));
}

TEST_F(CongratulationsVCTest, EmptyResultsWithoutRemovalShowOnlyACentredNewScan) {
    CongratulationsVC* view = makeView();
    // The folder name is 50 characters; it is cut to its first 40 followed by "...". Only that
    // name appears, without its parent path.
    view->showViewAnimatiedWithRemovedSizeAndScannedFolders(
        0, {QStringLiteral("/data/") + QString(50, QLatin1Char('p'))});
    EXPECT_TRUE(view->isPlainVariant());
    EXPECT_EQ(view->label2()->plainString(), QStringLiteral("The folder ") +
                                                 QString(40, QLatin1Char('p')) +
                                                 QStringLiteral("... was processed."));
    EXPECT_EQ(view->label3()->plainString(), QStringLiteral("No duplicates left."));
    const QList<QWidget*> hiddenViews = {view->twitterButton(),     view->facebookButton(),
                                         view->emailButton(),       view->rateButton(),
                                         view->cleanUpMoreButton(), view->label4()};
    for (QWidget* hidden : hiddenViews)
        EXPECT_FALSE(hidden->isVisibleTo(view));
    EXPECT_EQ(view->newScanButton()->x(), (view->width() - view->newScanButton()->width()) / 2);
    // The plain variant closes the gap, so the result line ends 30 px below the folder line.
    EXPECT_EQ(view->label3()->geometry().bottom(), view->label2()->geometry().bottom() + 30);
}

TEST_F(CongratulationsVCTest, ShareButtonsArePlacedByWhichServicesExist) {
    struct Case {
        bool twitter, facebook;
        int emailOffset;
    } cases[] = {{false, false, -24}, {true, false, 9}, {true, true, 42}};
    for (const Case& c : cases) {
        useServices(c.twitter, c.facebook, true);
        CongratulationsVC* view = makeView();
        EXPECT_EQ(view->twitterButton()->isVisibleTo(view), c.twitter);
        EXPECT_EQ(view->facebookButton()->isVisibleTo(view), c.facebook);
        EXPECT_TRUE(view->emailButton()->isVisibleTo(view));
        EXPECT_EQ(view->emailButton()->x(), view->width() / 2 + c.emailOffset);
        delete view;
    }
    useServices(false, false, false);
    CongratulationsVC* view = makeView();
    EXPECT_FALSE(view->emailButton()->isVisibleTo(view));
}

TEST_F(CongratulationsVCTest, ButtonsPostAndMailTheCleanedSize) {
    CongratulationsVC* view = makeView();
    // 2,000,000 bytes is shown as 2 MB in the mail body and in both web shares.
    view->showViewAnimatiedWithRemovedSizeAndScannedFolders(2000000, {});
    view->emailButton()->click();
    ASSERT_EQ(opened.size(), 1);
    const QUrlQuery query(opened.first());
    EXPECT_EQ(query.queryItemValue(QStringLiteral("SUBJECT"), QUrl::FullyDecoded),
              QStringLiteral("Remove Linux Duplicates"));
    EXPECT_TRUE(
        query.queryItemValue(QStringLiteral("BODY"), QUrl::FullyDecoded)
            .endsWith(QStringLiteral("I\u2019ve just cleaned 2\u00A0MB of identical files.")));
    // The web shares: a tweet and a Facebook post of the cleaned size and the product page.
    view->twitterButtonPressed();
    view->facebookButtonPressed();
    // Email opened URL 0, so the tweet is URL 1 and the Facebook post is URL 2. Both carry the
    // promo site, the tweet inside its text and the post as its "u" item.
    ASSERT_EQ(opened.size(), 3);
    const QString site = PromoManager::getPromoSiteURL();
    EXPECT_EQ(QUrlQuery(opened[1]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              ShareTexts::congratulationsTwitterText(QStringLiteral("2\u00A0MB"),
                                                     PromoManager::getAppName(), site));
    const QUrlQuery facebook(opened[2]);
    EXPECT_EQ(facebook.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), site);
    EXPECT_TRUE(facebook.queryItemValue(QStringLiteral("quote"), QUrl::FullyDecoded)
                    .startsWith(QStringLiteral("I've just removed 2\u00A0MB of duplicate files")));
    view->cleanUpMoreButton()->click();
    view->newScanButton()->click();
    view->newScanButtonPressed();
    // These three actions, in this order, post exactly these three names in this order, and the
    // rate notification never appears.
    EXPECT_EQ(posted, (QStringList{AppNotification::ShowCleanUpToolsNotificationName(),
                                   QStringLiteral("NoDuplicatesMore"),
                                   QStringLiteral("BackToWelcomeScreen")}));
}
