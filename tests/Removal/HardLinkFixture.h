#pragma once

// Real scans of trees that hold hard links (the names of one file), removed from by the real
// remover: the result after a run is compared with a fresh scan's, line by line.
#include "RemoverFixture.h"

#include "Platform/AuthorizationManager.h"
#include "Removal/DuplicatesRootRemover.h"
#include "Results/DuplicatesCategory.h"
#include "Results/DuplicatesManager.h"

#include <QCoreApplication>

#include <algorithm>
#include <sstream>
#include <string>
#include <unistd.h>

namespace HardLinks {

constexpr std::uint64_t kClip = 70000;
constexpr std::uint64_t kControl = 3000;

inline QByteArray clip() {
    QByteArray bytes(int(kClip), 'v');
    bytes[100] = 'x';
    return bytes;
}

// How the runs remove: to the Trash, permanently, or permanently through the privileged
// tool (the application's own removal refused for want of permission).
enum class Way { ToTrash, Permanently, ByTheTool };
inline void PrintTo(Way way, std::ostream* out) {
    *out << (way == Way::ToTrash       ? "ToTrash"
             : way == Way::Permanently ? "Permanently"
                                       : "ByTheTool");
}
inline std::string nameOf(Way way) {
    std::ostringstream out;
    PrintTo(way, &out);
    return out.str();
}

} // namespace HardLinks

class HardLinkFixture : public RemoverFixture {
public:
    // Another name at `relative` for the file at `existing`.
    void link(const QByteArray& existing, const QByteArray& relative) {
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(path(relative)).section('/', 0, -2)));
        ASSERT_EQ(::link(path(existing).constData(), path(relative).constData()), 0);
    }

protected:
    using Way = HardLinks::Way;
    bool m_toTrash = true;
    Way m_way = Way::ToTrash;
    // A test took a name away by hand: the change time that moved is someone else's change,
    // which the result keeps as the scan saw it (and a new scan sees as it is now).
    bool m_namesChangedByHand = false;
    RecordingFileManager m_files;
    // The tool of the build tree; a test run in a child (from a copy of the program in another
    // folder) is told where it lies.
    DuplicatesRootRemover m_tool{qEnvironmentVariable(
        "SORVANTA_TEST_TOOL", QCoreApplication::applicationDirPath() + "/../app/Tarvique")};

    // The runs remove that way from now on; through the tool, everything below the root is
    // refused to the application, as a folder it may not write would be.
    void useWay(Way way) {
        m_way = way;
        m_toTrash = way == Way::ToTrash;
        if (way == Way::ByTheTool) {
            AuthorizationManager::GetInstance().setLauncher({});
            m_files.refuseRemovalPrefix = m_root + "/";
        }
    }
    // Selects the copies at `relatives` and runs a removal of the remove list the way chosen.
    std::shared_ptr<DuplicatesRemover> runOn(const QList<QByteArray>& relatives) {
        for (const QByteArray& r : relatives) {
            const auto copy = item(r);
            EXPECT_TRUE(copy && copy->selectItemForced(false)) << r.constData();
        }
        auto remover = DuplicatesRemover::create(m_files, &m_tool);
        run(remover, m_container->buildRemoveList(), std::make_shared<RecordingListener>(),
            m_toTrash, false);
        if (m_way == Way::ByTheTool) {
            EXPECT_GT(m_tool.toolProcessId(), 0) << "the tool took the copy";
        }
        return remover;
    }
    QByteArray contents(const QByteArray& relative) const {
        QFile file(QFile::decodeName(path(relative)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The removed copies the last run said stay on disk under other names.
    std::vector<QByteArray> m_leftUnderOtherNames;

    // Videos/clip-6.mp4 and "Desktop/clip-6 hardlink.mp4" are one file, the Downloads copy
    // another, with files of their own beside them so that the folders are no copies.
    void writeClipTree() {
        write("Videos/clip-6.mp4", HardLinks::clip());
        link("Videos/clip-6.mp4", "Desktop/clip-6 hardlink.mp4");
        write("Downloads/clip-6 (copy).mp4", HardLinks::clip());
        write("Videos/trip.txt", "videos");
        write("Desktop/todo.txt", "desktop");
        write("Downloads/setup.txt", "downloads");
        writeControl();
    }
    void expectClipGroupUnderItsOtherName() {
        EXPECT_TRUE(exists("Videos/clip-6.mp4"));
        const auto kept = item("Videos/clip-6.mp4");
        ASSERT_TRUE(kept && kept->getGroup());
        std::vector<QByteArray> paths;
        for (const auto& copy : kept->getGroup()->getItems())
            paths.push_back(relative(copy->getFileItemPath()));
        std::sort(paths.begin(), paths.end());
        EXPECT_EQ(paths,
                  (std::vector<QByteArray>{"Downloads/clip-6 (copy).mp4", "Videos/clip-6.mp4"}));
    }
    // A pair of its own, one copy selected in every run: what must go does go.
    // `runs` pairs, one for each run of a test (removeAndCompare takes the next).
    void writeControl(int runs = 1) {
        for (int run = 0; run < runs; ++run) {
            const QByteArray bytes(int(HardLinks::kControl), char('c' + run));
            write(controlPath(run) + "/a.bin", bytes);
            write(controlPath(run) + "/b.bin", bytes);
        }
    }
    static QByteArray controlPath(int run) {
        return run == 0 ? QByteArray("control") : "control" + QByteArray::number(run + 1);
    }
    int m_runs = 0;
    std::uint64_t m_selectedFigure = 0;

    void realScan() {
        m_container = scanRoot();
        ASSERT_TRUE(m_container);
        // As in the application: the result on screen is the manager's.
        DuplicatesManager::sharedManager().setDuplicateContainer(m_container);
    }
    void TearDown() override { DuplicatesManager::sharedManager().setDuplicateContainer(nullptr); }

    QByteArray relative(const QByteArray& full) const { return full.mid(m_root.size() + 1); }

    // The result as text: a line per group (its category, its copies below the root in byte
    // order, its total, kept and removable sizes), lines sorted; then the sum of the typed
    // categories. Selection is left out: a new scan selects nothing.
    std::string resultText(const DuplicatesContainer& container) const {
        std::vector<std::string> lines;
        const auto add = [&](const std::shared_ptr<DuplicatesCategory>& category, int type) {
            for (const auto& group : category->getGroups()) {
                std::vector<QByteArray> paths;
                for (const auto& copy : group->getItems())
                    paths.push_back(relative(copy->getFileItemPath()));
                std::sort(paths.begin(), paths.end());
                std::string line = std::to_string(type) + ":";
                for (const QByteArray& p : paths)
                    line += " [" + p.toStdString() + "]";
                line += " total " + std::to_string(group->getTotalSize()) + " kept " +
                        std::to_string(group->getNotRemovedSize()) + " removable " +
                        std::to_string(group->getSizeThatCanBeRemoved());
                lines.push_back(line);
            }
        };
        for (int type = 0; type <= 6; ++type)
            add(container.getCategoryWithType(type), type);
        add(container.getHiddenCategoryOfDuplicates(), -1);
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text + "all files " + std::to_string(container.getAllFilesSize()) + "\n";
    }

    // Every copy of the result (hidden ones too) by its path below the root, with what it
    // recorded of the disk: its item's device and inode, a file's times, its folder's device
    // and inode. A new scan records each as it is now: a result that took over a name, or
    // renewed a change time its own removal moved, must hold the same.
    std::string identitiesText(const DuplicatesContainer& container) const {
        std::vector<std::string> lines;
        const auto add = [&](const std::shared_ptr<DuplicatesCategory>& category) {
            for (const auto& group : category->getGroups()) {
                for (const auto& copy : group->getItems()) {
                    const DuplicateItem::ScannedIdentity id = copy->getScannedIdentity();
                    std::ostringstream line;
                    line << relative(copy->getFileItemPath()).toStdString() << ": " << id.device
                         << "/" << id.inode << " in " << id.parentDevice << "/" << id.parentInode;
                    if (id.modificationTimeNs)
                        line << " modified " << *id.modificationTimeNs;
                    if (id.modificationTimeNs && !m_namesChangedByHand)
                        line << " changed " << id.changeTimeNs.value_or(-1);
                    lines.push_back(line.str());
                }
            }
        };
        for (int type = 0; type <= 6; ++type)
            add(container.getCategoryWithType(type));
        add(container.getHiddenCategoryOfDuplicates());
        std::sort(lines.begin(), lines.end());
        std::string text;
        for (const std::string& line : lines)
            text += line + "\n";
        return text;
    }
    static void expectEverythingRemoved(const DuplicatesRemover& remover) {
        const auto notRemoved = remover.getNotRemovedInfo();
        ASSERT_TRUE(notRemoved);
        for (const NotRemovedInfo& info : *notRemoved)
            ADD_FAILURE() << "not removed: " << info.item->getFileItemPath().constData() << ": "
                          << (info.error ? info.error->description.toStdString() : "no error");
    }

    // Selects the copies at `relatives` and the control's copy, runs the remover and checks
    // that the result then equals a new scan's. Answers the bytes counted as cleaned beyond
    // the control's.
    std::uint64_t removeAndCompare(const QList<QByteArray>& relatives) {
        for (const QByteArray& r : relatives) {
            const auto copy = item(r);
            EXPECT_TRUE(copy && copy->selectItemForced(false)) << r.constData();
            // The copies of a folder group hold their file under other names: what must be
            // left of the group is the file's content, under any name.
            const auto group = copy ? copy->getGroup() : nullptr;
            if (group && copy->getFileSystemItem()->isDir())
                m_groupContents.insert(QString::number(group->getGroupID()),
                                       "file:" + HardLinks::clip());
        }
        const QByteArray controlCopy = controlPath(m_runs++) + "/b.bin";
        const auto control = item(controlCopy);
        EXPECT_TRUE(control && control->selectItemForced(false));
        // What the selection's figure says the run will free, the control's copy included.
        m_selectedFigure = m_container->getRemoveListTotalSize();
        auto remover = DuplicatesRemover::create(m_files, &m_tool);
        auto listener = std::make_shared<RecordingListener>();
        run(remover, m_container->buildRemoveList(), listener, m_toTrash, false);
        expectEverythingRemoved(*remover);
        EXPECT_FALSE(exists(controlCopy)) << "the control's copy must go";
        for (const QByteArray& r : relatives)
            EXPECT_FALSE(exists(r)) << r.constData();

        const auto fresh = scanRoot();
        EXPECT_TRUE(fresh);
        if (fresh) {
            EXPECT_EQ(resultText(*m_container), resultText(*fresh))
                << "the result after the removal is not what a new scan shows";
            EXPECT_EQ(identitiesText(*m_container), identitiesText(*fresh))
                << "the copies do not carry what a new scan records of them";
        }
        m_leftUnderOtherNames.clear();
        for (const LinkedRemovalInfo& info :
             remover->getLinkedRemovalInfo().value_or(std::vector<LinkedRemovalInfo>()))
            m_leftUnderOtherNames.push_back(relative(info.path));
        std::sort(m_leftUnderOtherNames.begin(), m_leftUnderOtherNames.end());
        const std::uint64_t cleaned = remover->getTotalRemovedSize();
        EXPECT_GE(cleaned, HardLinks::kControl);
        return cleaned - std::min(cleaned, HardLinks::kControl);
    }
};
