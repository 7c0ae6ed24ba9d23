/*
 * Serves the Share menu. It shows or hides the social items according to what SharingService
 * finds. Each press builds its text with ShareTexts from PromoManager's application name and
 * product address, turns the text into a link and hands it to SharingService::openURL. Both mail
 * presses go through sendEmailWithMailAddressSubjectBody.
 */
#include "WindowSharing.h"

#include "Promo/PromoManager.h"
#include "Sharing/ShareTexts.h"
#include "Sharing/SharingService.h"

#include <QAction>
#include <QUrl>

namespace WindowSharing {

void setSharingMenuButtons(QAction* twitterMenuItem, QAction* facebookMenuItem,
                           QAction* emailMenuItem) {
    // The services of this desktop carry no title or picture of their own, so the items
    // keep theirs.
    if (twitterMenuItem)
        twitterMenuItem->setVisible(
            SharingService::sharingServiceNamed(SharingService::Name::PostOnTwitter));
    if (facebookMenuItem)
        facebookMenuItem->setVisible(
            SharingService::sharingServiceNamed(SharingService::Name::PostOnFacebook));
    if (emailMenuItem)
        emailMenuItem->setVisible(true);
}

void twitterButtonPressed() {
    SharingService::openURL(ShareTexts::twitterIntentLink(
        ShareTexts::menuTwitterText(PromoManager::getAppName(), PromoManager::getPromoSiteURL())));
}

void facebookButtonPressed() {
    SharingService::openURL(ShareTexts::facebookShareLink(ShareTexts::menuFacebookItems(
        PromoManager::getAppName(), PromoManager::getPromoSiteURL())));
}

void emailButtonPressed() {
    const QString appName = PromoManager::getAppName();
    // The address is empty, so the link starts "mailto:?SUBJECT=" and the user picks the
    // recipient.
    sendEmailWithMailAddressSubjectBody(
        QString(), QString(), ShareTexts::menuEmailSubject(appName),
        ShareTexts::menuEmailBody(appName, PromoManager::getPromoSiteURL()));
}

void contactSupportButtonPressed() {
    // The support address goes in the second parameter; the first is never read.
    sendEmailWithMailAddressSubjectBody(QString(), ShareTexts::supportAddress(),
                                        ShareTexts::supportEmailSubject(),
                                        ShareTexts::supportEmailBody());
}

void sendEmailWithMailAddressSubjectBody(const QString& /*mail*/, const QString& address,
                                         const QString& subject, const QString& body) {
    const QString link = ShareTexts::mailtoLink(address, subject, body);
    // The link is already percent-encoded ASCII, so toLatin1 loses nothing and the strict parse
    // keeps it as built.
    SharingService::openURL(QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode));
}

} // namespace WindowSharing
