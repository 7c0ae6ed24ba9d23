#include "AboutWC.h"

#include "Promo/PromoManager.h"
#include "Sharing/SharingService.h"
#include "Shell/WindowBackgroundView.h"
#include "Toolkit/DarkBlueUnderlineTitleButton.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/WindowPlacement.h"

#include <QLabel>

namespace {

constexpr int kLogoSize = 128;
constexpr int kVersionHeight = 20;
// The version line's bottom edge, counted from the window's bottom.
constexpr int kVersionOriginY = 217;

QLabel* makeLabel(QWidget* parent, qreal size) {
    auto* label = new QLabel(parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), size));
    return label;
}

// QLabel draws its text in the WindowText role, so only that role is replaced, on a copy of the
// label's palette.
void setTextColor(QLabel* label, const QColor& color) {
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, color);
    label->setPalette(colours);
}

} // namespace

AboutWC::AboutWC(QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
    setObjectName(QLatin1String(kInterfaceName));
    setWindowTitle(QStringLiteral("About %1").arg(PromoManager::getAppName()));
    setAttribute(Qt::WA_DeleteOnClose);
    // A sheet of the main window: the main window takes nothing while it is open, and the
    // window keeps its one size (no maximise button, no resizing).
    if (parent)
        setWindowModality(Qt::WindowModal);
    setFixedSize(kWindowSize);
    WindowPlacement::attachToMainWindow(this, true);
    m_backgroundView = new WindowBackgroundView(this);
    m_backgroundView->setGeometry(rect());
    m_logoImageView = new QLabel(m_backgroundView);
    m_captionLabel = makeLabel(m_backgroundView, 16);
    m_captionLabel->setText(PromoManager::getAppName());
    m_versionLabel = makeLabel(m_backgroundView, 13);
    m_copyrightLabel = makeLabel(m_backgroundView, 11);
    m_copyrightLabel->setText(QStringLiteral("\u00A9 2026 Velquor. All rights reserved."));
    m_productTourButton = new DarkBlueUnderlineTitleButton(m_backgroundView);
    m_productTourButton->setTitle(QStringLiteral("Product Tour"));
    m_moreAppsButton = new DarkBlueUnderlineTitleButton(m_backgroundView);
    m_moreAppsButton->setTitle(QStringLiteral("More Apps"));
    m_velquorLogoButton = new DarkBlueUnderlineTitleButton(m_backgroundView);
    // The button shows only an image, so the tooltip is the one place its address appears.
    m_velquorLogoButton->setToolTip(velquorURL().toString());
    connect(m_productTourButton, &QAbstractButton::clicked, this,
            [this] { productTourButtonPressed(); });
    connect(m_moreAppsButton, &QAbstractButton::clicked, this, [this] { moreAppsButtonPressed(); });
    connect(m_velquorLogoButton, &QAbstractButton::clicked, this,
            [this] { velquorLinkButtonPressed(); });
    awakeFromNib();
    // A screen smaller than the window scrolls what it cannot show.
    WindowPlacement::holdContentInScrollArea(this, m_backgroundView);
}

void AboutWC::awakeFromNib() {
    using DarkImageName::prependDarkPrefixIfNeeded;
    m_backgroundView->setType(0);
    const QString logo = prependDarkPrefixIfNeeded(QStringLiteral("dark_QV"));
    // Drawn at the window's device pixel ratio, so the 128-pixel logo follows the screen's scale.
    m_logoImageView->setPixmap(
        ImageStore::pixmap(logo, QSizeF(kLogoSize, kLogoSize), devicePixelRatioF()));
    // Centred across: (380 − 128) / 2 = 126; it spans rows 28 to 155.
    m_logoImageView->setGeometry((width() - kLogoSize) / 2, 28, kLogoSize, kLogoSize);
    m_velquorLogoButton->setImage(prependDarkPrefixIfNeeded(QStringLiteral("www")));
    m_velquorLogoButton->setImagePosition(TitleButton::ImagePosition::ImageOnly);
    m_velquorLogoButton->sizeToFit();

    for (QLabel* label : {m_captionLabel, m_versionLabel, m_copyrightLabel})
        setTextColor(label, Palette::toolbarButtonsTextColor());
    m_versionLabel->setText(versionText(PromoManager::getAppVersion()));
    m_captionLabel->hide();
    // With the fixed height, 400 − 217 − 20 = 163, so the version line fills rows 163 to 182.
    m_versionLabel->setGeometry(0, height() - kVersionOriginY - kVersionHeight, width(),
                                kVersionHeight);
    m_copyrightLabel->setGeometry(0, m_versionLabel->geometry().bottom() + 8, width(), 18);

    m_productTourButton->sizeToFit();
    m_moreAppsButton->sizeToFit();
    const int gap = 28;
    // Both buttons are sized first, because the centred row's width is made of their widths plus
    // the gap.
    const int row = m_productTourButton->width() + gap + m_moreAppsButton->width();
    m_productTourButton->move((width() - row) / 2, 256);
    // right() is x + width − 1, so adding 1 and the gap starts this button exactly 28 pixels after
    // the first one ends.
    m_moreAppsButton->move(m_productTourButton->geometry().right() + 1 + gap, 256);
    // Centred across, with its bottom edge 40 pixels above the window's bottom.
    m_velquorLogoButton->move((width() - m_velquorLogoButton->width()) / 2,
                              height() - 40 - m_velquorLogoButton->height());
}

QString AboutWC::versionText(const QString& shortVersion) {
    return QStringLiteral("Version %1").arg(shortVersion);
}

// Each of the three pages is PromoManager's maker site address with a fixed path appended by plain
// string joining.
QUrl AboutWC::productTourURL() {
    return QUrl(PromoManager::getMakerSiteURL() + QStringLiteral("/halvenor/product-tour/"));
}

QUrl AboutWC::moreAppsURL() {
    return QUrl(PromoManager::getMakerSiteURL() + QStringLiteral("/products/"));
}

QUrl AboutWC::velquorURL() {
    return QUrl(PromoManager::getMakerSiteURL() + QStringLiteral("/"));
}

void AboutWC::productTourButtonPressed() {
    SharingService::openURL(productTourURL());
}

void AboutWC::moreAppsButtonPressed() {
    SharingService::openURL(moreAppsURL());
}

void AboutWC::velquorLinkButtonPressed() {
    SharingService::openURL(velquorURL());
}
