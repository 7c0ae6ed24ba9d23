// The window background's type, the recent-folders menu and the folder bookmarks.
#include "Categories/AppNotification.h"
#include "Categories/Settings.h"
#include "LaidOutMarkup.h"
#include "Platform/KeyEvent.h"
#include "Platform/NotificationCenter.h"
#include "Platform/UserDefaults.h"
#include "Screens/ProgressBarScanner.h"
#include "Screens/ScanChartView.h"
#include "Screens/ScanScreenVC.h"
#include "Screens/WelcomeScreenVC.h"
#include "Shell/MainMenu.h"
#include "Shell/WindowBackgroundView.h"
#include "Shell/WindowController.h"
#include "TestSupport.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/FolderBookmarks.h"
#include "Toolkit/ImageStore.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"

#include <QApplication>
#include <QDir>
#include <QGraphicsEffect>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPalette>
#include <QPixmap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(WindowBackgroundViewTest, FollowsTheAnnouncedTypeAndReadsAMissingOneAsSimilars) {
    WindowBackgroundView view;
    EXPECT_EQ(view.type(), 0);
    AppNotification::CreateBackgroundTypeChangedNotificationWithType(3);
    EXPECT_EQ(view.type(), 3);
    NotificationCenter::defaultCenter().post(
        AppNotification::BackgroundTypeChangedNotificationName());
    EXPECT_EQ(view.type(), 4);
    view.setType(1);
    EXPECT_EQ(view.type(), 1);

    for (int type : {0, 1, 2})
        EXPECT_TRUE(WindowBackgroundView::paintsFlowBackground(type)) << type;
    for (int type : {3, 4, -1, 7})
        EXPECT_FALSE(WindowBackgroundView::paintsFlowBackground(type)) << type;

    // What shows is the opaque palette colour of each kind.
    view.resize(20, 20);
    for (int type : {0, 3}) {
        view.setType(type);
        const QImage image = view.grab().toImage();
        const QColor expected =
            type == 0 ? Palette::commonBackgroundColor() : Palette::categoryBackgroundColor();
        EXPECT_EQ(image.pixelColor(10, 10).rgb(), expected.rgb()) << type;
    }
}

TEST(WindowBackgroundViewTest, AnimationFamilyMovesItsValues) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    {
        WindowBackgroundView view;
        view.startAnimateBottomArcs();
        view.startAnimateUpLeftCircles();
        view.startAnimatePulsatingCircle();
        AnimationClock::instance().advance(33);
        EXPECT_FLOAT_EQ(view.arc1Angle(), 215 - 1.3f);
        EXPECT_FLOAT_EQ(view.arc2Angle(), 291);
        EXPECT_FLOAT_EQ(view.tempVal(), 0); // 31 is above 30: back to 0
        EXPECT_FLOAT_EQ(view.pulsatingRadius(), 262);
        AnimationClock::instance().advance(33); // above 260: the direction turns
        EXPECT_FLOAT_EQ(view.pulsatingRadius(), 260);
        view.stopAnimateBottomArcs();
        AnimationClock::instance().advance(33);
        EXPECT_FLOAT_EQ(view.arc2Angle(), 292);
    }
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

// A view that ends a fade fully opaque carries no effect: a disabled one left installed made
// the screen keep old panes' pixels after the results screen swapped its lists.
TEST(ScreenAnimationTest, AnOpaqueViewCarriesNoEffect) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    QWidget parent;
    parent.resize(200, 100);
    auto* pane = new QWidget(&parent);
    parent.show();

    ScreenAnimation::setAlphaValue(pane, 1.0);
    EXPECT_EQ(pane->graphicsEffect(), nullptr);
    ScreenAnimation::setAlphaValue(pane, 0.25);
    ASSERT_TRUE(pane->graphicsEffect());
    EXPECT_TRUE(pane->graphicsEffect()->isEnabled());
    EXPECT_DOUBLE_EQ(ScreenAnimation::alphaValue(pane), 0.25);

    bool done = false;
    ScreenAnimation::animate(pane, 1.0, std::nullopt, 300, [&done] { done = true; });
    AnimationClock::instance().advance(150);
    EXPECT_TRUE(pane->graphicsEffect()); // half way: still fading
    AnimationClock::instance().advance(200);
    EXPECT_TRUE(done);
    EXPECT_EQ(pane->graphicsEffect(), nullptr);
    EXPECT_DOUBLE_EQ(ScreenAnimation::alphaValue(pane), 1.0);

    // Out and back in again: the effect comes and goes with each fade.
    ScreenAnimation::animate(pane, 0.0, std::nullopt, 100);
    AnimationClock::instance().advance(200);
    EXPECT_DOUBLE_EQ(ScreenAnimation::alphaValue(pane), 0.0);
    ScreenAnimation::animate(pane, 1.0, std::nullopt, 100);
    AnimationClock::instance().advance(200);
    EXPECT_EQ(pane->graphicsEffect(), nullptr);
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

// A view that fades in inside a screen that is fading in itself is shown whole at once: an
// effect within an effect drew a window-sized picture per level on every frame, at the top
// of a large scan's memory. Its step still follows after the fade's time, and a view leaving
// inside a fading screen still fades out.
TEST(ScreenAnimationTest, AFadeInsideAFadingScreenDrawsNoPictureOfItsOwn) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    QWidget window;
    window.resize(300, 200);
    auto* screen = new QWidget(&window);
    auto* holder = new QWidget(screen);
    auto* pane = new QWidget(holder);
    auto* leaving = new QWidget(holder);
    window.show();

    ScreenAnimation::setAlphaValue(pane, 0.0);
    ScreenAnimation::setAlphaValue(screen, 0.0);
    ScreenAnimation::animate(screen, 1.0, std::nullopt, 300);
    bool done = false;
    ScreenAnimation::animate(pane, 1.0, std::nullopt, 200, [&done] { done = true; });
    ScreenAnimation::animate(leaving, 0.0, std::nullopt, 200);
    EXPECT_EQ(pane->graphicsEffect(), nullptr);
    EXPECT_DOUBLE_EQ(ScreenAnimation::alphaValue(pane), 1.0);
    AnimationClock::instance().advance(100);
    EXPECT_FALSE(done);
    EXPECT_EQ(pane->graphicsEffect(), nullptr);
    EXPECT_TRUE(screen->graphicsEffect());
    EXPECT_GT(ScreenAnimation::alphaValue(leaving), 0.0);
    EXPECT_LT(ScreenAnimation::alphaValue(leaving), 1.0);
    AnimationClock::instance().advance(150);
    EXPECT_TRUE(done);
    EXPECT_DOUBLE_EQ(ScreenAnimation::alphaValue(leaving), 0.0);
    AnimationClock::instance().advance(100);
    EXPECT_EQ(screen->graphicsEffect(), nullptr);

    // Once the screen is at rest, the same view fades as any other.
    ScreenAnimation::setAlphaValue(pane, 0.0);
    ScreenAnimation::animate(pane, 1.0, std::nullopt, 200);
    AnimationClock::instance().advance(100);
    EXPECT_GT(ScreenAnimation::alphaValue(pane), 0.0);
    EXPECT_LT(ScreenAnimation::alphaValue(pane), 1.0);
    AnimationClock::instance().advance(150);
    EXPECT_EQ(pane->graphicsEffect(), nullptr);
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

// A fading view is drawn at its opacity, children and all, from one picture kept for the
// whole fade: a new window-sized picture per frame, with the last one kept in a cache, put
// several at the top of a large scan's memory. A view faded out keeps no picture.
TEST(ScreenAnimationTest, AFadeDrawsEveryFrameIntoOnePicture) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Manual);
    QWidget window;
    window.resize(120, 80);
    auto* screen = new QWidget(&window);
    screen->setGeometry(0, 0, 120, 80);
    auto* child = new QWidget(screen);
    child->setGeometry(10, 10, 40, 40);
    child->setAutoFillBackground(true);
    const auto paint = [child](const QColor& color) {
        QPalette palette;
        palette.setColor(QPalette::Window, color);
        child->setPalette(palette);
    };
    paint(Qt::red);
    window.show();
    // The window as drawn over white, at a point of the child.
    const auto shown = [&window] {
        QImage picture(window.size(), QImage::Format_RGB32);
        picture.fill(Qt::white);
        window.render(&picture);
        return picture.pixelColor(30, 30);
    };

    EXPECT_EQ(shown(), QColor(Qt::red));
    ScreenAnimation::setAlphaValue(screen, 0.0);
    EXPECT_EQ(shown(), QColor(Qt::white));
    EXPECT_EQ(ScreenAnimation::fadePicture(screen), nullptr);
    ScreenAnimation::animate(screen, 1.0, std::nullopt, 400);
    AnimationClock::instance().advance(100);
    // A quarter of red over white: the red channel full, the others three quarters.
    EXPECT_NEAR(shown().green(), 191, 3);
    EXPECT_EQ(shown().red(), 255);
    const void* picture = ScreenAnimation::fadePicture(screen);
    ASSERT_NE(picture, nullptr);
    AnimationClock::instance().advance(200);
    EXPECT_NEAR(shown().green(), 64, 3);
    EXPECT_EQ(ScreenAnimation::fadePicture(screen), picture);
    // A change to the view shows on the next frame, drawn into the same picture.
    paint(Qt::blue);
    EXPECT_NEAR(shown().red(), 64, 3);
    EXPECT_EQ(shown().blue(), 255);
    EXPECT_EQ(ScreenAnimation::fadePicture(screen), picture);
    AnimationClock::instance().advance(200);
    EXPECT_EQ(screen->graphicsEffect(), nullptr);
    EXPECT_EQ(shown(), QColor(Qt::blue));

    ScreenAnimation::animate(screen, 0.0, std::nullopt, 100);
    AnimationClock::instance().advance(50);
    EXPECT_NEAR(shown().red(), 128, 3);
    EXPECT_NE(ScreenAnimation::fadePicture(screen), nullptr);
    AnimationClock::instance().advance(100);
    EXPECT_EQ(ScreenAnimation::fadePicture(screen), nullptr);
    EXPECT_EQ(shown(), QColor(Qt::white));
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

TEST(FolderBookmarksTest, PathsAreKeptUnderTheirOwnGroupAndNeverOverwriteASetting) {
    const QString hostile = QStringLiteral("KEY_last_ten_folders");
    Settings::setLastTenFolders({QStringLiteral("/x")});
    ASSERT_TRUE(FolderBookmarks::saveBookmarkForPath(hostile));
    EXPECT_EQ(Settings::lastTenFolders(), QStringList{QStringLiteral("/x")});
    EXPECT_EQ(FolderBookmarks::resolveBookmarkForPath(hostile), hostile);

    const QString nested = QStringLiteral("/home/u/a=b/c%d");
    ASSERT_TRUE(FolderBookmarks::saveBookmarkForPath(nested));
    EXPECT_EQ(FolderBookmarks::resolveBookmarkForPath(nested), nested);
    EXPECT_FALSE(FolderBookmarks::keyForPath(nested).mid(16).contains(QLatin1Char('/')));
    EXPECT_EQ(FolderBookmarks::resolveBookmarkForPath(QStringLiteral("/never/added")),
              std::nullopt);
    EXPECT_FALSE(FolderBookmarks::saveBookmarkForPath(QString()));
}

TEST(RecentFoldersTest, ExistingFolderIsDroppedOnTheWelcomeScreenAndAMissingOneLeavesTheList) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    QTemporaryDir root;
    const QString kept = root.path() + QStringLiteral("/kept");
    const QString gone = root.path() + QStringLiteral("/gone");
    ASSERT_TRUE(QDir().mkpath(kept));
    ASSERT_TRUE(QDir().mkpath(gone));
    FolderBookmarks::saveBookmarkForPath(kept);
    FolderBookmarks::saveBookmarkForPath(gone);
    Settings::setLastTenFolders({gone, kept});
    ASSERT_TRUE(QDir(gone).removeRecursively());

    QStringList dropped;
    int owner = 0;
    NotificationCenter::defaultCenter().addObserver(
        &owner, QStringLiteral("FileDropped"), [&](const Notification& note) {
            dropped << note.userInfo.value(QStringLiteral("path")).toString();
        });
    {
        WindowController window;
        window.pathMenuItemPressed(kept);
        EXPECT_EQ(dropped, QStringList{kept});
        EXPECT_EQ(window.findChild<QMessageBox*>(QStringLiteral("recentFolderMissing")), nullptr);

        window.pathMenuItemPressed(gone);
        EXPECT_EQ(dropped, QStringList{kept});
        auto* sheet = window.findChild<QMessageBox*>(QStringLiteral("recentFolderMissing"));
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->text(), QStringLiteral("Can\u2019t add folder \"gone\" to scan"));
        EXPECT_EQ(Settings::lastTenFolders(), QStringList{kept});
        EXPECT_EQ(FolderBookmarks::resolveBookmarkForPath(gone), gone); // the entry stays
    }
    NotificationCenter::defaultCenter().removeObserver(&owner);
    QApplication::processEvents();
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

TEST(RecentFoldersTest, NamesAreShownAsTheyAreInTheMenuAndTheQuestion) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    QTemporaryDir root;
    QByteArray chain;
    for (int i = 0; i < 17; ++i)
        chain += "<table><tr><td>";
    const QList<QByteArray> names{chain,     "<b>bold <h1>big",    "<img src=x.png>", "r&d",
                                  "a&amp;b", QByteArray(255, 'n'), "caf\xe9\xff"};
    QStringList paths;
    for (const QByteArray& name : names)
        paths << QFile::decodeName(QFile::encodeName(root.path()) + '/' + name);
    Settings::setLastTenFolders(paths);
    {
        WindowController window;
        MainMenu* menu = window.mainMenu();
        ASSERT_NE(menu, nullptr);
        menu->updateRecentFoldersList();
        QStringList shown;
        for (const QAction* item : menu->recentFoldersMenuItem->menu()->actions()) {
            // What the menu draws: "&&" is an '&', any other '&' marks a shortcut letter.
            QString title;
            const QString text = item->text();
            for (qsizetype i = 0; i < text.size(); ++i) {
                if (text[i] == u'&' && i + 1 < text.size())
                    ++i;
                title += text[i];
            }
            shown << title;
        }
        EXPECT_EQ(shown, paths);

        // Each folder is gone: the question names it as it is, at once.
        for (const QString& path : paths) {
            SCOPED_TRACE(path.toStdString());
            window.pathMenuItemPressed(path);
            auto* sheet = window.findChild<QMessageBox*>(QStringLiteral("recentFolderMissing"));
            ASSERT_NE(sheet, nullptr);
            (void)sheet->grab();
            // The name laid out as markup held the main thread for seconds: none of the
            // question's texts lays out any.
            for (const QLabel* text : sheet->findChildren<QLabel*>())
                EXPECT_EQ(markupLaidOut(text->text(), text->textFormat()).toStdString(), "");
            const auto* label = sheet->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            EXPECT_EQ(label->textFormat(), Qt::PlainText);
            EXPECT_EQ(label->text(), QStringLiteral("Can\u2019t add folder \"%1\" to scan")
                                         .arg(QFileInfo(path).fileName()));
            delete sheet;
        }
    }
    QApplication::processEvents();
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

} // namespace

namespace {

TEST(ShellImagesTest, EveryPictureTheShellAndItsScreensAskForResolves) {
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    ImageStore::resetRequestedNames();
    {
        WindowController window;
        window.show();
        window.windowDidLoad();
        window.flagsChanged(KeyEvent::OptionKeyMask);
        window.flagsChanged(0);
        window.grab();
        ScanScreenVC scan;
        scan.awakeFromNib();
        ScanChartView& chart = *scan.scanChartView();
        for (int i = 0; i < ScanChartView::kBarCount; ++i)
            chart.setSize(i, 1000 * (i + 1));
        chart.updateScannedFilesValuesAnimated();
        for (int i = 0; i < 50; ++i)
            AnimationClock::instance().flush();
        scan.progressBar()->setProgress(0.5f);
        scan.progressBar()->show();
        scan.resize(990, 590);
        scan.grab();
        scan.progressBar()->setProgress(1.0f);
        scan.grab();
        WelcomeScreenVC welcome;
        welcome.awakeFromNib();
        welcome.startScanButtonPulse();
        welcome.grab();
    }
    const QStringList requested = ImageStore::requestedNames();
    EXPECT_GE(requested.size(), 20);
    for (const QString& name : requested)
        EXPECT_TRUE(ImageStore::contains(name)) << name.toStdString();
    QApplication::processEvents();
    AnimationClock::instance().setMode(AnimationClock::Mode::Real);
}

} // namespace
