/*
 * Checks the share and support texts, the mailto and web-share links built from them, and the
 * shell actions that hand those links to the desktop. ShareTexts functions are tested directly, by
 * comparing their exact output or by decoding it again with QUrl and QUrlQuery. WindowSharing
 * actions run under a fixture that swaps the desktop opener for a recorder, so a test reads back
 * the QUrls in the order its presses opened them. The fixture's teardown clears both the opener
 * and the service-availability override, so no test carries either into the next. Updater is
 * checked for its text and for keeping a single message box across repeated checks.
 */
#include "Sharing/ShareTexts.h"
#include "Promo/PromoManager.h"
#include "Sharing/SharingService.h"
#include "Sharing/WindowSharing.h"
#include "Shell/Updater.h"

#include <QAction>
#include <QUrl>
#include <QUrlQuery>

#include <gtest/gtest.h>

namespace {

// Records the links the desktop would open, and makes every service answer |available|.
class SharingFixture : public ::testing::Test {
protected:
    // Runs before each fixture test, so every WindowSharing press appends its QUrl to opened
    // instead of launching anything. The lambda captures this, so it has to be removed before the
    // fixture is destroyed.
    void SetUp() override {
        SharingService::setOpenerForTesting([this](const QUrl& url) { opened.append(url); });
    }
    // Puts back an empty opener and a nullopt service list, so the next test sees the default
    // availability.
    void TearDown() override {
        SharingService::setOpenerForTesting({});
        SharingService::setServicesForTesting(std::nullopt);
    }
    // Links in press order; tests index it by that order.
    QList<QUrl> opened;
};

} // namespace

// Each case pins the exact encoded string. An empty address, subject or body still keeps its
// SUBJECT= and BODY= keys, and reserved characters (& = ? #), a newline and non-ASCII text all
// come out percent-encoded.
TEST(ShareTextsTest, MailtoLinksKeepEveryPartEvenWhenEmpty) {
    struct Case {
        QString address, subject, body;
        const char* link;
    } cases[] = {
        {{}, {}, {}, "mailto:?SUBJECT=&BODY="},
        {QStringLiteral("support@velquor.com"),
         QStringLiteral("Sorvanta"),
         {},
         "mailto:support@velquor.com?SUBJECT=Sorvanta&BODY="},
        {{},
         QStringLiteral("Hi there"),
         QStringLiteral("Line 1\nLine 2"),
         "mailto:?SUBJECT=Hi%20there&BODY=Line%201%0ALine%202"},
        // A site address with query characters cannot cut the body short.
        {{},
         QStringLiteral("a&b=c?"),
         QStringLiteral("see https://x.test/?a=1&b=2#top"),
         "mailto:?SUBJECT=a%26b%3Dc%3F&BODY=see%20https%3A%2F%2Fx.test%2F%3Fa%3D1%26b%3D2%23top"},
        {{}, {}, QStringLiteral("I\u2019ve"), "mailto:?SUBJECT=&BODY=I%E2%80%99ve"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ShareTexts::mailtoLink(c.address, c.subject, c.body), QLatin1String(c.link));
}

// Round trip: StrictMode parsing rejects any malformed escape, and fully decoding each item must
// return the input unchanged, including a literal % and an & inside the body.
TEST(ShareTextsTest, MailtoLinkDecodesBackToTheSameSubjectAndBody) {
    const QString subject = QStringLiteral("Find & keep = done?");
    const QString body = QStringLiteral("100% sure & more:\nhttps://h.test/?x=1&y=2");
    const QUrl url =
        QUrl::fromEncoded(ShareTexts::mailtoLink({}, subject, body).toLatin1(), QUrl::StrictMode);
    // Checked first, because a failed strict parse would make the query comparisons below
    // meaningless.
    ASSERT_TRUE(url.isValid());
    const QUrlQuery query(url);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("SUBJECT"), QUrl::FullyDecoded), subject);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("BODY"), QUrl::FullyDecoded), body);
}

// The app name and site are passed in, so these exact strings do not depend on the build's own
// facts.
TEST(ShareTextsTest, ShareTextsQuoteNameAddressAndSize) {
    const QString app = QStringLiteral("Sorvanta");
    const QString site = QStringLiteral("https://s.test/");
    EXPECT_EQ(ShareTexts::menuTwitterText(app, site),
              QStringLiteral("Find duplicate files on Linux and free up space in a matter of "
                             "minutes with Sorvanta: https://s.test/ @velquor"));
    EXPECT_EQ(ShareTexts::menuFacebookItems(app, site),
              (QStringList{QStringLiteral("Find duplicate files on Linux and free up space in a "
                                          "matter of minutes with Sorvanta:"),
                           site}));
    EXPECT_EQ(ShareTexts::menuEmailSubject(app),
              QStringLiteral("Find Duplicates with Sorvanta on Linux"));
    EXPECT_EQ(ShareTexts::congratulationsTwitterText(QStringLiteral("2 GB"), app, site),
              QStringLiteral("I've just removed 2 GB of duplicate files on Linux with Sorvanta by "
                             "@velquor - https://s.test/"));
    // Only the first Facebook item is compared here; it ends with a dash and a space.
    EXPECT_EQ(ShareTexts::congratulationsFacebookItems(QStringLiteral("2 GB"), app, site).first(),
              QStringLiteral("I've just removed 2 GB of duplicate files on Linux with Sorvanta by "
                             "Velquor - "));
    EXPECT_EQ(ShareTexts::congratulationsEmailBody(app, site, QStringLiteral("2 GB")),
              QStringLiteral("Hello,\n\nI would like to share with you a link to Sorvanta - "
                             "https://s.test/ - an app to remove any type of duplicate files on "
                             "Linux. I\u2019ve just cleaned 2 GB of identical files."));
    // Without a product address the texts carry an empty one.
    EXPECT_TRUE(ShareTexts::menuEmailBody(app, QString())
                    .contains(QStringLiteral("Check it by the following link: \n\nCheers!")));
}

// These values come from the build configuration, not from inputs. The promo address must use
// https, and the maker address must have no trailing slash.
TEST(ShareTextsTest, ApplicationFactsComeFromTheBuild) {
    EXPECT_EQ(PromoManager::getAppName(), QStringLiteral("Sorvanta"));
    EXPECT_FALSE(PromoManager::getAppVersion().isEmpty());
    EXPECT_TRUE(PromoManager::getPromoSiteURL().startsWith(QStringLiteral("https://")));
    EXPECT_FALSE(PromoManager::getMakerSiteURL().endsWith(QLatin1Char('/')));
}

// With two presses, opened[0] is the share mail and opened[1] the support mail. An empty path on
// the first means the share mail names no recipient.
TEST_F(SharingFixture, MenuMailsOpenTheirLinks) {
    WindowSharing::emailButtonPressed();
    WindowSharing::contactSupportButtonPressed();
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("mailto"));
    EXPECT_TRUE(opened[0].path().isEmpty());
    const QUrlQuery share(opened[0]);
    EXPECT_EQ(share.queryItemValue(QStringLiteral("SUBJECT"), QUrl::FullyDecoded),
              QStringLiteral("Find Duplicates with Sorvanta on Linux"));
    EXPECT_EQ(
        share.queryItemValue(QStringLiteral("BODY"), QUrl::FullyDecoded),
        ShareTexts::menuEmailBody(PromoManager::getAppName(), PromoManager::getPromoSiteURL()));
    // The support address sits in the mailto path. Its body is compared fully decoded.
    EXPECT_EQ(opened[1].path(), ShareTexts::supportAddress());
    EXPECT_EQ(QUrlQuery(opened[1]).queryItemValue(QStringLiteral("BODY"), QUrl::FullyDecoded),
              ShareTexts::supportEmailBody());
}

// Builds the menu twice, first with the social services absent and then present, reusing the same
// QActions so visibility must be set both ways. ComposeEmail answers false on both passes, yet the
// mail item must still show.
TEST_F(SharingFixture, ShareMenuHidesMissingSocialServicesButNeverTheMailItem) {
    QAction twitter, facebook, email;
    for (bool present : {false, true}) {
        SharingService::setServicesForTesting([present](SharingService::Name name) {
            return name == SharingService::Name::ComposeEmail ? false : present;
        });
        WindowSharing::setSharingMenuButtons(&twitter, &facebook, &email);
        EXPECT_EQ(twitter.isVisible(), present);
        EXPECT_EQ(facebook.isVisible(), present);
        EXPECT_TRUE(email.isVisible());
    }
    // Both social networks go through their web pages: they stand or fall together.
    SharingService::setServicesForTesting(std::nullopt);
    // With the override cleared, the default availability of the two networks must be equal.
    EXPECT_EQ(SharingService::sharingServiceNamed(SharingService::Name::PostOnTwitter),
              SharingService::sharingServiceNamed(SharingService::Name::PostOnFacebook));
}

// Twitter gets the menu text in its text parameter. Facebook gets the site in u and the first menu
// item, whitespace trimmed, in quote.
TEST_F(SharingFixture, MenuSocialSharesOpenTheNetworksWebPagesWithTextAndProductPage) {
    WindowSharing::twitterButtonPressed();
    WindowSharing::facebookButtonPressed();
    ASSERT_EQ(opened.size(), 2);
    const QString app = PromoManager::getAppName();
    const QString site = PromoManager::getPromoSiteURL();
    EXPECT_EQ(opened[0].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[0].host(), QStringLiteral("twitter.com"));
    EXPECT_EQ(opened[0].path(), QStringLiteral("/intent/tweet"));
    EXPECT_EQ(QUrlQuery(opened[0]).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded),
              ShareTexts::menuTwitterText(app, site));
    EXPECT_EQ(opened[1].scheme(), QStringLiteral("https"));
    EXPECT_EQ(opened[1].host(), QStringLiteral("www.facebook.com"));
    const QUrlQuery facebook(opened[1]);
    EXPECT_EQ(facebook.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded), site);
    EXPECT_EQ(facebook.queryItemValue(QStringLiteral("quote"), QUrl::FullyDecoded),
              ShareTexts::menuFacebookItems(app, site).front().trimmed());
}

// Each query-sensitive character must decode back unchanged. A false hasFragment shows the # was
// escaped instead of starting a fragment.
TEST(ShareTextsTest, WebShareLinksKeepEveryCharacterOfTheirText) {
    // "&", "#", "=", "+", a line break and non-Latin letters all come back as they went in.
    const QString text =
        QStringLiteral("A & B #1 = 2+2\nI\u2019ve \u00e9t\u00e9 https://s.test/?a=1&b=2");
    const QUrl twitter = ShareTexts::twitterIntentLink(text);
    ASSERT_TRUE(twitter.isValid());
    EXPECT_EQ(QUrlQuery(twitter).queryItemValue(QStringLiteral("text"), QUrl::FullyDecoded), text);
    EXPECT_FALSE(twitter.hasFragment());
    const QUrl facebook =
        ShareTexts::facebookShareLink({text, QStringLiteral("https://s.test/p?x=1&y=2")});
    ASSERT_TRUE(facebook.isValid());
    const QUrlQuery query(facebook);
    EXPECT_EQ(query.queryItemValue(QStringLiteral("u"), QUrl::FullyDecoded),
              QStringLiteral("https://s.test/p?x=1&y=2"));
    EXPECT_EQ(query.queryItemValue(QStringLiteral("quote"), QUrl::FullyDecoded), text);
    // A page alone is shared without a quote.
    EXPECT_FALSE(QUrlQuery(ShareTexts::facebookShareLink({QStringLiteral("https://s.test/")}))
                     .hasQueryItem(QStringLiteral("quote")));
    // The bottom bar's texts use the typographic apostrophe, and name Linux as every other
    // share text does.
    EXPECT_TRUE(ShareTexts::bottombarTwitterText("1 MB", "S", "https://s.test/")
                    .startsWith(QStringLiteral("I\u2019ve just removed 1 MB of duplicate files")));
    // Four texts, the two Facebook lists joined with spaces. Each must name Linux next to the app
    // and must not mention Mac.
    const QStringList bottomTexts{
        ShareTexts::bottombarTwitterText("1 MB", "S", "https://s.test/"),
        ShareTexts::bottombarFacebookItems("1 MB", "S", "https://s.test/").join(' '),
        ShareTexts::congratulationsTwitterText("1 MB", "S", "https://s.test/"),
        ShareTexts::congratulationsFacebookItems("1 MB", "S", "https://s.test/").join(' ')};
    for (const QString& text : bottomTexts) {
        EXPECT_TRUE(text.contains(QStringLiteral("duplicate files on Linux with S")))
            << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("Mac"))) << text.toStdString();
    }
}

// A missing site address drops the announcement clause. Repeated checks must reuse the box that is
// already visible.
TEST(UpdaterTest, TellsWhereUpdatesComeFromAndDownloadsNothing) {
    EXPECT_EQ(Updater::updatesText(QStringLiteral("Sorvanta"), QStringLiteral("1.2"),
                                   QStringLiteral("https://s.test/")),
              QStringLiteral("You are running Sorvanta 1.2. Sorvanta downloads nothing by itself: "
                             "new versions come with the package that installed it and are "
                             "announced at https://s.test/."));
    EXPECT_FALSE(Updater::updatesText(QStringLiteral("S"), QStringLiteral("1"), QString())
                     .contains(QStringLiteral("announced")));
    Updater& updater = Updater::sharedUpdater();
    // sharedUpdater must return the same instance on every call.
    EXPECT_EQ(&updater, &Updater::sharedUpdater());
    updater.checkForUpdates();
    ASSERT_TRUE(updater.messageBox());
    QMessageBox* first = updater.messageBox();
    EXPECT_TRUE(first->isVisible());
    updater.checkForUpdates();
    // A second check while the box is open gives back the same pointer, not a new box.
    EXPECT_EQ(updater.messageBox(), first);
    // Closed here so the box opened by this test does not stay visible after it.
    first->close();
}
