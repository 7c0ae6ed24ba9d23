/*
 * Drives the toolkit's title buttons through synthetic hover, mouse and key events and checks what
 * they show and emit. Most tests build each button kind from a table of factories and loop over it
 * under a scoped trace. Hover swaps a tracked button's picture only once tracking is on. The
 * disabled flag of the blockable kinds stops user clicks but leaves the widget enabled and
 * performClick working, and each kind keeps its title colour, baseline, underline and font across
 * title changes. The last test places buttons in a shown, active window to check Tab focus, the
 * focus ring and which keys press them.
 */
#include "Toolkit/BlueDarkTitleButton.h"
#include "Toolkit/BlueTitleButton.h"
#include "Toolkit/BlueUnderlineTitleButton.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/ColoredTitleButton.h"
#include "Toolkit/CommonBlackButton.h"
#include "Toolkit/DarkBlueUnderlineTitleButton.h"
#include "Toolkit/FocusRing.h"
#include "Toolkit/GreenButton.h"
#include "Toolkit/HeaderButton.h"
#include "Toolkit/NoDupsUnderlineButton.h"
#include "Toolkit/Palette.h"
#include "Toolkit/RestorePreferencesButton.h"
#include "Toolkit/WhiteTitleButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

// The enter event is sent straight to the widget at its centre rather than by moving the real
// cursor; the same global point serves as both scene and global position.
void sendEnter(QWidget* widget) {
    const QPointF inside(widget->width() / 2.0, widget->height() / 2.0);
    QEnterEvent enter(inside, widget->mapToGlobal(inside), widget->mapToGlobal(inside));
    QApplication::sendEvent(widget, &enter);
}

void sendLeave(QWidget* widget) {
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(widget, &leave);
}

// A 16x16 button whose main and current picture is the unchecked checkbox and whose hover picture
// is the checked one, so any swap shows up in image().
std::unique_ptr<ButtonWithTrackingArea> imageButton() {
    auto button = std::make_unique<ButtonWithTrackingArea>();
    button->setMainImage(QStringLiteral("dark_checkbox0"));
    button->setHoveredImage(QStringLiteral("dark_checkbox1"));
    button->setImage(QStringLiteral("dark_checkbox0"));
    button->resize(16, 16);
    return button;
}

// Builds the expected colour from 8-bit values through the palette's own helper, so expected and
// actual go through the same conversion before their 16-bit forms are compared.
QColor srgb(int r, int g, int b) {
    return Palette::properColorWithRedGreenBlueAlpha(r / 255.0f, g / 255.0f, b / 255.0f, 1.0f);
}

// Tracking starts off: the first enter and leave change neither the picture nor hovered(), and
// only after setTrackingEnabled(true) does entering show the hover picture and leaving restore the
// main one.
TEST(ButtonWithTrackingAreaTest, HoverSwapsTheImageOnlyWhileTrackingIsEnabled) {
    auto button = imageButton();
    sendEnter(button.get());
    EXPECT_EQ(button->image(), "dark_checkbox0");
    EXPECT_FALSE(button->hovered());
    sendLeave(button.get());
    EXPECT_EQ(button->image(), "dark_checkbox0");

    button->setTrackingEnabled(true);
    sendEnter(button.get());
    EXPECT_EQ(button->image(), "dark_checkbox1");
    EXPECT_TRUE(button->hovered());
    sendLeave(button.get());
    EXPECT_EQ(button->image(), "dark_checkbox0");
    EXPECT_FALSE(button->hovered());
}

// Each class whose disabled flag swallows clicks, made with that flag set or not.
struct Blockable {
    const char* name;
    // Factory returning the kind through the TitleButton base with its disabled flag already set,
    // so the test can treat every kind alike.
    std::function<std::unique_ptr<TitleButton>(bool disabled)> make;
};

const Blockable kBlockable[] = {
    {"ButtonWithTrackingArea",
     [](bool disabled) {
         auto button = std::make_unique<ButtonWithTrackingArea>();
         button->setDisabled(disabled);
         return std::unique_ptr<TitleButton>(std::move(button));
     }},
    {"WhiteTitleButton",
     [](bool disabled) {
         auto button = std::make_unique<WhiteTitleButton>();
         button->setDisabled(disabled);
         return std::unique_ptr<TitleButton>(std::move(button));
     }},
    {"WhiteGrayTitleButton",
     [](bool disabled) {
         auto button = std::make_unique<WhiteGrayTitleButton>();
         button->setDisabled(disabled);
         return std::unique_ptr<TitleButton>(std::move(button));
     }},
};

// Each kind is tried free and blocked: a click at the middle of an 80x24 button emits once when
// free and never when blocked, isEnabled() stays true either way, and performClick() emits in both
// cases, bringing the counts to 2 and 1.
TEST(TitleButtonTest, ABlockedButtonSendsNoClickButStaysEnabled) {
    for (const Blockable& kind : kBlockable) {
        for (const bool disabled : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (disabled ? " blocked" : " free"));
            auto button = kind.make(disabled);
            button->setTitle(QStringLiteral("Remove"));
            button->resize(80, 24);
            QSignalSpy clicks(button.get(), &QAbstractButton::clicked);
            QTest::mouseClick(button.get(), Qt::LeftButton, {}, QPoint(40, 12));
            EXPECT_EQ(clicks.count(), disabled ? 0 : 1);
            EXPECT_TRUE(button->isEnabled());
            // The program's own click still goes through.
            button->performClick();
            EXPECT_EQ(clicks.count(), disabled ? 1 : 2);
        }
    }
}

// One row per kind with its expected colour, baseline offset, underline and font name; every field
// is checked after each of two titles of different length, so a title change that drops an
// attribute fails on the second pass.
TEST(TitleButtonTest, EveryMemberKeepsItsColourAndAttributesAcrossATitleChange) {
    const struct {
        const char* name;
        std::function<std::unique_ptr<TitleButton>()> make;
        QColor colour;
        qreal baseline;
        bool underline;
        const char* font;
    } cases[] = {
        {"ButtonWithTrackingArea", [] { return std::make_unique<ButtonWithTrackingArea>(); },
         Palette::toolbarButtonsTextColor(), 0, false, "HelveticaNeue"},
        {"WhiteTitleButton", [] { return std::make_unique<WhiteTitleButton>(); },
         srgb(255, 255, 255), 1, false, "HelveticaNeue"},
        {"WhiteGrayTitleButton", [] { return std::make_unique<WhiteGrayTitleButton>(); },
         srgb(215, 216, 221), 1, false, "HelveticaNeue"},
        {"BlueTitleButton", [] { return std::make_unique<BlueTitleButton>(); },
         Palette::toolbarSizeTextColor(), 0, false, "HelveticaNeue"},
        {"CommonBlackButton", [] { return std::make_unique<CommonBlackButton>(); },
         Palette::commonTextColor(), 1, false, "HelveticaNeue"},
        {"DarkBlueUnderlineTitleButton",
         [] { return std::make_unique<DarkBlueUnderlineTitleButton>(); }, srgb(0, 156, 255), 0,
         true, "HelveticaNeue"},
        {"GreenButton", [] { return std::make_unique<GreenButton>(); }, srgb(35, 136, 46), 0, false,
         "HelveticaNeue"},
        {"BlueDarkTitleButton", [] { return std::make_unique<BlueDarkTitleButton>(); },
         Palette::toolbarButtonsTextColor(), 1, false, "HelveticaNeue"},
        {"HeaderButton", [] { return std::make_unique<HeaderButton>(); }, srgb(78, 115, 145), 0,
         false, "HelveticaNeue"},
        {"RestorePreferencesButton", [] { return std::make_unique<RestorePreferencesButton>(); },
         Palette::toolbarButtonsTextColor(), 2, false, "HelveticaNeue"},
        {"BlueUnderlineTitleButton", [] { return std::make_unique<BlueUnderlineTitleButton>(); },
         srgb(78, 161, 209), 0, true, "HelveticaNeue"},
        {"NoDupsUnderlineButton", [] { return std::make_unique<NoDupsUnderlineButton>(); },
         Palette::noDuplicatesTextColor(), 0, true, "HelveticaNeue"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto button = c.make();
        for (const char* title : {"First", "A longer second title"}) {
            button->setTitle(QString::fromLatin1(title));
            EXPECT_EQ(button->title(), QString::fromLatin1(title));
            // ASSERT because the next line dereferences the optional; it ends the whole test at
            // the first kind without a colour.
            ASSERT_TRUE(button->titleColor().has_value());
            EXPECT_EQ(button->titleColor()->rgba64(), c.colour.rgba64());
            EXPECT_EQ(button->baselineOffset(), c.baseline);
            EXPECT_EQ(button->underlined(), c.underline);
            EXPECT_EQ(button->fontName(), QString::fromLatin1(c.font));
        }
    }
}

// A colour set on the button must survive a later setTitle; ColoredTitleButton reports no colour
// at all until setTitleColor is called, and then keeps it across a title change.
TEST(TitleButtonTest, StoredColoursOutliveTitleChanges) {
    WhiteTitleButton white;
    white.setColor(Palette::badgeColor());
    white.setTitle(QStringLiteral("Remove"));
    EXPECT_EQ(white.titleColor(), Palette::badgeColor());

    ColoredTitleButton colored;
    colored.setTitle(QStringLiteral("Plain"));
    EXPECT_FALSE(colored.titleColor().has_value()) << "no colour applied until one is set";
    colored.setTitleColor(Palette::toolbarHeapButtonTextColor());
    colored.setTitle(QStringLiteral("Similar Folders"));
    EXPECT_EQ(colored.titleColor(), Palette::toolbarHeapButtonTextColor());
}

// Selection switches colour and font together, a title set while selected keeps the medium font,
// and deselecting restores both the toolbar text colour and the regular font.
TEST(TitleButtonTest, SelectingABlueDarkTitleButtonTurnsItWhiteAndMediumAtOnce) {
    BlueDarkTitleButton button;
    button.setTitle(QStringLiteral("General"));
    button.setSelected(true);
    EXPECT_EQ(button.titleColor(), Palette::commonTextColor());
    EXPECT_EQ(button.fontName(), "HelveticaNeue-Medium");
    button.setTitle(QStringLiteral("Removal"));
    EXPECT_EQ(button.fontName(), "HelveticaNeue-Medium");
    button.setSelected(false);
    EXPECT_EQ(button.titleColor(), Palette::toolbarButtonsTextColor());
    EXPECT_EQ(button.fontName(), "HelveticaNeue");
}

// Sized to its hint, the box starts in state 0, and one click 5 pixels from its left edge sets
// state 1, while the image and alternate image names stay the two dark checkbox pictures.
TEST(TitleButtonTest, ACheckBoxShowsItsStateWithTheDarkPictures) {
    CommonBlackButton box;
    box.setTitle(QStringLiteral("Move to Trash"));
    box.resize(box.sizeHint());
    EXPECT_EQ(box.state(), 0);
    QTest::mouseClick(&box, Qt::LeftButton, {}, QPoint(5, box.height() / 2));
    EXPECT_EQ(box.state(), 1);
    EXPECT_EQ(box.image(), "dark_checkbox0");
    EXPECT_EQ(box.alternateImage(), "dark_checkbox1");
}

// A button starts with no focus; takeTabFocusInside gives Tab focus to the title buttons already
// inside the window, and the key checks then need that window shown and active.
TEST(TitleButtonTest, AButtonTakingTabFocusIsPressedBySpaceOrReturnUnlessItSwallowsPresses) {
    ButtonWithTrackingArea untouched;
    EXPECT_EQ(untouched.focusPolicy(), Qt::NoFocus) << "no focus unless its screen asks";
    QWidget window;
    // Parented to the window, which deletes them when it goes out of scope.
    auto* screenButton = new ButtonWithTrackingArea(&window);
    auto* whiteButton = new WhiteTitleButton(&window);
    TitleButton::takeTabFocusInside(&window);
    for (TitleButton* button :
         {static_cast<TitleButton*>(screenButton), static_cast<TitleButton*>(whiteButton)})
        EXPECT_EQ(button->focusPolicy(), Qt::TabFocus) << "Tab, never a click, gives the focus";
    // A button given Tab focus by hand (the preferences' panes) answers the keys the same:
    // Return never goes on to its screen's own default.
    auto* byHand = new WhiteTitleButton(&window);
    // Made after takeTabFocusInside ran, so only this call gives it Tab focus.
    byHand->setFocusPolicy(Qt::TabFocus);
    window.show();
    QApplication::setActiveWindow(&window);
    // ASSERT ends the test if the window never becomes active, since none of the focus or key
    // checks below would then be meaningful.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // Gives the button focus as Tab would and reports whether the ring shows; clearing first lets
    // the Tab-reason focus be applied fresh to a button the activation already focused without a
    // ring.
    const auto tabTo = [](TitleButton* button) {
        // The window's activation may have put the focus there without a ring.
        if (button->hasFocus() && !button->showsFocus())
            button->clearFocus();
        button->setFocus(Qt::TabFocusReason);
        return button->showsFocus();
    };

    struct Case {
        TitleButton* button;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int clicks;
    };
    // Space, Return and keypad Enter each click once; Return with Control and a plain letter do
    // nothing; the hand-focused button must answer the same as those given focus by
    // takeTabFocusInside.
    const Case cases[] = {
        {screenButton, Qt::Key_Space, Qt::NoModifier, 1},
        {screenButton, Qt::Key_Return, Qt::NoModifier, 1},
        {whiteButton, Qt::Key_Enter, Qt::KeypadModifier, 1},
        {whiteButton, Qt::Key_Return, Qt::ControlModifier, 0},
        {whiteButton, Qt::Key_A, Qt::NoModifier, 0},
        {byHand, Qt::Key_Space, Qt::NoModifier, 1},
        {byHand, Qt::Key_Return, Qt::NoModifier, 1},
    };
    for (const Case& c : cases) {
        QSignalSpy clicked(c.button, &QAbstractButton::clicked);
        ASSERT_TRUE(tabTo(c.button));
        QTest::keyClick(c.button, c.key, c.modifiers);
        EXPECT_EQ(clicked.count(), c.clicks)
            << c.button->metaObject()->className() << " key " << c.key;
        // After a full press and release the button must not be left down.
        EXPECT_FALSE(c.button->isDown());
    }

    // Pressed down while the key is held, clicked on its release.
    QSignalSpy clicked(screenButton, &QAbstractButton::clicked);
    ASSERT_TRUE(tabTo(screenButton));
    // keyPress alone leaves the button down with no click yet; the click arrives only with
    // keyRelease.
    QTest::keyPress(screenButton, Qt::Key_Return);
    EXPECT_TRUE(screenButton->isDown());
    EXPECT_EQ(clicked.count(), 0);
    QTest::keyRelease(screenButton, Qt::Key_Return);
    EXPECT_EQ(clicked.count(), 1);

    // Focus the ring does not show (a click elsewhere, the window's activation) leaves the
    // keys to the screen.
    whiteButton->setFocus(Qt::MouseFocusReason);
    // showsFocus() depends on how focus arrived, not just on hasFocus(): mouse-reason focus leaves
    // it false, and then neither key below may click.
    EXPECT_FALSE(whiteButton->showsFocus());
    QSignalSpy unseen(whiteButton, &QAbstractButton::clicked);
    QTest::keyClick(whiteButton, Qt::Key_Return);
    QTest::keyClick(whiteButton, Qt::Key_Space);
    EXPECT_EQ(unseen.count(), 0);

    // A button that swallows presses swallows the keys too, and Tab passes it by until it
    // takes presses again.
    screenButton->setDisabled(true);
    whiteButton->setDisabled(true);
    // The result of tabTo is not asserted here; what counts is that neither key clicks and that
    // setting the disabled flag has turned the policy to NoFocus.
    for (TitleButton* button :
         {static_cast<TitleButton*>(screenButton), static_cast<TitleButton*>(whiteButton)}) {
        QSignalSpy swallowed(button, &QAbstractButton::clicked);
        tabTo(button);
        QTest::keyClick(button, Qt::Key_Space);
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(swallowed.count(), 0);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    // Clearing the flag on screenButton brings its Tab focus back, so the policy follows the flag
    // both ways.
    screenButton->setDisabled(false);
    EXPECT_EQ(screenButton->focusPolicy(), Qt::TabFocus);
}

} // namespace
