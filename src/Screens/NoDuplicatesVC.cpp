/*
 * Builds and lays out the view shown when a scan found no duplicates, and turns its three controls
 * into notifications or a preferences sheet. The constructor creates every label and button and
 * wires the clicks. It then runs awakeFromNib, which colours the labels, hides the minimal-size
 * row and places everything with layoutFixedViews.
 * showViewAnimatiedWithFoldersArrayAndScannedFiles stores the scan's figures, rewrites the heading
 * and outcome line, slides the view in and then calls updateAllLabels, which measures the folder
 * sentence and stacks the lines under the heading. All placement goes through placeFromBottom,
 * which turns y-up frames into Qt's top-down geometry; resizeEvent repeats the fixed layout and,
 * once folders are known, the label pass.
 */
#include "NoDuplicatesVC.h"

#include "Categories/Settings.h"
#include "Platform/NotificationCenter.h"
#include "Preferences/PreferencesWC.h"
#include "Screens/AttributedText.h"
#include "Screens/FlowTexts.h"
#include "Screens/ScreenButtonImages.h"
#include "Toolkit/AnimationClock.h"
#include "Toolkit/ButtonWithTrackingArea.h"
#include "Toolkit/Fonts.h"
#include "Toolkit/NoDupsUnderlineButton.h"
#include "Toolkit/Palette.h"
#include "Toolkit/ScreenAnimation.h"

#include <QPropertyAnimation>

#include <algorithm>
#include <cmath>

namespace {

// Point sizes for the folder sentence, the heading, the one-line statements and the small notes.
// The sentence size is also the size its bounding box is measured at in updateAllLabels.
constexpr qreal kTextSize = 24;
constexpr qreal kHeadingSize = 30;
constexpr qreal kLineSize = 18;
constexpr qreal kNoteSize = 14;
// The folder sentence is measured within this box.
constexpr QSizeF kSentenceBounds(576, 100);

// Makes a label in the screen's text colour. An empty text leaves the label unfilled, so callers
// that fill it later pass none.
AttributedLabel* makeLabel(QWidget* parent, qreal size, const QString& text = {}) {
    auto* label = new AttributedLabel(size, Palette::noDuplicatesTextColor(), parent);
    if (!text.isEmpty())
        label->setPlainString(text);
    return label;
}

} // namespace

NoDuplicatesVC::NoDuplicatesVC(QWidget* parent) : ViewWithCommonBackground(parent) {
    setObjectName(QLatin1String(kInterfaceName));
    m_label1 = makeLabel(this, kHeadingSize);
    // The heading starts in its not-all-skipped form until
    // showViewAnimatiedWithFoldersArrayAndScannedFiles knows the skip list.
    m_label1->setAttributedText({{FlowTexts::noDuplicatesHeading(false), true}});
    m_label2 = makeLabel(this, kTextSize);
    m_label3 = makeLabel(this, kLineSize);
    m_label4 = makeLabel(this, kLineSize, FlowTexts::noDuplicatesOutcomeLine(false));
    // The note and the Change link share this container, so updateAllLabels hides or shows both
    // with one call.
    m_minimalDupsSizeView = new QWidget(this);
    m_label5 = makeLabel(m_minimalDupsSizeView, kNoteSize);
    m_changeButton = new NoDupsUnderlineButton(m_minimalDupsSizeView);
    m_changeButton->setPointSize(kNoteSize);
    m_changeButton->setTitle(QStringLiteral("Change"));
    m_label6_1 = makeLabel(this, kNoteSize, FlowTexts::noDuplicatesRescanQuestion(false));
    m_rescanButton = new NoDupsUnderlineButton(this);
    m_rescanButton->setPointSize(kNoteSize);
    m_rescanButton->setTitle(QStringLiteral("Rescan the same folders"));
    m_label6_2 = makeLabel(this, kNoteSize, QStringLiteral("Or choose other folders:"));
    m_newScanButton = new ButtonWithTrackingArea(this);
    m_newScanButton->setObjectName(QStringLiteral("newScanButton"));

    // The lambdas only forward each click to the public handler of the same name.
    connect(m_newScanButton, &QAbstractButton::clicked, this, [this] { newScanButtonPressed(); });
    connect(m_rescanButton, &QAbstractButton::clicked, this, [this] { rescanButtonPressed(); });
    connect(m_changeButton, &QAbstractButton::clicked, this, [this] { changeButtonPressed(); });
    // A keyboard user reaches the links and the button with Tab.
    TitleButton::takeTabFocusInside(this);
    // Runs after every child exists, because it colours and places all of them.
    awakeFromNib();
}

void NoDuplicatesVC::awakeFromNib() {
    // Colours are set again here although makeLabel already passed them; the minimal-size row
    // starts hidden until updateAllLabels finds a note to show.
    setScreenButtonImages(m_newScanButton, QStringLiteral("btn_newscan"));
    for (AttributedLabel* label :
         {m_label1, m_label2, m_label3, m_label4, m_label5, m_label6_1, m_label6_2})
        label->setTextColor(Palette::noDuplicatesTextColor());
    m_minimalDupsSizeView->hide();
    layoutFixedViews();
}

void NoDuplicatesVC::showViewAnimatiedWithFoldersArrayAndScannedFiles(
    const QStringList& folders, quint64 filesCount, bool scanStopped,
    const UnreadableItems& unreadable, const QStringList& skippedFolders,
    const QStringList& partlySkippedFolders) {
    // Stored before any layout, because updateAllLabels, which resizeEvent also runs, rebuilds the
    // folder sentence from this skip list.
    m_scanStopped = scanStopped;
    m_skippedFolders = skippedFolders;
    // Chosen folders in places the skip lists exclude were not compared: the view says so
    // and never calls them free of duplicates.
    const bool allSkipped =
        !scanStopped && !skippedFolders.isEmpty() && skippedFolders.size() >= folders.size();
    // Example: three folders chosen and three skipped, scan not stopped, gives the all-skipped
    // heading. A stopped scan never gets it, whatever the list holds.
    m_label1->setAttributedText({{FlowTexts::noDuplicatesHeading(allSkipped), true}});
    m_label4->setPlainString(
        FlowTexts::noDuplicatesOutcomeLine(scanStopped, int(folders.size()), unreadable.folders,
                                           unreadable.files, skippedFolders, partlySkippedFolders));
    // Only non-empty tips are kept, so a scan with nothing unreadable or skipped leaves the
    // outcome line without a tool tip.
    QStringList tips;
    for (const QString& tip :
         {FlowTexts::unreadableToolTip(unreadable),
          FlowTexts::skippedFoldersToolTip(skippedFolders, partlySkippedFolders)}) {
        if (!tip.isEmpty())
            tips << tip;
    }
    m_label4->setToolTip(tips.join(QString()));
    m_label6_1->setPlainString(FlowTexts::noDuplicatesRescanQuestion(scanStopped));
    // The fixed layout runs before show and the slide, so the view moves with its children already
    // placed.
    layoutFixedViews();
    show();
    ScreenAnimation::slideDownIntoPlace(this, kShowAnimationMs);
    // The figures are stored after the slide starts. updateAllLabels reads them, and resizeEvent
    // skips the label pass while the folder list is still empty.
    m_foldersArray = folders;
    m_filesCount = filesCount;
    updateAllLabels();
}

void NoDuplicatesVC::updateAllLabels() {
    // The folder sentence sits 40 points under the heading, as tall as it needs.
    const AttributedText sentence =
        FlowTexts::noDuplicatesFolderSentence(m_foldersArray, m_skippedFolders);
    const QSizeF measured =
        AttributedTextBuilder::boundingSize(sentence, kTextSize, kSentenceBounds);
    // Ten points of slack are added to the measured width. Example: a measured 400.4 by 57.2 gives
    // w 410 and h 58.
    const int w = int(measured.width() + 10);
    const int h = int(std::ceil(measured.height()));
    // Centred horizontally: in a 1000-wide view, w 410 gives x = floor(500 - 205) = 295.
    const int x = int(std::floor(width() / 2.0 - w / 2.0));
    // y is the sentence's bottom in y-up coordinates, so the sentence's top stays 40 points under
    // the heading's bottom and a taller sentence grows downward.
    const int y = int(std::floor(originYFromBottom(m_label1) - 40.0 - h));
    placeFromBottom(m_label2, x, y, w, h);
    m_label2->setAttributedText(sentence);

    m_label3->setPlainString(FlowTexts::filesCheckedLine(m_filesCount));
    // The files line and the outcome line keep the x, width and height given by layoutFixedViews
    // and only move, to 30 and 60 points below the sentence's bottom.
    placeFromBottom(m_label3, m_label3->x(), y - 30, m_label3->width(), m_label3->height());
    placeFromBottom(m_label4, m_label4->x(), y - 60, m_label4->width(), m_label4->height());

    // Hidden first, so a note that no longer applies after a settings change also takes the row
    // away.
    m_minimalDupsSizeView->hide();
    const auto note =
        FlowTexts::minimalSizeNote(Settings::defineMinimalDuplicatesFileSizeAutomatically(),
                                   Settings::minDuplicatesFileSize());
    // Only when the optional holds text is the fixed layout run again, because layoutFixedViews
    // measures m_label5's new text to centre the note with its link.
    if (note) {
        m_label5->setPlainString(*note);
        layoutFixedViews();
        m_minimalDupsSizeView->show();
    }
}

void NoDuplicatesVC::newScanButtonPressed() {
    // m_newScanSent and the disabled button stop a second click from posting again. Nothing in
    // this view resets the flag, so each view posts the pair at most once.
    if (m_newScanSent)
        return;
    m_newScanSent = true;
    m_newScanButton->setDisabled(true);
    // Posted in this order: NoDuplicatesMore first, then BackToWelcomeScreen.
    NotificationCenter::defaultCenter().post(QStringLiteral("NoDuplicatesMore"));
    NotificationCenter::defaultCenter().post(QStringLiteral("BackToWelcomeScreen"));
}

void NoDuplicatesVC::rescanButtonPressed() {
    NotificationCenter::defaultCenter().post(QStringLiteral("RestartScan"));
}

PreferencesWC* NoDuplicatesVC::preferencesController() const {
    return m_preferencesController;
}

void NoDuplicatesVC::changeButtonPressed() {
    // A new window at every press, modal in front of the application.
    m_preferencesController = PreferencesWC::beginSheet();
}

void NoDuplicatesVC::resizeEvent(QResizeEvent* event) {
    ViewWithCommonBackground::resizeEvent(event);
    layoutFixedViews();
    // Before the first show the folder list is empty, so the sentence pass is skipped and the
    // fixed frames stand.
    if (!m_foldersArray.isEmpty())
        updateAllLabels();
}

// Turns a y-up frame into the parent's top-down geometry. Example: with a 600-high parent, y 50
// and height 40 give a top of 510. A view without a parent is placed as if its parent were zero
// points high.
void NoDuplicatesVC::placeFromBottom(QWidget* view, int x, int y, int width, int height) {
    const int parentHeight = view->parentWidget() ? view->parentWidget()->height() : 0;
    view->setGeometry(x, parentHeight - y - height, width, height);
}

// Inverse of placeFromBottom: the distance from the parent's bottom edge to the view's bottom
// edge. The view must have a parent.
int NoDuplicatesVC::originYFromBottom(const QWidget* view) const {
    return view->parentWidget()->height() - view->y() - view->height();
}

void NoDuplicatesVC::layoutFixedViews() {
    const int W = width();
    const int H = height();
    // The text spans the view less 20 points on each side, capped at 860. Example: a 1000-wide
    // view gives width 860 at x 70, a 600-wide one 560 at x 20.
    const int textWidth = std::min(W - 40, 860);
    const int textX = (W - textWidth) / 2;
    // The heading's bottom is 190 points under the top and it is 40 high, so its top sits 150
    // points under the view's top.
    placeFromBottom(m_label1, textX, H - 190, textWidth, 40);
    // Until the labels are filled they stand where an unwrapped sentence puts them.
    placeFromBottom(m_label2, textX, H - 260, textWidth, 30);
    placeFromBottom(m_label3, textX, H - 290, textWidth, 26);
    placeFromBottom(m_label4, textX, H - 320, textWidth, 26);

    // The note and its link, centred together as one line.
    const int noteWidth = int(std::ceil(
        AttributedTextBuilder::boundingSize(m_label5->attributedText(), kNoteSize, {2000, 100})
            .width()));
    // The button is sized to its title before its width enters the row width.
    m_changeButton->sizeToFit();
    const int gap = 6;
    const int rowWidth = noteWidth + gap + m_changeButton->width();
    // The container spans the full width with its bottom 190 points above the view's bottom. The
    // note and the link inside it are placed in the container's own 24-point-high y-up
    // coordinates.
    placeFromBottom(m_minimalDupsSizeView, 0, 190, W, 24);
    placeFromBottom(m_label5, (W - rowWidth) / 2, 0, noteWidth + 2, 24);
    // The link is centred vertically in the 24-point row: a 20-high button sits 2 points above the
    // row's bottom.
    placeFromBottom(m_changeButton, (W - rowWidth) / 2 + noteWidth + gap,
                    (24 - m_changeButton->height()) / 2, m_changeButton->width(),
                    m_changeButton->height());

    // "Changed your scan settings? Rescan the same folders", centred as one line.
    const int askWidth = int(std::ceil(
        AttributedTextBuilder::boundingSize(m_label6_1->attributedText(), kNoteSize, {2000, 100})
            .width()));
    m_rescanButton->sizeToFit();
    const int askRow = askWidth + gap + m_rescanButton->width();
    // Unlike the note row, these two are children of this view, so 140 is measured from this
    // view's bottom.
    placeFromBottom(m_label6_1, (W - askRow) / 2, 140, askWidth + 2, 24);
    placeFromBottom(m_rescanButton, (W - askRow) / 2 + askWidth + gap,
                    140 + (24 - m_rescanButton->height()) / 2, m_rescanButton->width(),
                    m_rescanButton->height());

    placeFromBottom(m_label6_2, textX, 104, textWidth, 22);
    const QSize button = m_newScanButton->size();
    // The new-scan button keeps its current size and is centred horizontally, with its bottom 50
    // points above the view's bottom.
    placeFromBottom(m_newScanButton, (W - button.width()) / 2, 50, button.width(), button.height());
}
