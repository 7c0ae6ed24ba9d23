/*
 * Tests the about window and checks that the flow screens' pictures exist. The first test swaps
 * SharingService's opener for a recorder. It then checks the version text, layout and logo
 * picture, clicks the three link buttons, and expects three https URLs under the maker site in
 * click order. Closing deletes the window, which a QPointer observes. The second test clears
 * ImageStore's record of requested names and shows each flow screen and a finished progress bar.
 * It also asks for every button's hover and alternate pictures, then checks that the store holds
 * each requested name.
 */
#include "Shell/AboutWC.h"
#include "Promo/PromoManager.h"
#include "Screens/CongratulationsVC.h"
#include "Screens/InterimScreenVC.h"
#include "Screens/NoDuplicatesVC.h"
#include "Screens/ProgressBarRemover.h"
#include "Sharing/SharingService.h"
#include "TestSupport.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/DarkBlueUnderlineTitleButton.h"
#include "Toolkit/ImageStore.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QUrl>

#include <gtest/gtest.h>

TEST(AboutWCTest, ShowsTheVersionAndOpensTheMakersPages) {
    QList<QUrl> opened;
    SharingService::setOpenerForTesting([&](const QUrl& url) { opened << url; });
    // QPointer turns null when closing deletes the window, which is what the final wait watches
    // for.
    QPointer<AboutWC> about = new AboutWC;
    about->show();
    // versionText only prefixes the given string, so any version string can be checked without the
    // real one.
    EXPECT_EQ(AboutWC::versionText(QStringLiteral("2.4.1")), QStringLiteral("Version 2.4.1"));
    EXPECT_EQ(about->versionLabel()->text(),
              QStringLiteral("Version ") + PromoManager::getAppVersion());
    EXPECT_FALSE(about->captionLabel()->isVisible());
    // The version line stands 217 points above the window's bottom edge.
    const QRect version = about->versionLabel()->geometry();
    EXPECT_EQ(about->height() - (version.y() + version.height()), 217);
    EXPECT_EQ(about->velquorLogoButton()->image(), QStringLiteral("dark_www"));
    EXPECT_TRUE(ImageStore::contains(QStringLiteral("dark_dark_QV")));

    about->productTourButton()->click();
    about->moreAppsButton()->click();
    about->velquorLogoButton()->click();
    const QString site = PromoManager::getMakerSiteURL();
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(site + QStringLiteral("/halvenor/product-tour/")),
                                   QUrl(site + QStringLiteral("/products/")),
                                   QUrl(site + QStringLiteral("/"))}));
    for (const QUrl& url : opened)
        EXPECT_EQ(url.scheme(), QStringLiteral("https"));

    // Closing ends the window like its own close button.
    about->close();
    EXPECT_TRUE(TestSupport::waitFor([&] { return about.isNull(); }));
    // Resets the opener with an empty function, because the recorder captures the local `opened`
    // by reference and would outlive it.
    SharingService::setOpenerForTesting({});
}

TEST(FlowPicturesTest, EveryPictureTheFlowScreensAskForExists) {
    ImageStore::resetRequestedNames();
    {
        AboutWC about;
        about.show();
        InterimScreenVC interim;
        interim.show();
        NoDuplicatesVC noDuplicates;
        noDuplicates.show();
        CongratulationsVC congratulations;
        congratulations.show();
        ProgressBarRemover bar;
        bar.resize(100, 5);
        bar.setProgress(1.0f);
        // Ticks until the glide ends so the bar paints its final state, where the end picture
        // checked below is requested.
        while (bar.isGliding())
            bar.tick();
        bar.show();
        QApplication::processEvents();
        // Every button's hover and pressed pictures too, not only the ones on screen now.
        for (QWidget* screen :
             std::initializer_list<QWidget*>{&interim, &noDuplicates, &congratulations}) {
            for (auto* button : screen->findChildren<ButtonWithTrackingArea*>()) {
                ImageStore::pixmap(button->hoveredImage());
                ImageStore::pixmap(button->alternateImage());
            }
        }
        // grab paints the bar off screen, so its pictures are requested even without a visible
        // repaint.
        bar.grab();
    }
    const QStringList requested = ImageStore::requestedNames();
    // These two names must be present, so that an empty request list cannot pass the loop below
    // trivially.
    EXPECT_TRUE(requested.contains(QStringLiteral("dark_ProgressEnd2")));
    EXPECT_TRUE(requested.contains(QStringLiteral("dark_btn_showresults_hover")));
    for (const QString& name : requested)
        EXPECT_TRUE(ImageStore::contains(name)) << name.toStdString();
}
