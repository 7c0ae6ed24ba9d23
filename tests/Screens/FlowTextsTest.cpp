/*
 * Checks the text builders behind the result screens. Each test runs a table of cases through one
 * FlowTexts function. It compares the plain string and, for an AttributedText, the bold runs that
 * plainText and boldParts take out of it. Sizes carry a no-break space between number and unit, so
 * the expected sizes are built with the local helper rather than typed. The last test checks the x
 * positions of the share buttons rather than text.
 */
#include "Screens/FlowTexts.h"
#include "Categories/DateText.h"

#include <gtest/gtest.h>

using AttributedTextBuilder::boldParts;
using AttributedTextBuilder::plainText;

namespace {

// U+00A0, the no-break space the builders put between a size's number and its unit; with an
// ordinary space every size comparison would fail.
const QChar kNbsp(0x00A0);

// Builds the expected form of a size: size("1.5", "MB") gives "1.5", a no-break space, then "MB".
QString size(const char* number, const char* unit) {
    return QLatin1String(number) + kNbsp + QLatin1String(unit);
}

} // namespace

TEST(FlowTextsTest, InterimFoldersLineCountsFoldersAndBoldsTheDate) {
    // Any fixed moment serves: the expected text embeds whatever DateText::shortStringDate makes
    // of it, so the test does not hang on the date format.
    const QDateTime finished(QDate(2016, 3, 5), QTime(9, 7, 3));
    const QString date = DateText::shortStringDate(finished);
    ASSERT_FALSE(date.isEmpty());
    // Only a count of 1 takes the singular "folder was"; both 0 and 2 take "folders were".
    struct Case {
        qsizetype count;
        QString text;
    } cases[] = {
        {1, QStringLiteral("1 folder was scanned on ") + date + QStringLiteral(".")},
        {2, QStringLiteral("2 folders were scanned on ") + date + QStringLiteral(".")},
        {0, QStringLiteral("0 folders were scanned on ") + date + QStringLiteral(".")},
    };
    for (const Case& c : cases) {
        const AttributedText line = FlowTexts::interimFoldersLine(c.count, finished);
        EXPECT_EQ(plainText(line), c.text) << c.count;
        // Only the date is bold; the count and the rest of the sentence are plain.
        EXPECT_EQ(boldParts(line), QStringList{date}) << c.count;
    }
}

TEST(FlowTextsTest, InterimFoundLineNamesTheCleanedSizeOnlyWhenSomethingWasRemoved) {
    struct Case {
        // removed is optional: nullopt and 0 both leave out the second sentence, and only a
        // positive amount adds it with its own bold size. Sizes use 1000-based units, so 1500000
        // is 1.5 MB and 250000 is 250 KB.
        std::optional<std::int64_t> found, removed;
        QString text;
        QStringList bold;
    } cases[] = {
        {1500000,
         std::nullopt,
         size("1.5", "MB") + QStringLiteral(" of duplicates were found."),
         {size("1.5", "MB")}},
        {1500000,
         0,
         size("1.5", "MB") + QStringLiteral(" of duplicates were found."),
         {size("1.5", "MB")}},
        {1500000,
         250000,
         size("1.5", "MB") + QStringLiteral(" of duplicates were found. ") + size("250", "KB") +
             QStringLiteral(" were cleaned."),
         {size("1.5", "MB"), size("250", "KB")}},
    };
    for (const Case& c : cases) {
        const AttributedText line = FlowTexts::interimFoundLine(c.found, c.removed);
        EXPECT_EQ(plainText(line), c.text);
        EXPECT_EQ(boldParts(line), c.bold);
    }
}

TEST(FlowTextsTest, NoDuplicatesSentenceShortensLongNamesFromBothEnds) {
    // Twenty letters, the five characters "_MID_", then twenty more: a single long name keeps its
    // first 20 and last 20 around "...", so exactly the middle five go.
    const QString name45 = QStringLiteral("abcdefghijklmnopqrst_MID_uvwxyzABCDEFGHIJKLMN");
    ASSERT_EQ(name45.size(), 45);
    // Forty characters stay whole, so for one folder the cut starts somewhere above 40.
    const QString name40 = name45.left(40);
    // With two folders the limit is lower: 21 characters are cut to the first 10 and last 10,
    // dropping the middle letter. The second name is given with a trailing slash, which still
    // yields its last component.
    const QString name21a = QStringLiteral("0123456789X9876543210");
    const QString name21b = QStringLiteral("ABCDEFGHIJYKLMNOPQRST");
    // Twenty characters stay whole next to a second folder.
    const QString name20 = QStringLiteral("ABCDEFGHIJKLMNOPQRST");
    struct Case {
        QStringList folders;
        QString text;
        QStringList bold;
    } cases[] = {
        {{QStringLiteral("/home/u/") + name45},
         QStringLiteral("The folder abcdefghijklmnopqrst...uvwxyzABCDEFGHIJKLMN was scanned."),
         {QStringLiteral("abcdefghijklmnopqrst...uvwxyzABCDEFGHIJKLMN")}},
        {{QStringLiteral("/x/") + name40},
         QStringLiteral("The folder ") + name40 + QStringLiteral(" was scanned."),
         {name40}},
        {{QStringLiteral("/a/") + name21a, QStringLiteral("/b/") + name21b + QStringLiteral("/")},
         QStringLiteral("The folder 0123456789...9876543210 and ABCDEFGHIJ...KLMNOPQRST were "
                        "scanned."),
         {QStringLiteral("0123456789...9876543210"), QStringLiteral("ABCDEFGHIJ...KLMNOPQRST")}},
        {{QStringLiteral("/a/") + name20, QStringLiteral("/b/Photos")},
         QStringLiteral("The folder ") + name20 + QStringLiteral(" and Photos were scanned."),
         {name20, QStringLiteral("Photos")}},
        {{QStringLiteral("/a/Music"), QStringLiteral("/b"), QStringLiteral("/c"),
          QStringLiteral("/d")},
         QStringLiteral("The folders Music and others were scanned."),
         {QStringLiteral("Music")}},
        {{QStringLiteral("/")}, QStringLiteral("The folder / was scanned."), {QStringLiteral("/")}},
    };
    for (const Case& c : cases) {
        // With more than two folders the sentence names only the first and says "others". The root
        // path "/" is shown as "/" and is bold like any name.
        const AttributedText sentence = FlowTexts::noDuplicatesFolderSentence(c.folders);
        EXPECT_EQ(plainText(sentence), c.text);
        EXPECT_EQ(boldParts(sentence), c.bold);
    }
}

// Groups of three digits are separated by ordinary spaces, up to the largest uint64 value, 2^64 -
// 1; only a count of 1 takes "file".
TEST(FlowTextsTest, FilesCountIsGroupedWithSpacesAndSingularForOne) {
    struct Case {
        std::uint64_t count;
        const char* text;
    } cases[] = {
        {1234567, "1 234 567 files checked."},
        {1, "1 file checked."},
        {0, "0 files checked."},
        {999, "999 files checked."},
        {1000, "1 000 files checked."},
        {18446744073709551615ull, "18 446 744 073 709 551 615 files checked."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FlowTexts::filesCheckedLine(c.count), QLatin1String(c.text));
}

// The results' note names what the skip lists left out of the chosen folders: whole
// folders, and the runtime files of those walked only for the desktop's mounts in them.
TEST(FlowTextsTest, TheSkipListNoteNamesWholeFoldersAndRuntimeFilesLeftOut) {
    // whole lists folders left out entirely; partly lists folders whose runtime files alone were
    // left out. One entry is named by its last path component, "/run/user/1000" giving "1000". Two
    // or more are counted, and a trailing slash does not change the count. Both lists empty give
    // an empty line.
    const struct {
        QStringList whole;
        QStringList partly;
        const char* line;
    } cases[] = {
        {{}, {}, ""},
        {{"/run/systemd"}, {}, "The skip list left out systemd."},
        {{"/a", "/b/"}, {}, "The skip list left out 2 chosen folders."},
        {{}, {"/run/user/1000"}, "The skip list left out the runtime files in 1000."},
        {{},
         {"/run/user/1000", "/run"},
         "The skip list left out the runtime files in 2 chosen "
         "folders."},
        {{"/x/thumbs"},
         {"/run/user/1000"},
         "The skip list left out thumbs and the runtime files in 1000."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FlowTexts::skippedFoldersLine(c.whole, c.partly), QString::fromUtf8(c.line));
        const QString tip = FlowTexts::skippedFoldersToolTip(c.whole, c.partly);
        // The tool tip is empty exactly when both lists are.
        EXPECT_EQ(tip.isEmpty(), c.whole.isEmpty() && c.partly.isEmpty());
        // Each partly-skipped folder appears in the tool tip by its full path, followed by the
        // runtime-files remark.
        for (const QString& path : c.partly)
            EXPECT_TRUE(tip.contains(path + QStringLiteral(" (its runtime files"))) << c.line;
    }
}

TEST(FlowTextsTest, MinimalSizeNoteOnlyForAManualNonZeroSize) {
    // An automatic size and a zero manual size both give no note. 1048576 bytes shows as 1.05 MB,
    // since sizes are 1000-based and rounded to two decimals.
    EXPECT_FALSE(FlowTexts::minimalSizeNote(true, 1048576));
    EXPECT_FALSE(FlowTexts::minimalSizeNote(false, 0));
    EXPECT_EQ(FlowTexts::minimalSizeNote(false, 1048576),
              QStringLiteral("*Minimal duplicates file size is ") + size("1.05", "MB") +
                  QStringLiteral("."));
}

// Unlike the no-duplicates sentence, this one keeps only the start. A single folder keeps 40
// characters, so 50 n's become 40 and "...". With two folders it keeps 20 characters, so the
// 21-letter name loses its last letter.
TEST(FlowTextsTest, CongratulationsSentenceKeepsTheStartOfLongNames) {
    const QString name50 = QString(50, QLatin1Char('n'));
    const QString name21 = QStringLiteral("ABCDEFGHIJKLMNOPQRSTU");
    struct Case {
        QStringList folders;
        QString text;
    } cases[] = {
        {{QStringLiteral("/x/") + name50},
         QStringLiteral("The folder ") + QString(40, QLatin1Char('n')) +
             QStringLiteral("... was processed.")},
        {{QStringLiteral("/x/") + name21, QStringLiteral("/y/Short")},
         QStringLiteral("The folder ABCDEFGHIJKLMNOPQRST... and Short were processed.")},
        {{QStringLiteral("/a"), QStringLiteral("/b"), QStringLiteral("/c")},
         QStringLiteral("The folders a and others were processed.")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plainText(FlowTexts::congratulationsFolderSentence(c.folders)), c.text);
}

TEST(FlowTextsTest, CongratulationsLinesBoldTheSizes) {
    // 1500000000 bytes reads 1.5 GB, and 2750000000 reads 2.75 GB; the size is the only bold part.
    const AttributedText cleaned = FlowTexts::cleanedLine(1500000000);
    EXPECT_EQ(plainText(cleaned), size("1.5", "GB") + QStringLiteral(" cleaned."));
    EXPECT_EQ(boldParts(cleaned), QStringList{size("1.5", "GB")});
    const AttributedText total = FlowTexts::cleanedInTotalLine(2750000000);
    EXPECT_EQ(plainText(total), size("2.75", "GB") + QStringLiteral(" cleaned in total."));
    // The no-duplicates-left line is bold as a whole.
    EXPECT_EQ(boldParts(FlowTexts::noDuplicatesLeftLine()),
              QStringList{QStringLiteral("No duplicates left.")});
}

// With three buttons the x positions are middle - 90, middle - 24 and middle + 42, 66 apart.
// Dropping either optional one moves the remaining pair to 243 and 309, and the last alone sits at
// 276. Every arrangement keeps the same group centre, (552 + button width) / 2, so the buttons
// stay centred whatever their width.
TEST(FlowTextsTest, ShareButtonsStepBy66AroundTheMiddle) {
    using Placement = FlowTexts::ShareButtonsPlacement;
    const int m = 300;
    EXPECT_EQ(FlowTexts::shareButtonsPlacement(true, true, m), (Placement{210, 276, 342}));
    EXPECT_EQ(FlowTexts::shareButtonsPlacement(true, false, m),
              (Placement{243, std::nullopt, 309}));
    EXPECT_EQ(FlowTexts::shareButtonsPlacement(false, true, m),
              (Placement{std::nullopt, 243, 309}));
    EXPECT_EQ(FlowTexts::shareButtonsPlacement(false, false, m),
              (Placement{std::nullopt, std::nullopt, 276}));
}
