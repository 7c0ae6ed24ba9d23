/*
 * Checks the dark palette against fixed tables. Each named colour accessor must return a valid RGB
 * colour whose 16-bit components equal its table entry scaled up from 255. Each pattern accessor
 * must return a texture brush holding the same picture the image store gives for its name. Further
 * tests pin down links between named colours, the helper that builds colours from fractions, the
 * dark prefix rule for picture names, and the category looks table, where every view needs a
 * command and a menu key, and charted kinds also need colours and pictures. The tables are walked
 * row by row under a scoped trace, so a failure names its row.
 */
#include "Toolkit/Palette.h"
#include "Toolkit/CategoryLooks.h"
#include "Toolkit/DarkImageName.h"
#include "Toolkit/ImageStore.h"

#include <QImage>
#include <QPixmap>

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>
#include <string>

namespace {

// Any real alpha lies in 0..1, so -1 cannot be taken for one; rows carrying it skip the component
// checks and only need alpha 0, which is why their listed components are never read.
constexpr double Clear = -1.0; // marks the clear colours in the table below

// One row of the colour table; the name feeds both the failure trace and the duplicate-name count.
struct FixedColour {
    const char* name;
    // Palette accessor taking no arguments, called once per row to get the colour under test.
    QColor (*colour)();
    // Expected components out of 255; each must appear in the 16-bit form as the value times 257,
    // so 156 must read back as 40092.
    int red, green, blue;
    double alpha; // Clear for the clear colour
};

// One row for a palette entry that is a tiled picture rather than a flat colour.
struct PatternColour {
    const char* name;
    QBrush (*brush)();
    // Name looked up in ImageStore; the brush's texture must equal that picture pixel for pixel.
    const char* image;
};

// Every named colour of the palette with its components out of 255 and its alpha.
const FixedColour kFixed[] = {
    {"commonTextColor", &Palette::commonTextColor, 255, 255, 255, 1.0},
    {"sizeLabelColor", &Palette::sizeLabelColor, 156, 158, 164, 1.0},
    {"pathElementTextColor", &Palette::pathElementTextColor, 156, 158, 164, 1.0},
    {"noDuplicatesTextColor", &Palette::noDuplicatesTextColor, 215, 216, 221, 1.0},
    {"separatorColor", &Palette::separatorColor, 74, 74, 74, 1.0},
    {"separatorInPrefsColor", &Palette::separatorInPrefsColor, 89, 89, 89, 1.0},
    {"separatorSelectedColor", &Palette::separatorSelectedColor, 74, 74, 74, 1.0},
    {"commonRowColor", &Palette::commonRowColor, 85, 85, 85, 1.0},
    {"commonPrefRowColor", &Palette::commonPrefRowColor, 99, 99, 99, 1.0},
    {"reviewEvenRowColor", &Palette::reviewEvenRowColor, 85, 85, 85, 1.0},
    {"reviewOddRowColor", &Palette::reviewOddRowColor, 88, 88, 88, 1.0},
    {"reviewListShadowColor", &Palette::reviewListShadowColor, 35, 35, 35, 1.0},
    {"evenRowColor", &Palette::evenRowColor, 85, 85, 85, 1.0},
    {"selectedRowColor", &Palette::selectedRowColor, 78, 104, 126, 1.0},
    {"selectedRowColorInactive", &Palette::selectedRowColorInactive, 83, 91, 97, 1.0},
    {"lockedLineColor", &Palette::lockedLineColor, 134, 138, 144, 1.0},
    {"commonBackgroundColor", &Palette::commonBackgroundColor, 70, 70, 70, 1.0},
    {"categoryBackgroundColor", &Palette::categoryBackgroundColor, 70, 70, 70, 1.0},
    {"quicklookBackgroundColor", &Palette::quicklookBackgroundColor, 124, 128, 130, 1.0},
    {"commonPanelBackgroundColor", &Palette::commonPanelBackgroundColor, 85, 85, 85, 1.0},
    {"commonViewBorderColor", &Palette::commonViewBorderColor, 70, 70, 70, 1.0},
    {"commonViewBorderColor2", &Palette::commonViewBorderColor2, 70, 70, 70, 1.0},
    {"quickHintUnderlineButtonColor", &Palette::quickHintUnderlineButtonColor, 215, 216, 221, 1.0},
    {"toolbarButtonsTextColor", &Palette::toolbarButtonsTextColor, 215, 216, 221, 1.0},
    {"bottombarRemoveButtonTextColor", &Palette::bottombarRemoveButtonTextColor, 255, 255, 255,
     1.0},
    {"toolbarSelectedButtonTextColor", &Palette::toolbarSelectedButtonTextColor, 85, 85, 85, 1.0},
    {"toolbarButtonsDisabledTextColor", &Palette::toolbarButtonsDisabledTextColor, 215, 216, 221,
     0.2},
    {"toolbarHeapButtonTextColor", &Palette::toolbarHeapButtonTextColor, 255, 220, 144, 1.0},
    {"toolbarSizeTextColor", &Palette::toolbarSizeTextColor, 156, 158, 164, 1.0},
    {"coverFlowBackgroundColor", &Palette::coverFlowBackgroundColor, 89, 89, 89, 1.0},
    {"coverFlowBorderColor", &Palette::coverFlowBorderColor, 156, 158, 164, 1.0},
    {"dropFolderHereColor", &Palette::dropFolderHereColor, 215, 216, 221, 1.0},
    {"chooseFoldersToScanColor", &Palette::chooseFoldersToScanColor, 215, 216, 221, 1.0},
    {"welcomeScreenTopGradientColor", &Palette::welcomeScreenTopGradientColor, 237, 246, 255, 1.0},
    {"welcomeScreenBottomGradientColor", &Palette::welcomeScreenBottomGradientColor, 208, 231, 246,
     1.0},
    {"dupViewBorderColor", &Palette::dupViewBorderColor, 113, 113, 113, 1.0},
    {"dupViewBackgroundColor", &Palette::dupViewBackgroundColor, 255, 255, 255, 0.0},
    {"dupViewSelectedFilesColor", &Palette::dupViewSelectedFilesColor, 86, 207, 123, 1.0},
    {"dupViewSelectedFilesRedColor", &Palette::dupViewSelectedFilesRedColor, 238, 113, 96, 1.0},
    {"dupViewAllFilesColor", &Palette::dupViewAllFilesColor, 156, 158, 164, 1.0},
    {"badgeSimilarTopColor", &Palette::badgeSimilarTopColor, 248, 252, 254, 1.0},
    {"badgeSimilarBottomColor", &Palette::badgeSimilarBottomColor, 238, 244, 247, 1.0},
    {"badgeColor", &Palette::badgeColor, 226, 54, 54, 1.0},
    {"phantomStickColor", &Palette::phantomStickColor, 97, 97, 97, 1.0},
    {"phantomStickBorderColor", &Palette::phantomStickBorderColor, 70, 70, 70, 1.0},
    {"phantomStickInnerBorderColor", &Palette::phantomStickInnerBorderColor, 126, 126, 126, 1.0},
    {"totalTextColor", &Palette::totalTextColor, 215, 216, 221, 1.0},
    {"totalCircleColor", &Palette::totalCircleColor, 79, 79, 79, 1.0},
    {"hintHeaderColor", &Palette::hintHeaderColor, 106, 106, 106, 1.0},
    {"hintBackgroundColor", &Palette::hintBackgroundColor, 89, 89, 89, 1.0},
    {"hintBorderColor", &Palette::hintBorderColor, 156, 158, 164, 1.0},
    {"hintChartStickColor", &Palette::hintChartStickColor, 106, 103, 100, 1.0},
    {"hintChartSelectedStickColor", &Palette::hintChartSelectedStickColor, 203, 130, 70, 1.0},
    {"hintChartStickBorderColor", &Palette::hintChartStickBorderColor, 159, 130, 102, 1.0},
    {"hintChartSelectedStickBorderColor", &Palette::hintChartSelectedStickBorderColor, 203, 130, 70,
     1.0},
    {"chartSwitcherButtonColor", &Palette::chartSwitcherButtonColor, 78, 161, 209, 1.0},
    {"hintChartFolderNameColor", &Palette::hintChartFolderNameColor, 215, 216, 221, 1.0},
    {"hintChartSizeColor", &Palette::hintChartSizeColor, 215, 216, 221, 1.0},
    {"heapRow", &Palette::heapRow, 88, 88, 88, 1.0},
    {"heapEvenRow", &Palette::heapEvenRow, 85, 85, 85, 1.0},
    {"heapRowBorder", &Palette::heapRowBorder, 145, 182, 211, 1.0},
    {"heapRowFolderSeparator", &Palette::heapRowFolderSeparator, 77, 77, 77, 1.0},
    {"heapRowFolderPathColor", &Palette::heapRowFolderPathColor, 255, 255, 255, 1.0},
    {"otherRowColor", &Palette::otherRowColor, 80, 80, 80, 1.0},
    {"otherRowBorderColor", &Palette::otherRowBorderColor, 74, 74, 74, 1.0},
    {"heapCircleColor", &Palette::heapCircleColor, 97, 104, 107, 1.0},
    {"heapCircleBorderColor", &Palette::heapCircleBorderColor, 131, 168, 197, 1.0},
    {"intersectionPartColor", &Palette::intersectionPartColor, 136, 123, 103, 1.0},
    {"intersectionPartBorderColor", &Palette::intersectionPartBorderColor, 255, 136, 31, 1.0},
    {"heapCircleTitleColor", &Palette::heapCircleTitleColor, 215, 216, 221, 1.0},
    {"heapCircleSubtitleColor", &Palette::heapCircleSubtitleColor, 156, 158, 164, 1.0},
    {"heapCircleShowButtonColor", &Palette::heapCircleShowButtonColor, 215, 216, 221, 1.0},
    {"overlayBackgroundColor", &Palette::overlayBackgroundColor, 28, 31, 37, 0.6},
    {"toolbarTopBackgroundColor", &Palette::toolbarTopBackgroundColor, 245, 245, 245, 1.0},
    {"toolbarBottomBackgroundColor", &Palette::toolbarBottomBackgroundColor, 222, 222, 228, 1.0},
    {"toolbarShadowSeparatorColor", &Palette::toolbarShadowSeparatorColor, 193, 199, 204, 1.0},
    {"rateDialogTitleColor", &Palette::rateDialogTitleColor, 76, 113, 151, 1.0},
    {"picturesStick", &Palette::picturesStick, 0, 0, 0, Clear},
    {"picturesStickBorder", &Palette::picturesStickBorder, 120, 89, 98, 1.0},
    {"picturesDuplicatesStick", &Palette::picturesDuplicatesStick, 167, 84, 108, 1.0},
    {"picturesBottomStick", &Palette::picturesBottomStick, 122, 100, 113, 1.0},
    {"picturesOverview", &Palette::picturesOverview, 167, 84, 108, 1.0},
    {"picturesOverviewSelected", &Palette::picturesOverviewSelected, 221, 112, 141, 1.0},
    {"moviesStick", &Palette::moviesStick, 0, 0, 0, Clear},
    {"moviesStickBorder", &Palette::moviesStickBorder, 127, 124, 96, 1.0},
    {"moviesDuplicatesStick", &Palette::moviesDuplicatesStick, 180, 163, 48, 1.0},
    {"moviesBottomStick", &Palette::moviesBottomStick, 121, 127, 92, 1.0},
    {"moviesOverview", &Palette::moviesOverview, 180, 163, 48, 1.0},
    {"moviesOverviewSelected", &Palette::moviesOverviewSelected, 221, 200, 62, 1.0},
    {"musicStick", &Palette::musicStick, 0, 0, 0, Clear},
    {"musicStickBorder", &Palette::musicStickBorder, 102, 117, 92, 1.0},
    {"musicDuplicatesStick", &Palette::musicDuplicatesStick, 106, 170, 63, 1.0},
    {"musicBottomStick", &Palette::musicBottomStick, 99, 128, 95, 1.0},
    {"musicOverview", &Palette::musicOverview, 106, 170, 63, 1.0},
    {"musicOverviewSelected", &Palette::musicOverviewSelected, 132, 212, 76, 1.0},
    {"documentsStick", &Palette::documentsStick, 0, 0, 0, Clear},
    {"documentsStickBorder", &Palette::documentsStickBorder, 88, 121, 108, 1.0},
    {"documentsDuplicatesStick", &Palette::documentsDuplicatesStick, 44, 167, 116, 1.0},
    {"documentsBottomStick", &Palette::documentsBottomStick, 83, 128, 119, 1.0},
    {"documentsOverview", &Palette::documentsOverview, 44, 167, 116, 1.0},
    {"documentsOverviewSelected", &Palette::documentsOverviewSelected, 52, 205, 140, 1.0},
    {"archivesStick", &Palette::archivesStick, 0, 0, 0, Clear},
    {"archivesStickBorder", &Palette::archivesStickBorder, 97, 119, 136, 1.0},
    {"archivesDuplicatesStick", &Palette::archivesDuplicatesStick, 65, 129, 178, 1.0},
    {"archivesBottomStick", &Palette::archivesBottomStick, 85, 115, 132, 1.0},
    {"archivesOverview", &Palette::archivesOverview, 65, 129, 178, 1.0},
    {"archivesOverviewSelected", &Palette::archivesOverviewSelected, 80, 159, 218, 1.0},
    {"othersStick", &Palette::othersStick, 0, 0, 0, Clear},
    {"othersStickBorder", &Palette::othersStickBorder, 91, 93, 123, 1.0},
    {"othersDuplicatesStick", &Palette::othersDuplicatesStick, 70, 76, 202, 1.0},
    {"othersBottomStick", &Palette::othersBottomStick, 83, 92, 119, 1.0},
    {"othersOverview", &Palette::othersOverview, 77, 84, 218, 1.0},
    {"othersOverviewSelected", &Palette::othersOverviewSelected, 77, 84, 218, 1.0},
    {"foldersStick", &Palette::foldersStick, 0, 0, 0, Clear},
    {"foldersStickBorder", &Palette::foldersStickBorder, 115, 94, 126, 1.0},
    {"foldersDuplicatesStick", &Palette::foldersDuplicatesStick, 150, 76, 180, 1.0},
    {"foldersBottomStick", &Palette::foldersBottomStick, 110, 80, 123, 1.0},
    {"foldersOverview", &Palette::foldersOverview, 150, 76, 180, 1.0},
    {"foldersOverviewSelected", &Palette::foldersOverviewSelected, 183, 91, 218, 1.0},
    {"heapsStick", &Palette::heapsStick, 0, 0, 0, Clear},
    {"heapsStickBorder", &Palette::heapsStickBorder, 131, 113, 98, 1.0},
    {"heapsDuplicatesStick", &Palette::heapsDuplicatesStick, 192, 123, 67, 1.0},
    {"heapsBottomStick", &Palette::heapsBottomStick, 122, 102, 92, 1.0},
};

// Two rows share one picture name, so the picture name alone does not identify a row; only the
// entry name is unique.
const PatternColour kPatterns[] = {
    {"lockedFillColor", &Palette::lockedFillColor, "dark_bg_lock"},
    {"toolbarTexturedBackgroundColor", &Palette::toolbarTexturedBackgroundColor, "dark_bg_menu"},
    {"heapRowFolderBackground", &Palette::heapRowFolderBackground, "dark_bg_menu"},
};

// 16-bit fraction of an exact value; the palette's components must land on it exactly.
quint16 exact(double fraction) {
    // Rounds to the nearest 16-bit step rather than truncating, so 0.6 gives 39321 and 0.25 gives
    // 16384 from 16383.75.
    return quint16(std::lround(fraction * 65535.0));
}

// Walks the whole colour table, counting clear rows and collecting every name from both tables, so
// the closing counts catch a table whose size drifts from 8 clear rows, 115 other rows and 126
// distinct names.
TEST(PaletteTest, EveryNamedColourHasItsExactComponents) {
    std::set<std::string> names;
    int clear = 0;
    for (const FixedColour& row : kFixed) {
        SCOPED_TRACE(row.name);
        names.insert(row.name);
        const QColor colour = row.colour();
        // ASSERT inside the loop ends the whole test, not just this row, at the first invalid
        // colour.
        ASSERT_TRUE(colour.isValid());
        EXPECT_EQ(colour.spec(), QColor::Rgb); // sRGB
        // Clear rows are checked only for zero alpha and then skipped.
        if (row.alpha == Clear) {
            ++clear;
            EXPECT_EQ(colour.alpha(), 0);
            continue;
        }
        // Comparing the 16-bit form means a colour off by less than one 8-bit step still fails.
        const QRgba64 wide = colour.rgba64();
        // k * 257 / 65535 == k / 255 exactly, so these are the exact fractions.
        EXPECT_EQ(wide.red(), row.red * 257);
        EXPECT_EQ(wide.green(), row.green * 257);
        EXPECT_EQ(wide.blue(), row.blue * 257);
        // Alpha goes through exact() because the table holds it as a fraction: 0.2 must become
        // 13107 and 0.6 must become 39321.
        EXPECT_EQ(wide.alpha(), exact(row.alpha));
        // Reads the same values back as fractions, red at double precision and green and alpha
        // through QColor's float accessors, so the float and 16-bit views must agree.
        EXPECT_DOUBLE_EQ(double(wide.red()) / 65535.0, row.red / 255.0);
        EXPECT_FLOAT_EQ(colour.greenF(), float(row.green / 255.0));
        EXPECT_FLOAT_EQ(colour.alphaF(), float(row.alpha));
    }
    // Pattern names join the same set, so a name shared between the two tables also counts as a
    // duplicate.
    for (const PatternColour& row : kPatterns)
        names.insert(row.name);
    // 8 clear rows, 115 others and 3 patterns give 126; if any two names coincided the set would
    // hold fewer and the last check fails with its message.
    EXPECT_EQ(clear, 8);
    EXPECT_EQ(std::size(kFixed) - clear, 115u);
    EXPECT_EQ(names.size(), 126u) << "a name appears twice in the table";
}

// Each pattern entry must be a texture brush whose picture equals the image store's picture for
// the listed name at the texture's own device pixel ratio.
TEST(PaletteTest, PatternColoursTileTheirPicture) {
    for (const PatternColour& row : kPatterns) {
        SCOPED_TRACE(row.name);
        // ASSERT ends the whole test at the first name the store lacks, since comparing against a
        // missing picture would prove nothing.
        ASSERT_TRUE(ImageStore::contains(QString::fromLatin1(row.image)));
        const QBrush brush = row.brush();
        EXPECT_EQ(brush.style(), Qt::TexturePattern);
        const QImage texture = brush.texture().toImage();
        ASSERT_FALSE(texture.isNull());
        // Asks the store for the picture at the ratio the texture already has, so a high-density
        // texture is compared against the high-density picture and not a scaled one.
        const QPixmap picture = ImageStore::pixmap(QString::fromLatin1(row.image), {},
                                                   brush.texture().devicePixelRatio());
        // Both sides are converted to ARGB32 first, so a difference only in stored pixel format
        // does not fail the comparison.
        EXPECT_EQ(texture.convertToFormat(QImage::Format_ARGB32),
                  picture.toImage().convertToFormat(QImage::Format_ARGB32));
    }
}

// Pins named colours that must match one another or must stay apart, so a change to one entry that
// breaks such a link is caught even if the colour table is edited to match.
TEST(PaletteTest, NamedValuesThatLookAlikeOrDifferOnPurpose) {
    EXPECT_EQ(Palette::commonTextColor(), Palette::bottombarRemoveButtonTextColor());
    EXPECT_EQ(Palette::commonTextColor(), Palette::heapRowFolderPathColor());
    EXPECT_EQ(Palette::commonTextColor(), QColor(255, 255, 255));
    // The others-category duplicates stick and overview differ, while the overview's selected form
    // equals the overview itself, in line with the 70, 76, 202 and 77, 84, 218 rows above.
    EXPECT_NE(Palette::othersDuplicatesStick(), Palette::othersOverview());
    EXPECT_EQ(Palette::othersOverview(), Palette::othersOverviewSelected());
    // The disabled toolbar text is the enabled text with alpha 0.2, compared at 16 bits, so both
    // sides must carry alpha 13107 and identical components.
    QColor dimmed = Palette::toolbarButtonsTextColor();
    dimmed.setAlphaF(0.2f);
    EXPECT_EQ(Palette::toolbarButtonsDisabledTextColor().rgba64(), dimmed.rgba64());
    // The components stay at 65535 even though alpha is 0, so a colour reset to transparent black
    // would fail here.
    EXPECT_EQ(Palette::dupViewBackgroundColor().rgba64(),
              QRgba64::fromRgba64(65535, 65535, 65535, 0));
}

// The helper takes fractions in 0..1 for each component and alpha and must round them as exact()
// does: 0.25, 0.5, 0.75 and 0.5 become 16384, 32768, 49151 and 32768, and 1 becomes 65535.
TEST(PaletteTest, ColoursOutsideThePaletteKeepTheirComponents) {
    const QColor white = Palette::properColorWithRedGreenBlueAlpha(1, 1, 1, 1);
    EXPECT_EQ(white.spec(), QColor::Rgb);
    EXPECT_EQ(white.rgba64(), QRgba64::fromRgba64(65535, 65535, 65535, 65535));
    const QColor some = Palette::properColorWithRedGreenBlueAlpha(0.25f, 0.5f, 0.75f, 0.5f);
    EXPECT_EQ(some.rgba64(), QRgba64::fromRgba64(exact(0.25), exact(0.5), exact(0.75), exact(0.5)));
}

// The prefix is added to every name, even one that already starts with it, and the empty string
// becomes the prefix alone.
TEST(DarkImageNameTest, AlwaysPrefixes) {
    const struct {
        const char* name;
        const char* expected;
    } cases[] = {
        {"checkbox0", "dark_checkbox0"},
        {"scrolling0_start", "dark_scrolling0_start"},
        {"dark_bg_menu", "dark_dark_bg_menu"},
        {"", "dark_"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DarkImageName::prependDarkPrefixIfNeeded(QString::fromLatin1(c.name)),
                  QString::fromLatin1(c.expected));
}

} // namespace

// What the looks' table cannot check as a constant: every category's and the similar
// folders' chart colours and pictures are set, and every view has its own menu key.
TEST(CategoryLooksTest, EveryViewHasItsColoursPicturesAndMenuKey) {
    // Collects the menu keys of the first ten positions; insert's second member is false on a
    // repeat, which flags two views sharing a key.
    std::set<int> keys;
    for (int position = 0; position < CategoryLooks::kViewCount; ++position) {
        // Looks are indexed by position up to kViewCount, so the table must hold at least that
        // many entries.
        const CategoryLooks::Look& look = CategoryLooks::kLooks[position];
        SCOPED_TRACE(look.title);
        EXPECT_NE(look.toolbarImage, nullptr);
        EXPECT_NE(look.toolbarSelectedImage, nullptr);
        // Looking a look's command back up must give its own position, which fails for one of them
        // if two looks share a command.
        EXPECT_EQ(CategoryLooks::positionOfCommand(look.command), position);
        const int key = CategoryLooks::menuKeyOfPosition(position);
        // Positions 0 to 9 must get distinct keys among Key_0 and Key_1 to Key_9; every position
        // from 10 on must get 0.
        if (position < 10) {
            EXPECT_TRUE(keys.insert(key).second) << "a key of its own";
            EXPECT_TRUE(key == Qt::Key_0 || (key >= Qt::Key_1 && key <= Qt::Key_9));
        } else {
            EXPECT_EQ(key, 0);
        }
        // Chart colours and pictures are required only for the categories and the similar folders
        // view; other views stop after the key checks.
        const bool charted =
            DuplicatesCategoryTypes::isCategory(look.type) || look.type == CategoryLooks::kSimilars;
        if (!charted)
            continue;
        // Colour is a callable pointer, so each of the four must be set before it is called;
        // ASSERT ends the whole test at the first one missing.
        for (const CategoryLooks::Colour colour :
             {look.stick, look.duplicatesStick, look.stickBorder, look.bottomStick}) {
            ASSERT_NE(colour, nullptr);
            EXPECT_TRUE(colour().isValid());
        }
        EXPECT_NE(look.loadImage, nullptr);
        // The similar folders view is excused from the overview colours; every other charted view
        // must have both set and valid.
        if (look.type != CategoryLooks::kSimilars) {
            ASSERT_NE(look.overview, nullptr);
            ASSERT_NE(look.overviewSelected, nullptr);
            EXPECT_TRUE(look.overview().isValid());
            EXPECT_TRUE(look.overviewSelected().isValid());
        }
    }
}
