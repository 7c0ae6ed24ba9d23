// File and folder names made to hurt, shown everywhere the results screen names them: in tool
// tips, in the questions about last copies and in menu titles. A name is whatever bytes
// another user chose; each must show as its own characters (never laid out as markup, never
// losing an '&' to a shortcut letter). Laid out as markup, a chain of tables in a name held
// the main thread about 20 s per tool tip and as long for a question: the tests find any
// table, list, picture or heading in what a widget lays out, whatever the machine's speed.
#include "LaidOutMarkup.h"
#include "ScanScreenFixture.h"

#include "Browser/Copies/DuplicateSelectionVC.h"
#include "Browser/GroupList/FileListCellView.h"
#include "Browser/GroupList/FileListVC.h"
#include "Browser/Review/SelectedFilesVC.h"
#include "Browser/Similars/FolderListCellView.h"
#include "Browser/Similars/HeapFilesCellView.h"
#include "Browser/Similars/HeapFilesRows.h"
#include "Browser/Similars/HeapFilesSelectorVC.h"
#include "Browser/Similars/HeapFilesSelectorView.h"
#include "Browser/Similars/PickerList.h"
#include "Browser/Similars/PickerListModel.h"
#include "Browser/Similars/PickerTexts.h"
#include "FileTree/FolderSystemItem.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesGroup.h"
#include "Toolkit/TableViewWithArrowHandling.h"

#include <QAbstractItemView>
#include <QAction>
#include <QHelpEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QTextDocument>
#include <QToolTip>

namespace {

QByteArray times(const QByteArray& piece, int count) {
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

const struct HostileName {
    const char* what;
    QByteArray bytes;
} kNames[] = {
    {"a chain of tables, 255 bytes", times("<table><tr><td>", 17)},
    {"bold", "<b>bold <h1>big"},
    {"a picture", "<img src=x.png>"},
    {"an ampersand", "Tom & Jerry"},
    {"references", "a&amp;b &lt;i&gt;"},
    {"255 bytes", QByteArray(251, 'n') + ".txt"},
    {"bytes that are not UTF-8", "caf\xe9\xff"},
};

// What a widget shows of `text` in `format`: a rich text's own characters (line and paragraph
// breaks as line breaks), or the text.
QString shown(const QString& text, Qt::TextFormat format) {
    if (format == Qt::RichText || (format == Qt::AutoText && Qt::mightBeRichText(text))) {
        QTextDocument document;
        document.setHtml(text);
        return document.toRawText()
            .replace(QChar::LineSeparator, QLatin1Char('\n'))
            .replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    }
    return text;
}

// What a menu shows of a title: "&&" is an '&', any other '&' marks the next letter.
QString shownTitle(const QString& title) {
    QString out;
    for (qsizetype i = 0; i < title.size(); ++i) {
        if (title[i] == u'&' && i + 1 < title.size())
            ++i;
        out += title[i];
    }
    return out;
}

QStringList shownTitles(const QMenu* menu) {
    QStringList titles;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            titles << shownTitle(action->text());
    return titles;
}

QString shownInformativeText(const QMessageBox* box) {
    const auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
    return label ? shown(label->text(), label->textFormat()) : QString();
}

// Asks `widget` for its tool tip at `at` (its own coordinates), as the pointer resting there
// does.
void hover(QWidget* widget, QPoint at) {
    QToolTip::hideText();
    QHelpEvent event(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

QString shownToolTip() {
    return QToolTip::isVisible() ? shown(QToolTip::text(), Qt::AutoText) : QString();
}

// What the tool tip shown lays out beyond plain text (a tool tip guesses its format).
QString toolTipMarkup() {
    return QToolTip::isVisible() ? markupLaidOut(QToolTip::text(), Qt::AutoText) : QString();
}

// The same of the question's message and informative text.
QString questionMarkup(const QMessageBox* box) {
    QString found;
    for (const QLabel* label : box->findChildren<QLabel*>())
        found += markupLaidOut(label->text(), label->textFormat());
    return found;
}

// For each name N, folders "N" and "o<i>" share the file "N" and "s.bin" and each holds a
// file of its own: a heap of two similar folders and a group named N.
class HostileNamesTest : public ScanScreenFixture {
protected:
    void SetUp() override {
        ScanScreenFixture::SetUp();
        int i = 0;
        for (const HostileName& name : kNames) {
            const QByteArray other = "o" + QByteArray::number(i);
            for (const QByteArray& folder : {name.bytes, other}) {
                write(folder + '/' + name.bytes, content(100 + i, 1500 + i));
                write(folder + "/s.bin", content(200 + i, 2500 + i));
            }
            write(name.bytes + "/own", content(300 + i, 300 + i));
            write(other + "/own", content(400 + i, 400 + i));
            ++i;
        }
        scanAndShowSimilars();
    }
    void TearDown() override {
        QToolTip::hideText();
        ScanScreenFixture::TearDown();
    }
    // How the application shows the name of the node at `relative` below the root.
    QString displayName(const QByteArray& relative) const {
        const auto nodes = container->findSystemItemWithPath(root() + '/' + relative);
        return nodes.isEmpty() ? QString() : nodes.front()->displayName();
    }
    int folderRow(const QString& name) const {
        const auto& rows = screen->folderPickerVC()->workingArray();
        for (std::size_t row = 0; row < rows.size(); ++row)
            if (rows[row].facts->displayName == name)
                return int(row);
        return -1;
    }
    static QPoint centreOf(const QRectF& rect) { return rect.center().toPoint(); }
};

} // namespace

TEST_F(HostileNamesTest, ToolTipsShowNamesLiterally) {
    FolderPickerVC& folders = *screen->folderPickerVC();
    HeapsPickerVC& heaps = *screen->heapsPickerVC();
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const QString shownName = displayName(name.bytes);
        ASSERT_FALSE(shownName.isEmpty());
        if (!QString::fromUtf8(name.bytes).contains(QChar::ReplacementCharacter)) {
            EXPECT_EQ(shownName, QString::fromUtf8(name.bytes));
        }
        const int row = folderRow(shownName);
        ASSERT_GE(row, 0);
        folders.list()->selectTableRow(row);
        QCoreApplication::processEvents();

        // The similar folder's size tip names the chosen folder.
        QAbstractItemView* heapTable = heaps.list()->table();
        const QModelIndex first = heapTable->model()->index(0, 0);
        ASSERT_TRUE(first.isValid());
        const FolderListCellView::Layout layout =
            FolderListCellView::layoutFor(heapTable->visualRect(first), 0);
        const QPoint onSize(int(layout.size.right()) - 2, int(layout.size.center().y()));
        hover(heapTable->viewport(), onSize);
        EXPECT_EQ(toolTipMarkup().toStdString(), "");
        const QString sizeTip =
            heaps.list()->cellView()->tipsFor(heaps.workingArray().front()).size;
        EXPECT_TRUE(sizeTip.contains(shownName));
        EXPECT_EQ(shownToolTip(), sizeTip);

        // The two-folder table's band names each folder by its path.
        heaps.list()->selectTableRow(0);
        // The two-folder view follows the chosen heap once its queued rebuild has run.
        ASSERT_TRUE(TestSupport::waitFor([&] {
            AnimationClock::instance().advance(100);
            const FolderSystemItem* main = screen->heapFilesSelectorVC()->mainFolderItem();
            return main && main->displayName() == shownName;
        }));
        HeapFilesSelectorView* band = screen->heapFilesSelectorVC()->headerView();
        ASSERT_TRUE(band);
        hover(band, QPoint(band->width() / 4, 8));
        EXPECT_EQ(toolTipMarkup().toStdString(), "");
        const QString bandTip = shownToolTip();
        EXPECT_EQ(bandTip, QFile::decodeName(root() + '/' + name.bytes));

        // The two-folder table's rows name their copies.
        HeapFilesSelectorVC& pairs = *screen->heapFilesSelectorVC();
        QAbstractItemView* pairTable = pairs.tableviewHeaps();
        int pairRow = -1;
        for (int r = 0; r < pairs.rows().rowCount(); ++r)
            if (const HeapPairRow* pair = pairs.rows().pairRow(r);
                pair && pair->left && pair->left->getFileSystemItem()->displayName() == shownName)
                pairRow = r;
        ASSERT_GE(pairRow, 0);
        const QRect rowRect = pairTable->visualRect(pairTable->model()->index(pairRow, 0));
        const QPoint onLeftName(int(HeapFilesCellView::halfWidth(pairTable->viewport()->width())) /
                                    2,
                                rowRect.center().y());
        hover(pairTable->viewport(), onLeftName);
        EXPECT_EQ(toolTipMarkup().toStdString(), "");
        EXPECT_EQ(shownToolTip(), shownName);
    }

    // The group list's count badge names its group.
    const auto group = copy(kNames[0].bytes + '/' + kNames[0].bytes)->getGroup();
    ASSERT_TRUE(group);
    QWidget window;
    window.resize(365, 600);
    auto* list = new FileListVC(&window);
    list->setGeometry(0, 0, 365, 600);
    window.show();
    list->setDuplicatesGroupArrayType(group->getCategory()->getType());
    QAbstractItemView* table = list->tableView();
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const auto named = copy(name.bytes + '/' + name.bytes)->getGroup();
        list->setDuplicatesGroupArrayType(named->getCategory()->getType());
        int row = -1;
        for (int r = 0; r < list->rows().rowCount(); ++r)
            if (const GroupListEntry* entry = list->rows().entryAt(r);
                entry && entry->group == named)
                row = r;
        ASSERT_GE(row, 0);
        table->scrollTo(table->model()->index(row, 0));
        const QRect rect = table->visualRect(table->model()->index(row, 0));
        const auto badge =
            FileListCellView::layoutGroupRow(rect, FileListCellView::badgeFor(0, 2)).badge;
        hover(table->viewport(), centreOf(badge));
        EXPECT_EQ(toolTipMarkup().toStdString(), "");
        EXPECT_EQ(shownToolTip(), FileListCellView::badgeToolTip(0, 2, named->getGroupName()));
        EXPECT_TRUE(shownToolTip().contains(displayName(name.bytes)));
    }
}

TEST_F(HostileNamesTest, QuestionsAboutLastCopiesShowNamesLiterally) {
    Settings::setAllowRemovingAllDuplicateCopies(true);
    Settings::setShowRemoveLastInHeapsMessage(true);
    Settings::setShowRemoveLastInCategoriesMessage(true);
    FolderPickerVC& folders = *screen->folderPickerVC();
    int i = 0;
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const QString shownName = displayName(name.bytes);
        // The other folder's copies first: the named folder's are then the last ones.
        const int otherRow = folderRow(QStringLiteral("o%1").arg(i++));
        ASSERT_GE(otherRow, 0);
        folders.list()->selectTableRow(otherRow);
        folders.checkBoxForSelectedFolderPressed();
        QCoreApplication::processEvents();
        ASSERT_FALSE(folders.lastCopiesAlert());
        folders.list()->selectTableRow(folderRow(shownName));
        folders.checkBoxForSelectedFolderPressed();
        QMessageBox* alert = folders.lastCopiesAlert();
        ASSERT_TRUE(alert);
        (void)alert->grab();
        EXPECT_EQ(questionMarkup(alert).toStdString(), "");
        EXPECT_EQ(shownInformativeText(alert), PickerTexts::lastCopiesQuestion.arg(shownName));
        alert->reject();
        ASSERT_TRUE(TestSupport::waitFor([&] { return !folders.lastCopiesAlert(); }));
    }

    // The copies table's question about a group's last copy.
    DuplicateSelectionVC copies;
    copies.setDuplicateType(-1);
    copies.resize(1400, 420);
    copies.show();
    int j = 0;
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const auto last = copy(name.bytes + '/' + name.bytes);
        const auto other = copy("o" + QByteArray::number(j++) + '/' + name.bytes);
        ASSERT_TRUE(last && other);
        // The other copy selected: the named one is the group's last.
        last->deselectItem();
        if (!other->isSelected()) {
            ASSERT_TRUE(other->selectItemForced(false));
        }
        copies.loadGroup(last->getGroup());
        copies.reloadData();
        int row = -1;
        for (int r = 0; r < copies.tableviewDuplicates()->model()->rowCount(); ++r)
            if (copies.getFileForRow(r) == last->getFileSystemItem())
                row = r;
        ASSERT_GE(row, 0);
        copies.checkboxPressed(row, true);
        QMessageBox* alert = copies.lastCopyAlert();
        ASSERT_TRUE(alert);
        (void)alert->grab();
        EXPECT_EQ(questionMarkup(alert).toStdString(), "");
        EXPECT_EQ(shownInformativeText(alert), alert->informativeText());
        EXPECT_TRUE(shownInformativeText(alert).contains(displayName(name.bytes)));
        alert->reject();
        ASSERT_TRUE(TestSupport::waitFor([&] { return !copies.lastCopyAlert(); }));
        EXPECT_FALSE(last->isSelected());
    }
}

TEST_F(HostileNamesTest, MenuTitlesShowNamesWithTheirAmpersands) {
    FolderPickerVC& folders = *screen->folderPickerVC();
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const QString shownName = displayName(name.bytes);
        QMenu* menu = folders.buildContextMenuForRow(folderRow(shownName));
        ASSERT_TRUE(menu);
        EXPECT_TRUE(shownTitles(menu).contains(PickerTexts::addToSkipList.arg(shownName)))
            << shownTitles(menu).join(" | ").toStdString();
        menu->close();
    }
    // The similar folders' menu and the two-folder table's folder menu name the chosen
    // folder in "Select All Duplicates Common with ...".
    HeapsPickerVC& heaps = *screen->heapsPickerVC();
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const QString shownName = displayName(name.bytes);
        folders.list()->selectTableRow(folderRow(shownName));
        QCoreApplication::processEvents();
        QMenu* heapMenu = heaps.buildContextMenuForRow(0);
        ASSERT_TRUE(heapMenu);
        EXPECT_TRUE(shownTitles(heapMenu).contains(PickerTexts::heapSelectAll.arg(shownName)))
            << shownTitles(heapMenu).join(" | ").toStdString();
        heapMenu->close();
        heaps.list()->selectTableRow(0);
        HeapFilesSelectorVC& pairs = *screen->heapFilesSelectorVC();
        ASSERT_TRUE(TestSupport::waitFor([&] {
            AnimationClock::instance().advance(100);
            const FolderSystemItem* main = pairs.mainFolderItem();
            return main && main->displayName() == shownName;
        }));
        // The menu opens only in the active window.
        QApplication::setActiveWindow(screen.get());
        QMenu* folderMenu = pairs.menuForFolder(HeapFilesSelectorVC::Right);
        ASSERT_TRUE(folderMenu);
        EXPECT_TRUE(
            shownTitles(folderMenu)
                .contains(
                    QStringLiteral("Select All Duplicates Common with \"%1\"").arg(shownName)))
            << shownTitles(folderMenu).join(" | ").toStdString();
        folderMenu->close();
    }
    DuplicateSelectionVC copies;
    copies.setDuplicateType(-1);
    copies.resize(1400, 420);
    copies.show();
    QApplication::setActiveWindow(&copies);
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const auto item = copy(name.bytes + '/' + name.bytes);
        ASSERT_TRUE(item);
        copies.loadGroup(item->getGroup());
        for (int row = 0; row < copies.tableviewDuplicates()->model()->rowCount(); ++row) {
            if (copies.getFileForRow(row) != item->getFileSystemItem())
                continue;
            copies.showMenuForPathAtIndexRow(item->getFileItemPath(), row);
            ASSERT_TRUE(copies.contextMenu());
            const QString folderName = displayName(name.bytes);
            EXPECT_TRUE(
                shownTitles(copies.contextMenu())
                    .contains(QStringLiteral("Select All Copies in \"%1\"").arg(folderName)))
                << shownTitles(copies.contextMenu()).join(" | ").toStdString();
            copies.contextMenu()->close();
        }
    }
}

TEST_F(HostileNamesTest, TheReviewPanelsQuestionShowsNamesLiterally) {
    Settings::setAllowRemovingAllDuplicateCopies(true);
    for (const HostileName& name : kNames)
        ASSERT_TRUE(copy(name.bytes + '/' + name.bytes)->selectItemForced(false));
    screen->openSelectedFilesView();
    AnimationClock::instance().advance(SelectedFilesVC::kSlideMs);
    SelectedFilesVC* panel = screen->selectedFilesVC();
    ASSERT_TRUE(panel);
    int i = 0;
    for (const HostileName& name : kNames) {
        SCOPED_TRACE(name.what);
        const auto listed = copy(name.bytes + '/' + name.bytes);
        int row = -1;
        for (std::size_t r = 0; r < panel->removeList().size(); ++r)
            if (panel->removeList()[r] == listed)
                row = int(r);
        ASSERT_GE(row, 0);
        // Unchecked in the panel, then the other copy selected elsewhere: the listed copy
        // is its group's last unselected one.
        panel->checkboxPressed(row);
        ASSERT_FALSE(listed->isSelected());
        ASSERT_TRUE(
            copy("o" + QByteArray::number(i++) + '/' + name.bytes)->selectItemForced(false));
        TestSupport::spinFor(1);
        panel->reloadTable();
        panel->checkboxPressed(row);
        auto* sheet = screen->findChild<QMessageBox*>(QStringLiteral("removeLastCopyConfirmation"));
        ASSERT_TRUE(sheet);
        (void)sheet->grab();
        EXPECT_EQ(questionMarkup(sheet).toStdString(), "");
        EXPECT_EQ(shownInformativeText(sheet), sheet->informativeText());
        EXPECT_TRUE(shownInformativeText(sheet).contains(displayName(name.bytes)));
        sheet->button(QMessageBox::Cancel)->click();
        ASSERT_TRUE(TestSupport::waitFor([&] {
            return !screen->findChild<QMessageBox*>(QStringLiteral("removeLastCopyConfirmation"));
        }));
        EXPECT_FALSE(listed->isSelected());
    }
}
