/*
 * Tests the General preferences pane and its minimum-size slider. Slider positions run from 0 to
 * 100, with ticks at kThird and kTwoThirds for 1 MB and 10 MB; 100 stands for 200 MB and comes out
 * as 200000032 bytes. The mapping tests check both directions, clamping and a 1 MiB round trip.
 * The pane tests check that opening panes writes nothing and that moving the slider snaps to close
 * ticks. They also check that the automatic choice only dims the slider, and that changes after a
 * scan has started raise the next-scan notice.
 */
#include "PreferencesFixture.h"

#include "Preferences/PreferencesAutoSelectView.h"
#include "Preferences/PreferencesExcludeListView.h"
#include "Preferences/PreferencesGeneralView.h"
#include "Preferences/PreferencesMainView.h"
#include "Preferences/PreferencesWC.h"
#include "Toolkit/CommonBlackButton.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QRadioButton>
#include <QSlider>

#include <cmath>

namespace {

using General = PreferencesGeneralView;
using GeneralPaneTest = PreferencesFixture;

// Out-of-range positions clamp: -5 gives 0 and 150 gives the same 200000032 bytes as 100.
TEST(GeneralPaneMappingTest, SliderPositionsMapToSizesInSinglePrecision) {
    struct Case {
        float position;
        std::uint64_t bytes;
    } cases[] = {
        {0.0f, 0},           {General::kThird, 1000000}, {General::kTwoThirds, 10000000},
        {100.0f, 200000032}, // the single-precision result for 200 MB
        {-5.0f, 0},          // clamped
        {150.0f, 200000032},
    };
    for (const Case& c : cases)
        EXPECT_EQ(General::convertFromSliderValueToFileSize(c.position), c.bytes) << c.position;
}

TEST(GeneralPaneMappingTest, SizesMapBackToPositions) {
    EXPECT_FLOAT_EQ(General::convertFromFileSizeToSliderValue(0), 0.0f);
    EXPECT_FLOAT_EQ(General::convertFromFileSizeToSliderValue(1000000), General::kThird);
    EXPECT_FLOAT_EQ(General::convertFromFileSizeToSliderValue(10000000), General::kTwoThirds);
    // 500,000,000 bytes lies above the 200 MB top and maps to the slider's end, 100.
    EXPECT_FLOAT_EQ(General::convertFromFileSizeToSliderValue(500000000), 100.0f);
    // A stored 1 MiB lies just past the 1 MB tick and survives the round trip.
    const float position = General::convertFromFileSizeToSliderValue(1048576);
    // 1,048,576 bytes is 48,576 past the 1 MB tick, so its position lies just above kThird.
    EXPECT_NEAR(position, 33.513245f, 1e-5f);
    // The exact stored size comes back from the position, so showing a stored size does not shift
    // it.
    EXPECT_EQ(General::convertFromSliderValueToFileSize(position), 1048576u);
}

// The sizes 1048576 and 500000000 sit off the ticks and above the top. Opening and showing every
// pane must not snap them to 1000000 or clamp them to 200000032, with either choice of automatic
// size, and must leave the settings file unchanged.
TEST_F(GeneralPaneTest, OpeningAndShowingEveryPaneWritesNothing) {
    struct Case {
        bool automatic;
        std::uint64_t size;
    } cases[] = {{true, 1048576}, {false, 1048576}, {false, 500000000}, {true, 500000000}};
    for (const Case& c : cases) {
        Settings::setDefineMinimalDuplicatesFileSizeAutomatically(c.automatic);
        Settings::setMinDuplicatesFileSize(c.size);
        Settings::setExcludeExtensions({QStringLiteral(".a"), QStringLiteral(".b")});
        Settings::setAutoNeverSelectFolders({});
        const QByteArray before = settingsFileBytes();
        // A non-empty file makes the byte comparison after the window closes meaningful.
        ASSERT_FALSE(before.isEmpty());
        {
            PreferencesWC window;
            window.show();
            PreferencesMainView* view = window.mainView();
            view->showExcludeListView();
            view->excludeListView()->selectType(2);
            view->showAutoSelectView();
            view->autoSelectView()->selectType(1);
            view->showRemoveView();
            view->showGeneralView();
        }
        // The window is already destroyed here, so anything written while closing would show in
        // this comparison.
        EXPECT_EQ(settingsFileBytes(), before) << c.automatic << " " << c.size;
        EXPECT_EQ(Settings::minDuplicatesFileSize(), c.size);
    }
}

TEST_F(GeneralPaneTest, MovingTheSliderSnapsToCloseTicksAndStoresTheSize) {
    Settings::setDefineMinimalDuplicatesFileSizeAutomatically(false);
    // The default size is the 1 MB mark's own: the slider stands on the mark and reads it.
    {
        PreferencesWC window;
        PreferencesGeneralView* pane = window.mainView()->generalView();
        EXPECT_EQ(pane->sliderDescription()->text(), QStringLiteral("1\u00A0MB"));
        EXPECT_FLOAT_EQ(pane->sliderValue(), General::kThird);
    }
    // A size stored between the marks is shown as stored, not snapped, until the slider moves.
    Settings::setMinDuplicatesFileSize(1048576);
    PreferencesWC window;
    PreferencesGeneralView* pane = window.mainView()->generalView();
    // 1,048,576 bytes reads as 1.05 MB: decimal megabytes to two places, with a non-breaking space
    // before the unit.
    EXPECT_EQ(pane->sliderDescription()->text(), QStringLiteral("1.05\u00A0MB"));
    struct Case {
        float moved;
        float shown;
        std::uint64_t stored;
        const char* text;
    } cases[] = {
        {33.5f, General::kThird, 1000000, "1\u00A0MB"},
        {0.6f, 0.0f, 0, "All files"},
        {99.2f, 100.0f, 200000032, "200\u00A0MB"},
        {50.0f, 50.0f, 5500000, "5.5\u00A0MB"},
    };
    // 33.5 and 0.6 lie close to the 1 MB tick and to 0, so they snap. 99.2 snaps to 100 and stores
    // 200000032. 50 is near no tick and stays, storing 5,500,000 bytes, halfway from 1 MB to 10
    // MB.
    for (const Case& c : cases) {
        pane->setSliderValue(c.moved);
        // After each position is set, the change handler is called by hand.
        pane->onDuplicatesFileSizeSliderValueChanged();
        EXPECT_FLOAT_EQ(pane->sliderValue(), c.shown) << c.moved;
        EXPECT_EQ(Settings::minDuplicatesFileSize(), c.stored) << c.moved;
        EXPECT_EQ(pane->sliderDescription()->text(), QString::fromUtf8(c.text)) << c.moved;
    }
    // The toolkit slider's own moves reach the same path.
    pane->duplicatesMinimalSizeSlider()->setValue(pane->duplicatesMinimalSizeSlider()->maximum());
    EXPECT_EQ(Settings::minDuplicatesFileSize(), 200000032u);
}

TEST_F(GeneralPaneTest, TheAutomaticChoiceDimsTheSliderYetItsPositionStillSetsTheSize) {
    PreferencesWC window;
    PreferencesGeneralView* pane = window.mainView()->generalView();
    ASSERT_TRUE(pane->autoDefineMinimalSize()->isChecked());
    EXPECT_FALSE(pane->duplicatesMinimalSizeSlider()->isEnabled());
    // With no opacity effect on a widget, it reads as fully opaque, 1.0.
    auto opacity = [](QWidget* widget) {
        auto* effect = qobject_cast<QGraphicsOpacityEffect*>(widget->graphicsEffect());
        return effect ? effect->opacity() : 1.0;
    };
    EXPECT_DOUBLE_EQ(opacity(pane->duplicatesMinimalSizeSlider()), 0.5);
    EXPECT_DOUBLE_EQ(opacity(pane->sliderDescription()), 0.5);

    pane->manualDefineMinimalSize()->click();
    EXPECT_FALSE(Settings::defineMinimalDuplicatesFileSizeAutomatically());
    EXPECT_TRUE(pane->duplicatesMinimalSizeSlider()->isEnabled());
    EXPECT_DOUBLE_EQ(opacity(pane->duplicatesMinimalSizeSlider()), 1.0);
    // Choosing manual stores the choice only.
    EXPECT_FALSE(UserDefaults::standardUserDefaults().contains(
        QLatin1String(Settings::Key::minDuplicatesFileSize)));

    pane->autoDefineMinimalSize()->click();
    EXPECT_TRUE(Settings::defineMinimalDuplicatesFileSizeAutomatically());
    // With automatic on, a slider position still stores its size: kTwoThirds gives 10,000,000
    // bytes.
    pane->setSliderValue(General::kTwoThirds);
    pane->onDuplicatesFileSizeSliderValueChanged();
    EXPECT_EQ(Settings::minDuplicatesFileSize(), 10000000u);
}

// A scan counts as started once the manager has a start date. Only after that does a user change
// mark the manager's scan settings as changed and show the next-scan notice.
TEST_F(GeneralPaneTest, ChangesAfterAScanStartedMarkTheNextScanOnly) {
    PreferencesWC window;
    window.show();
    PreferencesGeneralView* pane = window.mainView()->generalView();
    DuplicatesManager& manager = DuplicatesManager::sharedManager();

    // Before any scan: stored, but no notice.
    pane->scanInHiddenFoldersButton()->click();
    EXPECT_TRUE(Settings::scanInHiddenFolders());
    EXPECT_FALSE(manager.scanSettingsChanged());
    EXPECT_FALSE(pane->labelNextScanOnly()->isVisible());

    manager.setScanStartDate(QDateTime::currentDateTimeUtc());
    pane->fullHashCalculationCheckbox()->click();
    EXPECT_TRUE(Settings::forceFullHashCalculation());
    EXPECT_TRUE(manager.scanSettingsChanged());
    EXPECT_TRUE(pane->labelNextScanOnly()->isVisible());

    // A new window shows the notice as long as the result says so.
    PreferencesWC second;
    second.show();
    EXPECT_TRUE(second.mainView()->generalView()->labelNextScanOnly()->isVisible());
    // Restore Defaults is no user change of a scan setting.
    manager.setScanSettingsChanged(false);
    // The flag is cleared first so the check shows Restore Defaults does not set it; scanning in
    // hidden folders goes back to off.
    second.mainView()->generalView()->onPressRestoreDefaultsButton();
    EXPECT_FALSE(manager.scanSettingsChanged());
    EXPECT_FALSE(Settings::scanInHiddenFolders());
}

} // namespace
