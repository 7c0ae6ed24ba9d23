// Developer tool: moves many copies of few names to the home Trash, as a large clean-up does
// (index.html, IMG_0001.jpg, __init__.py and README.md repeat by the thousand in real trees),
// and prints the rate at the start and at the end of the run.
//
//   trash [--copies N] [--names M] [--window W] [--seconds S] [--dir FOLDER]
//
// Writes N small files (100,000 by default), named from M names (200), M to a folder, under
// a fresh folder in FOLDER (the working folder by default), with a home Trash of its own
// beside them, and moves them to that Trash one by one through the file manager. Prints the
// files a second of every W moves (5,000), then of the first and the last window and the
// whole run. --seconds stops the run after S seconds (for a slow build). The folder is
// removed at the end.
#include "Platform/FileManager.h"

#include <QByteArray>
#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>
#include <vector>

namespace {

int removeEntry(const char* path, const struct stat*, int, struct FTW*) {
    return ::remove(path);
}

QByteArray nameOf(int index) {
    static const char* const kStems[] = {"index", "IMG_", "__init__", "README", "main", "style"};
    static const char* const kExtensions[] = {".html", ".jpg", ".py", ".md", ".c", ".css"};
    const int kind = index % 6;
    return QByteArray(kStems[kind]) + QByteArray::number(index / 6) + kExtensions[kind];
}

} // namespace

int main(int argc, char** argv) {
    int copies = 100000;
    int names = 200;
    int window = 5000;
    double seconds = 0;
    QByteArray base = ".";
    for (int i = 1; i + 1 < argc; i += 2) {
        if (!std::strcmp(argv[i], "--copies"))
            copies = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--names"))
            names = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--window"))
            window = std::atoi(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--seconds"))
            seconds = std::atof(argv[i + 1]);
        else if (!std::strcmp(argv[i], "--dir"))
            base = argv[i + 1];
    }
    if (copies <= 0 || names <= 0 || window <= 0) {
        std::fprintf(stderr, "usage: trash [--copies N] [--names M] [--window W] [--seconds S] "
                             "[--dir FOLDER]\n");
        return 2;
    }
    QByteArray root = base + "/trash-bench-XXXXXX";
    if (!::mkdtemp(root.data())) {
        std::perror("mkdtemp");
        return 1;
    }
    // The home Trash of this run, on the same disk as the files.
    ::setenv("XDG_DATA_HOME", (root + "/data").constData(), 1);
    ::setenv("HOME", root.constData(), 1);

    std::vector<QByteArray> paths;
    paths.reserve(std::size_t(copies));
    for (int i = 0; i < copies; ++i) {
        const QByteArray folder = root + "/tree/d" + QByteArray::number(i / names);
        if (i % names == 0)
            ::mkdir((root + "/tree").constData(), 0755), ::mkdir(folder.constData(), 0755);
        const QByteArray path = folder + "/" + nameOf(i % names);
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, "x", 1) != 1) {
            std::perror(path.constData());
            return 1;
        }
        ::close(fd);
        paths.push_back(path);
    }
    std::printf("%d copies of %d names written under %s\n", copies, names, root.constData());

    FileManager& files = FileManager::defaultManager();
    std::vector<double> rates;
    QElapsedTimer whole, part;
    whole.start();
    part.start();
    int moved = 0;
    int failed = 0;
    for (const QByteArray& path : paths) {
        FileError error;
        if (files.trashItemAtPath(path, &error))
            ++moved;
        else if (++failed <= 3)
            std::fprintf(stderr, "not moved: %s (%s)\n", path.constData(),
                         error.description.toLocal8Bit().constData());
        if ((moved + failed) % window == 0) {
            rates.push_back(window * 1e9 / double(std::max<qint64>(part.nsecsElapsed(), 1)));
            std::printf("%7d moved: %8.0f files/s\n", moved + failed, rates.back());
            std::fflush(stdout);
            part.restart();
        }
        if (seconds > 0 && whole.elapsed() > seconds * 1000)
            break;
    }
    const double total = double(whole.nsecsElapsed()) / 1e9;
    std::printf("moved %d of %d (%d failed) in %.1f s: %.0f files/s overall\n", moved, copies,
                failed, total, (moved + failed) / total);
    if (!rates.empty())
        std::printf("start %.0f files/s, end %.0f files/s (end/start %.2f)\n", rates.front(),
                    rates.back(), rates.back() / rates.front());
    ::nftw(root.constData(), removeEntry, 64, FTW_DEPTH | FTW_PHYS);
    return failed == 0 ? 0 : 1;
}
