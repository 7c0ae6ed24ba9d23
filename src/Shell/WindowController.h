#pragma once

#include "Screens/ScreenProtocols.h"
#include "Shell/MainMenuDelegate.h"

#include <QPointer>
#include <QSize>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class AboutWC;
class ButtonWithTrackingArea;
class DuplicatesContainer;
class FoldersScanner;
class InterimScreenVC;
class MainMenu;
class PreferencesWC;
class QAction;
class QFileDialog;
class QMenu;
class QMenuBar;
class QSizeGrip;
class ResultsScreenMenu;
class ScanScreenVC;
class SelectDuplicatesVC;
class WelcomeScreenVC;
class WindowBackgroundView;

// How a screen enters or leaves: 0 slides from or to the left, 1 only fades, 2 slides from
// or to the right.
enum ScreenTransitionDirection : int {
    ScreenTransitionLeft = 0,
    ScreenTransitionFade = 1,
    ScreenTransitionRight = 2,
};

// The one main window. It shows exactly one flow screen at a time (welcome, interim, scan,
// results) inside its content view, slides and fades them in and out, resizes and centres
// itself for each, draws its own close, minimise and full-screen buttons, and runs the life
// of a scan: start, completion, rescan, new scan and the recent folders. Its menu bar is a
// MainMenu of its own, which reaches the window as its MainMenuDelegate.
//
// A screen exists exactly while its controller field is set: every hide step releases the
// controller (deleteLater) when its animation ends; every show step makes the controller
// only when the field is empty. Main thread only; all steps run through the animation
// clock.
class WindowController final : public QWidget,
                               public WelcomeScreenProtocolDelegate,
                               public InterimScreenProtocolDelegate,
                               public ScanScreenProtocolDelegate,
                               public MainMenuDelegate {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(WindowController)

public:
    static constexpr QSize kWelcomeSize{740, 550};
    static constexpr QSize kScanSize{990, 590};
    static constexpr QSize kMaximumResultsSize{2880, 1800};
    static constexpr int kScreenAnimationMs = 1000;
    static constexpr int kWindowAnimationMs = 500;
    static constexpr int kShowResultsDelayMs = 3000;
    static constexpr int kRestartScanDelayMs = 600;

    using Completion = std::function<void(bool)>;

    explicit WindowController(QWidget* parent = nullptr);
    ~WindowController() override;

    // Start-up of the window, after it is shown: centres it, titles the menu and shows the
    // welcome screen.
    void windowDidLoad();
    void moveWindowToScreenCenter();
    // |size| cut down to the available area of the window's screen: no screen's window is
    // larger than what the screen can show.
    QSize fittedSize(QSize size) const;
    // The window came onto another screen: the sizes the current screen asks for are fitted
    // again to the new one's available area, and the window is moved inside it.
    void screenDidChange();
    // Titles the application-menu items (MainMenu).
    void updateMenuItemsByTarget();

    // ---- Screens.
    void showWelcomeScreenFrom(int direction, Completion completion = {});
    void hideWelcomeScreenTo(int direction);
    void showInterimScreenFrom(int direction, Completion completion = {});
    void hideInterimScreenTo(int direction);
    void showScanScreenFrom(int direction, Completion completion = {});
    void hideScanScreenTo(int direction);
    void showSelectDuplicatesVCFrom(int direction);
    void hideSelectDuplicatesVCTo(int direction);
    void increaseWindowToSize(QSize size, bool resizable, Completion completion);
    void decreaseWindowAnimated(bool animated, Completion completion);

    void backToWelcomeScreen();
    void backToInterimScreen();
    void noDuplicatesMore();

    // InterimScreenProtocolDelegate.
    void backToWelcomeScreenFromInterimScreen() override;
    void showResultsFromInterimScreen() override;
    // ScanScreenProtocolDelegate.
    void backToWelcomeScreenFromScanScreen() override;
    void showResultsFromScanScreen() override;
    void cancelPendingRequests() override;
    // WelcomeScreenProtocolDelegate.
    // An all-out scan compares whole files; it never changes the stored preference, which
    // the scan reads beside it.
    void startScanFolders(const QStringList& paths, bool allOut = false) override;
    bool isAnyOtherWindowsOpened() const override;
    // The results screen's first help is on its way: not shown yet, while a scan runs, its
    // results are coming in or the results screen is up. A scan that found nothing shows no
    // help. The automatic promotional panel waits for it.
    bool firstHelpStillToCome() const;

    // ---- Scan life.
    void onScanCompleteWithResult(const std::shared_ptr<DuplicatesContainer>& container,
                                  const FoldersScanner* scanner);
    void clearScanner();
    void newScan() override;
    // |sender| is the menu item that asked, or none (the "RestartScan" notification, the
    // return from full screen). The all-out item makes the rescan all-out; the choice lives
    // with this rescan only.
    void restartScan(QAction* sender = nullptr) override;
    void performRestartScan();
    // Rebuilds the menu's recent-folders submenu (MainMenu).
    void updateRecentFoldersList();
    void pathMenuItemPressed(const QString& path) override;

    // ---- Window buttons and events.
    void customizeWindowControllButtons();
    void makeControllButtonsForemost();
    // The close button, Quit and a window manager's close (WindowControllerQuit.cpp): with
    // results on screen (a removal may be running) or a scan running, asks first; with the
    // review panel open, closes it instead.
    void tryToQuitApplication() override;
    // Quit without a question (a termination signal): a running scan stops, a running
    // removal stops once the copy in hand is done, and the event loop ends.
    void quitWithoutAsking();
    void zoomButtonHandler();
    void minimizeButtonPressed() override;
    void fullScreenAction() override;
    bool inFullScreenMode() const;
    void toggleFullScreen();
    void windowDidEnterFullScreen();
    void windowDidExitFullScreen();
    // Escape with no modifier: closes the review panel, else leaves full screen; false when
    // there was neither, and the key goes on to the screens.
    bool escapePressed();
    // Modifier keys changed to |modifierFlags| (the key tables' bits).
    void flagsChanged(quint32 modifierFlags);

    // ---- Sheets (WindowControllerSheets.cpp). A sheet is a window-modal dialog of this
    // window; it hangs from the window's top edge, centred, where this rule puts it.
    // |proposed| is in window coordinates (y up): the rectangle is lowered by 43 points while
    // the results screen's review panel is open, by 89 points on the results screen
    // otherwise (below its toolbar), and left as it is without a results screen.
    QRectF windowWillPositionSheetUsingRect(const QRectF& proposed) const;
    // Moves |sheet| to its place over this window.
    void positionSheet(QWidget* sheet) const;

    // ---- For the menu, the tests and the tools.
    WelcomeScreenVC* welcomeScreenController() const;
    InterimScreenVC* interimScreenController() const;
    ScanScreenVC* scanScreenController() const;
    SelectDuplicatesVC* selectDuplicatesController() const;
    // The results screen as the menu reaches it; null while it is not shown.
    ResultsScreenMenu* resultsScreenMenu() const override;
    FoldersScanner* scanner() const { return m_pScanner.get(); }
    // How many scans this window has started.
    int scansStarted() const { return m_scansStarted; }
    QWidget* contentView() const;
    ButtonWithTrackingArea* quitButton() const { return m_quitButton; }
    ButtonWithTrackingArea* minimizeButton() const { return m_minimizeButton; }
    ButtonWithTrackingArea* fullScreenButton() const { return m_fullScreenButton; }
    MainMenu* mainMenu() const { return m_mainMenu; }
    QMenuBar* menuBar() const;
    QStringList lastSelectedFolders() const override { return m_arrLastSelectedFolders; }
    QStringList selectedFoldersArray() const { return m_selectedFoldersArray; }
    bool isShowResultsPending() const;
    QSize windowSizeAfterScan() const { return m_windowSizeAfterScan; }

    // ---- The application's commands: About, preferences, cleanup tools, the maker's guide
    // and the updater (WindowControllerAppCommands.cpp). The Share menu and the support mail
    // are the menu's (MainMenu, WindowSharing).
    // Makes a new About window at every call and shows it.
    void showAboutScreen() override;
    AboutWC* aboutWindowController() const;
    // Makes a new preferences window at every call and shows it free, key and in front.
    // (Callers that want it modal, with a folder put into a list, use
    // PreferencesWC::beginSheet() and its addFolderTo... entry points.)
    void showPreferences() override;
    PreferencesWC* preferencesController() const;
    void checkForUpdates() override;
    // The promotional panel of cleanup tools, a sheet on this window (the menu item, the
    // congratulations screen's request).
    void macCleanUpToolsPressed() override;
    // The maker's guide to the application, in the browser.
    void helpButtonPressed() override;

    // ---- The main menu (WindowControllerMenuDelegate.cpp): what the menu reads of the
    // window, and the menu's entry points the tests and the tools reach through the window,
    // each handed to the MainMenu.
    void fillMenuState(MainMenuState& state) const override;
    quint32 modifierFlags() const override { return m_modifierFlags; }
    // The welcome screen would start a scan now (false without it), and starts it as its
    // own button does; nothing without it.
    bool welcomeCanStartScan() const;
    void startScanFromWelcomeScreen(QAction* sender) override;
    bool validateMenuItem(QAction* item);
    void validateMenu(QMenu* menu);
    QAction* menuItem(MenuCommand command) const;
    void performMenuCommand(MenuCommand command, QAction* sender);
    void selectDuplicatesInFoldersPressed();
    static void selectDuplicatesInFolderURLs(const QStringList& paths);
    QFileDialog* folderChooser() const;
    void setMenuStateAdjuster(std::function<void(MainMenuState&)> adjuster);

    // What ends the application; the tests put a recorder in its place.
    void setTerminateHandler(std::function<void()> handler) { m_terminate = std::move(handler); }

protected:
    // A window manager's close is the close button: it never closes the window by itself.
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class ScanListener;

    void buildWindowButtons();
    bool isAnySheetOpen() const;
    void layoutChrome();
    void setButtonsHovered(bool hovered);
    void disableFullScreenButton();
    void enableFullScreenButton();
    void runRestartAfterWindowShrank();
    // Starts the scan asked for by startScanFolders once its screen is in; nothing when
    // another scan was asked for since or the window let this one go.
    void startAskedScan(const std::shared_ptr<FoldersScanner>& scanner, bool allOut);
    // The results leave for good (a rescan, a new scan): the screen slides out as a picture
    // of itself, and the result it showed goes at once.
    void hideResultsForGoodTo(int direction);
    // The manager's result and what the results views remember of it go, and what they held
    // goes back to the system.
    void letPreviousResultGo();
    void askAndTerminate();
    // The rule of the close button; |windowIsKey| says whether the question may be asked.
    void requestQuit(bool windowIsKey);
    void terminate();
    QRect screenFrame() const;
    void animateWindowTo(const QRect& frame, int durationMs, std::function<void()> done);
    bool isSheetOfThisWindow(const QObject* object) const;

    // Screens.
    QPointer<WelcomeScreenVC> m_welcomeScreenController;
    QPointer<InterimScreenVC> m_interimScreenController;
    QPointer<ScanScreenVC> m_scanScreenController;
    QPointer<SelectDuplicatesVC> m_selectDuplicatesController;

    // Chrome.
    WindowBackgroundView* m_contentView = nullptr;
    ButtonWithTrackingArea* m_quitButton = nullptr;
    ButtonWithTrackingArea* m_minimizeButton = nullptr;
    ButtonWithTrackingArea* m_fullScreenButton = nullptr;
    // The menu bar and its commands; a child of this window, made with it.
    MainMenu* m_mainMenu = nullptr;
    QSizeGrip* m_sizeGrip = nullptr;
    // Where the left button went down on the background (global), while it is held and the
    // pointer has not yet gone a drag's distance.
    std::optional<QPoint> m_backgroundPress;
    // The minimum the current screen asks for before it is fitted to a screen, and whether
    // the window may grow past it.
    QSize m_wantedMinimum = kWelcomeSize;
    bool m_wantedResizable = false;
    quint32 m_modifierFlags = 0;

    // The running scan and the listener that tells this window its end.
    std::shared_ptr<FoldersScanner> m_pScanner;
    std::shared_ptr<ScanListener> m_pScanListener;
    quint64 m_showResultsRequest = 0;

    bool m_showWelcomeScreenAfterReturningFromFullscreen = false;
    bool m_showInterimScreenAfterReturningFromFullscreen = false;
    bool m_restartScanningAfterReturningFromFullscreen = false;
    // A restart is on its way to its scan (window shrinking, welcome screen, delay).
    bool m_restartInProgress = false;
    int m_scansStarted = 0;
    // The all-out choice of the rescan under way.
    bool m_bAllOutRescan = false;

    QStringList m_arrLastSelectedFolders;
    QSize m_windowSizeAfterScan{1200, 713};
    QStringList m_selectedFoldersArray;
    QPointer<AboutWC> m_aboutWC;
    QPointer<PreferencesWC> m_preferencesController;

    std::function<void()> m_terminate;
    // Set once the application is ending: every window may close from then on.
    bool m_bTerminating = false;
};
