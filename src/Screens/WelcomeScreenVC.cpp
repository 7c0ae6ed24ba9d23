/*
 * Lets the user gather folders in a cover-flow list and start a scan of them. m_foldersArray holds
 * one entry map per folder and is the list itself. The file dialog, dropped files, removals and
 * restored paths all change it, and each change is followed by reloadFlowView and
 * checkFoldersCount. Those refresh the flow view, the count label, the scan button and the help
 * line under the buttons. awakeFromNib registers notification observers that route drops,
 * removals, key presses and menu commands into the same methods, and the destructor removes them.
 * startScanButtonPressed hands the folder paths to the delegate once and then keeps the scan
 * button off.
 */
#include "WelcomeScreenVC.h"

#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "Platform/KeyEvent.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Promo/ZembrookDialogWC.h"
#include "Screens/ScreenProtocols.h"
#include "Screens/WelcomeScreenView.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/CoverFlowAccessoryController.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/FolderBookmarks.h"
#include "Toolkit/FolderEntry.h"
#include "Toolkit/FolderLabelView.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/MBCoverFlowView.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"
#include "Toolkit/ShownText.h"
#include "Toolkit/ViewShadow.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QListView>
#include <QTreeView>

namespace {

constexpr int kScreenWidth = 740;
constexpr int kScreenHeight = 550;
constexpr int kHelpTextSize = 13;
// Frames are fixed positions in the 740 x 550 design, in m_view's coordinates, and do not move
// when the screen is resized.
constexpr QRect kLogoFrame(245, 34, 250, 44);
constexpr QRect kFlowFrame(20, 86, 700, 298);
constexpr QRect kFolderCountFrame(280, 392, 180, 26);
constexpr QRect kAddButtonFrame(214, 430, 150, 40);
constexpr QRect kScanButtonFrame(376, 430, 150, 40);
constexpr QRect kZembrookFrame(664, 34, 52, 44);

QString dark(const QString& name) {
    return DarkImageName::prependDarkPrefixIfNeeded(name);
}

// Each piece is escaped for the rich-text labels, so only the inserted bold tags act as markup.
QString boldMiddle(const QString& first, const QString& bold, const QString& last) {
    return ShownText::escaped(first) + QStringLiteral("<b>") + ShownText::escaped(bold) +
           QStringLiteral("</b>") + ShownText::escaped(last);
}

QLabel* makeHelpLabel(QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::RichText);
    label->setFont(Fonts::fontWithName(QStringLiteral("HelveticaNeue"), kHelpTextSize));
    QPalette colours = label->palette();
    colours.setColor(QPalette::WindowText, Palette::toolbarButtonsTextColor());
    label->setPalette(colours);
    return label;
}

// A button gets four looks named from one base: base for normal, base_hover, and base_click for
// pressed, each passed through dark.
void setImages(ButtonWithTrackingArea* button, const QString& base) {
    button->setImage(dark(base));
    button->setMainImage(dark(base));
    button->setHoveredImage(dark(base + QStringLiteral("_hover")));
    button->setAlternateImage(dark(base + QStringLiteral("_click")));
}

} // namespace

WelcomeScreenVC::WelcomeScreenVC(QWidget* parent) : QWidget(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_view = new WelcomeScreenView(this);
    m_logoImageView = new QLabel(m_view);
    m_flowView = new MBCoverFlowView(m_view);
    m_flowView->setObjectName(QStringLiteral("flowView"));
    m_folderCountView = new FolderLabelView(m_view);
    // The count text fills its rounded view and is hidden with it when the list is empty.
    m_foldersCountLabel = new QLabel(m_folderCountView);
    m_foldersCountLabel->setAlignment(Qt::AlignCenter);
    m_foldersCountLabel->setFont(Fonts::font(13, Fonts::Weight::Medium));
    m_addButton = new ButtonWithTrackingArea(m_view);
    m_addButton->setObjectName(QStringLiteral("addButton"));
    m_scanButton = new ButtonWithTrackingArea(m_view);
    m_scanButton->setObjectName(QStringLiteral("scanButton"));
    m_zembrookButton = new ButtonWithTrackingArea(m_view);
    m_zembrookButton->setObjectName(QStringLiteral("zembrookButton"));
    m_statusLabelPart1 = makeHelpLabel(m_view);
    // The first help piece never changes. Pieces two and three are filled and placed by
    // customizeStatusLabelForNoFolders.
    m_statusLabelPart1->setText(QStringLiteral("Use"));
    m_statusLabelPart2 = makeHelpLabel(m_view);
    m_statusLabelPart3 = makeHelpLabel(m_view);
    m_statusLabelImageView = new AddFolderView(m_view);
    connect(m_addButton, &QAbstractButton::clicked, this, [this] { addFolderButtonPressed(); });
    connect(m_scanButton, &QAbstractButton::clicked, this, [this] { startScanButtonPressed(); });
    connect(m_zembrookButton, &QAbstractButton::clicked, this, [this] { zembrookButtonPressed(); });
    // A keyboard user reaches the buttons with Tab after the folders.
    TitleButton::takeTabFocusInside(this);
    resize(kScreenWidth, kScreenHeight);
    layoutViews();
}

// The observers' callbacks hold this pointer, so they are removed before the screen is destroyed.
WelcomeScreenVC::~WelcomeScreenVC() {
    NotificationCenter::defaultCenter().removeObserver(this);
}

void WelcomeScreenVC::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layoutViews();
}

void WelcomeScreenVC::layoutViews() {
    // Only the backdrop follows the widget's size; every other child keeps its design frame.
    m_view->setGeometry(rect());
    m_logoImageView->setGeometry(kLogoFrame);
    m_flowView->setGeometry(kFlowFrame);
    m_folderCountView->setGeometry(kFolderCountFrame);
    m_foldersCountLabel->setGeometry(m_folderCountView->rect());
    m_addButton->setGeometry(kAddButtonFrame);
    m_scanButton->setGeometry(kScanButtonFrame);
    m_zembrookButton->setGeometry(kZembrookFrame);
}

void WelcomeScreenVC::awakeFromNib() {
    m_addButton->setTrackingEnabled(true);
    setImages(m_addButton, QStringLiteral("btn_add"));
    m_scanButton->setTrackingEnabled(true);
    setImages(m_scanButton, QStringLiteral("btn_scan"));
    m_zembrookButton->setTrackingEnabled(true);
    m_zembrookButton->setImage(dark(QStringLiteral("Cleanup")));
    m_zembrookButton->setMainImage(dark(QStringLiteral("Cleanup")));
    m_zembrookButton->setHoveredImage(dark(QStringLiteral("Cleanup_select")));
    m_zembrookButton->setAlternateImage(dark(QStringLiteral("Cleanup_click")));

    // Each appearance is counted. The extra button stays hidden on the first two appearances
    // (counts 0 and 1) and shows from the third on.
    const quint64 appearances = Settings::welcomeScreenAppearanceCount();
    m_zembrookButton->setVisible(appearances >= 2);
    Settings::setWelcomeScreenAppearanceCount(appearances + 1);

    m_logoImageView->setPixmap(ImageStore::pixmap(dark(QStringLiteral("welcome_logo")),
                                                  kLogoFrame.size(), devicePixelRatioF()));
    // Starts with an empty list and no open dialog; the folders are loaded at the end of this
    // method.
    m_foldersArray.clear();
    m_openDialogOnScreen = false;

    // The selected folder's name under the cards, truncated in the middle when long.
    m_flowView->setAccessoryController(new FolderNameAccessoryController(true, this));
    m_flowView->setImageKeyPath(FolderEntry::kImage);
    m_flowView->setShowsScrollbar(true);

    auto& center = NotificationCenter::defaultCenter();
    center.addObserver(this, QStringLiteral("FileDropped"), [this](const Notification& note) {
        loadFilesByPath(note.userInfo.value(QStringLiteral("path")).toString());
    });
    center.addObserver(this, QStringLiteral("FileRemoved"), [this](const Notification& note) {
        // A removal that carries no user info clears the whole list.
        fileRemoved(note.hasUserInfo ? &note.userInfo : nullptr);
    });
    center.addObserver(this, AppNotification::AddFolderNotificationName(),
                       [this](const Notification&) { addFolderButtonPressed(); });
    center.addObserver(this, AppNotification::KeyPressedNotificationName(),
                       [this](const Notification& note) {
                           keyPressed(AppNotification::GetKeyCodeFromNotification(note));
                       });
    center.addObserver(this, AppNotification::StartScanNotificationName(),
                       [this](const Notification&) { startScanButtonPressed(); });
    center.addObserver(this, QStringLiteral("MainMenuIsActive"),
                       [this](const Notification&) { setScanButtonNormalState(); });

    QPalette colours = m_foldersCountLabel->palette();
    colours.setColor(QPalette::WindowText, Palette::chooseFoldersToScanColor());
    m_foldersCountLabel->setPalette(colours);
    // Sets the label, the scan button and the help line for the list as it stands before folders
    // are loaded.
    checkFoldersCount();

    ViewShadow::attach(m_flowView, QColor(0, 0, 0, 128), 1.0, MBCoverFlowView::kCornerRadius);

    // Paths handed in before this call are restored once and then dropped. Without them a null
    // path clears the list and shows it empty.
    if (!m_pathsArray.isEmpty()) {
        restoreFoldersInFlowViewAfterStopScanButtonPressed(m_pathsArray);
        m_pathsArray.clear();
    } else {
        loadFilesByPath(QString());
    }
}

// ---- The list.

QVariantMap WelcomeScreenVC::folderEntryForPath(const QString& path) {
    // Builds the entry map for one path. An empty map means no picture could be found, and callers
    // then skip the folder.
    const QFileInfo info(path);
    // Cards are drawn at twice their size on sharp screens, so the icon is taken at 2x.
    constexpr qreal kRatio = 2.0;
    QPixmap image = QFileIconProvider().icon(info).pixmap(QSize(kIconSize, kIconSize), kRatio);
    // Without an icon theme the platform has no folder picture; ours stands in.
    if (image.isNull())
        image = ImageStore::pixmap(QStringLiteral("dark_folder_icon"), QSizeF(kIconSize, kIconSize),
                                   kRatio);
    if (image.isNull())
        return {};
    QImage picture = image.toImage();
    // The picture is scaled to fit a square of twice kIconSize pixels. Keeping the aspect ratio, a
    // non-square icon comes out smaller on one side.
    const QSize pixels(qRound(kIconSize * kRatio), qRound(kIconSize * kRatio));
    if (picture.size() != pixels)
        picture = picture.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    picture.setDevicePixelRatio(kRatio);
    QString name = info.fileName();
    // A path ending in a separator has an empty fileName. "/" keeps "/" as its name; "/Users/x/"
    // falls back to QDir's dirName, "x".
    if (name.isEmpty())
        name = path == QLatin1String("/") ? QStringLiteral("/") : QDir(path).dirName();
    return FolderEntry::make(picture, name, path);
}

// Moves the path to the front without duplicating it, then cuts the list to kRecentFoldersCount.
// Adding "b" to ["a", "b", "c"] gives ["b", "a", "c"].
QStringList WelcomeScreenVC::addPathToRecentList(QStringList recent, const QString& path) {
    recent.removeOne(path);
    recent.prepend(path);
    if (recent.size() > kRecentFoldersCount)
        recent = recent.mid(0, kRecentFoldersCount);
    return recent;
}

QFileDialog* WelcomeScreenVC::openPanel() const {
    return m_openPanel;
}

QStringList WelcomeScreenVC::folderPaths() const {
    QStringList paths;
    // Paths come out in list order, which is also the order handed to the scan.
    for (const QVariantMap& entry : m_foldersArray)
        paths << entry.value(QStringLiteral("path")).toString();
    return paths;
}

void WelcomeScreenVC::loadFilesByPath(const QString& path) {
    // A null path is the signal to empty the list, not a folder to add.
    if (path.isNull()) {
        m_foldersArray.clear();
        reloadFlowView();
        return;
    }
    const qsizetype listed = folderPaths().indexOf(path);
    // A folder already listed is selected rather than added twice.
    if (listed >= 0) {
        selectFolderByIndex(int(listed));
    } else {
        const QString extension = QFileInfo(path).suffix();
        // A name with an extension of app or cannedSearch is not added.
        const bool refused =
            QFileInfo(path).fileName().contains(QLatin1Char('.')) &&
            (extension == QLatin1String("app") || extension == QLatin1String("cannedSearch"));
        if (!refused) {
            const QVariantMap entry = folderEntryForPath(path);
            if (!entry.isEmpty()) {
                Settings::setLastTenFolders(addPathToRecentList(Settings::lastTenFolders(), path));
                // New folders go to the front and become the selection before the flow view is
                // reloaded.
                m_foldersArray.prepend(entry);
                selectFolderByIndex(0);
            }
        }
    }
    // A bookmark is saved for every non-null path, including refused and already listed ones.
    FolderBookmarks::saveBookmarkForPath(path);
    reloadFlowView();
    checkFoldersCount();
}

void WelcomeScreenVC::restoreFoldersInFlowViewAfterStopScanButtonPressed(const QStringList& paths) {
    // Each path goes to the front, so the last one ends up first: ["a", "b"] shows b before a.
    for (const QString& path : paths)
        loadFilesByPath(path);
}

void WelcomeScreenVC::fileRemoved(const QVariantMap* userInfo) {
    if (userInfo) {
        // A map without "index" reads as 0. An index outside the list is ignored, and nothing is
        // reloaded.
        const int index = userInfo->value(QStringLiteral("index")).toInt();
        if (index < 0 || index >= m_foldersArray.size())
            return;
        m_foldersArray.removeAt(index);
    } else {
        m_foldersArray.clear();
    }
    reloadFlowView();
    checkFoldersCount();
}

int WelcomeScreenVC::selectedIndex() const {
    // -1 stands for no selection when the list is empty, whatever the flow view still reports.
    if (m_foldersArray.isEmpty())
        return -1;
    return int(m_flowView->selectionIndex());
}

void WelcomeScreenVC::selectFolderByIndex(int index) {
    m_flowView->selectFolderByIndex(index);
}

void WelcomeScreenVC::reloadFlowView() {
    m_flowView->setContent(m_foldersArray);
}

// ---- Folder chooser.

void WelcomeScreenVC::addFolderButtonPressed() {
    // Opening the chooser ends the all-out mode and restores the normal scan button.
    if (m_bOptionPressed) {
        m_bOptionPressed = false;
        setScanButtonNormalState();
    }
    // Only one chooser at a time, and none while the delegate reports another window open.
    if (m_openDialogOnScreen || (m_delegate && m_delegate->isAnyOtherWindowsOpened()))
        return;
    auto* panel = new QFileDialog(window(), QStringLiteral("Select folders to search duplicates"));
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    // Only the toolkit's own dialog lets several folders be chosen at once.
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    QDir::Filters filters = QDir::AllDirs | QDir::NoDotAndDotDot;
    if (Settings::scanInHiddenFolders())
        filters |= QDir::Hidden;
    panel->setFilter(filters);
    // The dialog's list view named "listView" and all of its tree views accept several folders at
    // once.
    for (auto* view : panel->findChildren<QListView*>(QStringLiteral("listView")))
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    for (auto* view : panel->findChildren<QTreeView*>())
        view->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The home folder is offered the first time only; later dialogs keep their default directory.
    if (Settings::showUserDirectoryAtFirstTime()) {
        panel->setDirectory(QDir::homePath());
        Settings::setShowUserDirectoryAtFirstTime(false);
    }
    panel->setWindowModality(Qt::WindowModal);
    // The dialog is modal to this window and deletes itself when closed.
    panel->setAttribute(Qt::WA_DeleteOnClose);
    m_openPanel = panel;
    m_openDialogOnScreen = true;
    // The guard lets the dialog finish safely after the screen itself is gone.
    QPointer<WelcomeScreenVC> self = this;
    connect(panel, &QFileDialog::finished, panel, [self, panel](int result) {
        if (!self)
            return;
        if (result == QDialog::Accepted) {
            for (const QString& path : panel->selectedFiles())
                self->loadFilesByPath(path);
        }
        // Cleared on every result, Cancel included, so the chooser can be opened again.
        self->m_openDialogOnScreen = false;
    });
    panel->open();
}

// ---- Starting.

void WelcomeScreenVC::startScanButtonPressed(QAction* sender) {
    // All-out mode comes from a held option key or from the menu item with that exact title, and
    // is read before the gate is checked.
    const bool allOut =
        m_bOptionPressed || (sender && sender->text() == QLatin1String("All-out Scan"));
    if (!canStartScan())
        return;
    const QStringList paths = folderPaths();
    // The gate closes even without a delegate, so a screen can start at most one scan.
    closeScanGate();
    if (m_delegate)
        m_delegate->startScanFolders(paths, allOut);
}

bool WelcomeScreenVC::isScanButtonEnabled() const {
    return !m_scanButton->disabled();
}

bool WelcomeScreenVC::canStartScan() const {
    // Blocked after a start, while the chooser is open, or with no folders.
    return !m_scanStarted && !m_openDialogOnScreen && !m_foldersArray.isEmpty();
}

void WelcomeScreenVC::closeScanGate() {
    // m_scanStarted is never reset here, which keeps the button off until the screen is replaced.
    m_scanStarted = true;
    m_scanButton->setDisabled(true);
    m_scanButton->setTrackingEnabled(false);
}

bool WelcomeScreenVC::checkFoldersCount() {
    const auto count = m_foldersArray.size();
    const bool any = count > 0;
    if (any)
        m_foldersCountLabel->setText(count == 1 ? QStringLiteral("%1 folder added").arg(count)
                                                : QStringLiteral("%1 folders added").arg(count));
    else
        m_foldersCountLabel->setText(QStringLiteral("Add folders to scan"));
    m_folderCountView->setVisible(any);
    // After a start the button stays off whatever the list does, until the screen goes.
    if (!m_scanStarted) {
        ScreenAnimation::setAlphaValue(m_scanButton, any ? 1.0 : 0.5);
        m_scanButton->setDisabled(!any);
        m_scanButton->setTrackingEnabled(any);
    }
    customizeStatusLabelForNoFolders(!any);
    return any;
}

void WelcomeScreenVC::customizeStatusLabelForNoFolders(bool noFolders) {
    // Origins are bottom-up in the screen's layout; every piece is one line of the help
    // font high, so rich and plain pieces share their baseline.
    const int lineHeight = QFontMetrics(m_statusLabelPart2->font()).height();
    auto place = [this, lineHeight](QWidget* widget, int x, int y) {
        if (auto* label = qobject_cast<QLabel*>(widget))
            label->adjustSize();
        const int h = qobject_cast<QLabel*>(widget) ? lineHeight : widget->height();
        widget->setGeometry(x, height() - y - h, widget->width(), h);
    };
    // With no folders the help is one line starting at x 24. With folders it starts at x 79 and
    // adds a second line, 12 up from the bottom, about starting the scan.
    if (noFolders) {
        m_statusLabelPart2->setText(
            boldMiddle(QStringLiteral("button, Drag&Drop folders or use "), QStringLiteral("Enter"),
                       QStringLiteral(" shortcut to add folders to search duplicates")));
        place(m_statusLabelPart1, 24, 32);
        m_statusLabelImageView->resize(m_statusLabelImageView->sizeHint());
        place(m_statusLabelImageView, 60, 31);
        // Piece two starts 5 pixels right of the folder image, so its position follows the image's
        // size.
        place(m_statusLabelPart2, m_statusLabelImageView->geometry().right() + 5, 33);
        m_statusLabelPart3->hide();
    } else {
        // Written already escaped because this piece skips boldMiddle and the label shows rich
        // text.
        m_statusLabelPart2->setText(QStringLiteral("button or Drag&amp;Drop folders to add folders "
                                                   "to search duplicates."));
        m_statusLabelPart3->setText(boldMiddle(QStringLiteral("Press "), QStringLiteral("Enter"),
                                               QStringLiteral(" to start searching")));
        place(m_statusLabelPart1, 79, 32);
        m_statusLabelImageView->resize(m_statusLabelImageView->sizeHint());
        place(m_statusLabelImageView, 115, 31);
        place(m_statusLabelPart2, m_statusLabelImageView->geometry().right() + 5, 32);
        place(m_statusLabelPart3, 79, 12);
        m_statusLabelPart3->show();
    }
}

// Gives the help as plain text: the shown pieces joined by spaces, with the bold tags removed and
// "&amp;" turned back into "&".
QString WelcomeScreenVC::helpText() const {
    QStringList parts{m_statusLabelPart1->text(), m_statusLabelPart2->text()};
    // Piece three counts only when it would be visible with this screen, so the no-folders help
    // leaves it out.
    if (m_statusLabelPart3->isVisibleTo(this))
        parts << m_statusLabelPart3->text();
    QString text = parts.join(QLatin1Char(' '));
    text.remove(QStringLiteral("<b>"));
    text.remove(QStringLiteral("</b>"));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
    return text;
}

// ---- Looks.

void WelcomeScreenVC::setScanButtonNormalState() {
    setImages(m_scanButton, QStringLiteral("btn_scan"));
    m_scanButton->setToolTip(QStringLiteral("Find duplicates"));
}

void WelcomeScreenVC::setScanButtonScanAllState() {
    setImages(m_scanButton, QStringLiteral("btn_scan_all"));
    m_scanButton->setToolTip(
        QStringLiteral("Start searching duplicates in all-out mode. It will be slower."));
}

void WelcomeScreenVC::flagsChanged(quint32 modifierFlags) {
    // Holding option switches the scan button to all-out looks, and the flag is read by
    // startScanButtonPressed.
    if (modifierFlags & KeyEvent::OptionKeyMask) {
        setScanButtonScanAllState();
        m_bOptionPressed = true;
    } else {
        setScanButtonNormalState();
        m_bOptionPressed = false;
    }
}

// Four one-shot timers 100 ms apart flash the all-out hover image twice, ending on the normal
// image after 400 ms.
void WelcomeScreenVC::startScanButtonPulse() {
    auto& clock = AnimationClock::instance();
    const QString allHover = dark(QStringLiteral("btn_scan_all_hover"));
    const QString normal = dark(QStringLiteral("btn_scan"));
    clock.after(100, this, [this, allHover] { m_scanButton->setImage(allHover); });
    clock.after(200, this, [this, normal] { m_scanButton->setImage(normal); });
    clock.after(300, this, [this, allHover] { m_scanButton->setImage(allHover); });
    clock.after(400, this, [this, normal] { m_scanButton->setImage(normal); });
}

void WelcomeScreenVC::keyPressed(quint16 keyCode) {
    // Only key code 36 acts: it starts a scan when folders are listed and opens the chooser
    // otherwise.
    if (keyCode != 36)
        return;
    if (!m_foldersArray.isEmpty())
        startScanButtonPressed();
    else
        addFolderButtonPressed();
}

void WelcomeScreenVC::zembrookButtonPressed() {
    ZembrookDialogWC::pleaseShowWindow();
}
