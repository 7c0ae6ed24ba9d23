// The report of removal runs on a disk that stops answering (the tests' own FUSE disk, mounted
// in a temporary folder): a folder copy stopped part-way, alone and among other copies.
#include "Shots.h"

#include "Browser/Frame/SelectDuplicatesVC.h"
#include "Browser/Review/RemovalSession.h"
#include "FileTree/FileSystemItem.h"
#include "Platform/Dispatch.h"
#include "Removal/DuplicatesRemover.h"
#include "Results/DuplicateItem.h"
#include "Results/DuplicatesContainer.h"
#include "Results/DuplicatesManager.h"
#include "Scanner/FoldersScanner.h"
#include "Scanner/FoldersScannerListener.h"
#include "StallingDisk.h"
#include "Toolkit/AnimationClock.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

// Parent folders are made first; a file that cannot be opened is skipped and left missing.
void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(bytes);
}

// result is filled when the scan completes; a null value means it has not.
struct Listener final : FoldersScannerListener {
    std::shared_ptr<DuplicatesContainer> result;
    void onScanCompleteWithResult(const std::shared_ptr<DuplicatesContainer>& container) override {
        result = container;
    }
};

// done() is checked once more after the loop, so a condition met on the last turn still counts;
// false means the limit ran out.
bool spinUntil(const std::function<bool()>& done, int ms = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        AnimationClock::instance().flush();
    }
    return done();
}

// Photos copied from "Pictures" to a USB disk ("Backup 2019"): the album and a single picture.
// The copies on the disk are chosen; the disk stops answering once the album's fourth photo
// went. `withPicture`: the single picture is chosen too.
void renderStoppedRun(ShotSession& session, const QString& name, bool withPicture) {
    // dir is the scanned tree; backing holds the files the FUSE disk serves at root/Backup 2019,
    // so those copies show up inside the scan.
    QTemporaryDir dir;
    QTemporaryDir backing;
    const QString root = dir.path();
    for (int i = 0; i < 12; ++i) {
        // Photo i has 40000 + i*1000 bytes of one letter, e.g. i = 2 gives "photo 03.jpg" with
        // 42000 bytes of 'c', so each photo matches only its twin on the other side.
        const QByteArray bytes(40000 + i * 1000, char('a' + i));
        const QString photo = QStringLiteral("/album/photo %1.jpg").arg(i + 1, 2, 10, QChar('0'));
        writeFile(root + "/Pictures" + photo, bytes);
        writeFile(backing.path() + photo, bytes);
    }
    writeFile(root + "/Pictures/a.jpg", QByteArray(80000, 'z'));
    writeFile(backing.path() + "/a.jpg", QByteArray(80000, 'z'));
    // own.txt differs between the two sides, so it is not a copy.
    writeFile(root + "/Pictures/own.txt", "pictures");
    writeFile(backing.path() + "/own.txt", "backup");
    const QByteArray disk = QFile::encodeName(root + "/Backup 2019");
    QDir().mkpath(QFile::decodeName(disk));
    StallingDisk stalling(QFile::encodeName(backing.path()), disk);
    // Without the mount there is nothing to stall, so the shot is skipped with a message.
    if (!stalling.isMounted()) {
        std::fprintf(stderr, "shots: the FUSE disk could not be mounted: %s skipped\n",
                     qPrintable(name));
        return;
    }
    auto listener = std::make_shared<Listener>();
    auto scanner = FoldersScanner::create({QFile::encodeName(root)}, listener);
    scanner->enableSearchDuplicatesFoldersAndSimilars(true);
    scanner->startScanAndUseMinimalFileSize(1024);
    // A scan that does not finish within the limit leaves no shot and no message.
    if (!spinUntil([&] { return listener->result != nullptr; }))
        return;
    const auto container = listener->result;
    DuplicatesManager::sharedManager().setDuplicateContainer(container);
    RemovalSession::Items items;
    for (const char* chosen : {"/album", "/a.jpg"}) {
        if (QByteArrayView(chosen) == "/a.jpg" && !withPicture)
            continue;
        const auto nodes = container->findSystemItemWithPath(disk + chosen);
        DuplicateItem* copy = nodes.isEmpty() ? nullptr : nodes.front()->getDuplicateItem();
        // Stops the whole shot with a message when the copy is absent or selectItemForced returns
        // false.
        if (!copy || !copy->selectItemForced(false)) {
            std::fprintf(stderr, "shots: %s was not found in the scan\n", chosen);
            return;
        }
        items.push_back(copy->shared_from_this());
    }
    SelectDuplicatesVC screen;
    screen.resize(1100, 700);
    screen.show();
    // Set only after the scan, so the scan reads the disk normally; the stall comes when "photo
    // 04.jpg" is unlinked.
    stalling.stallAfter(StallingDisk::Change::Unlink, "photo 04.jpg",
                        StallingDisk::Hold::WhatFollows);
    // Each remover made for the run gives up on an unanswering disk after 500 ms, so the run can
    // end and report.
    RemovalSession::setRemoverFactory([] {
        auto remover = DuplicatesRemover::create();
        remover->setNoAnswerTimeout(std::chrono::milliseconds(500));
        return remover;
    });
    RemovalSession::start(items, false, nullptr, &screen, &screen);
    QMessageBox* report = nullptr;
    // The report is looked for only once no session is current, i.e. after the run has ended.
    spinUntil([&] {
        report = RemovalSession::current()
                     ? nullptr
                     : screen.findChild<QMessageBox*>(QStringLiteral("notRemovedReport"));
        return report != nullptr;
    });
    // Put back before anything else so later runs use the default remover.
    RemovalSession::setRemoverFactory({});
    if (report)
        session.save(name, report);
    else
        std::fprintf(stderr, "shots: no report for %s\n", qPrintable(name));
    // The disk answers again: what waited on it ends before the disk goes.
    stalling.release();
    // The disk is released first so work blocked on it can finish; waiting for Dispatch to go idle
    // keeps that work from outliving the disk, which goes when stalling is destroyed at the end of
    // the function.
    spinUntil([] { return Dispatch::waitUntilIdle(0); });
    DuplicatesManager::sharedManager().setDuplicateContainer(nullptr);
}

} // namespace

SORVANTA_SHOT_AREA(stalled) {
    // Saved here and restored after both runs.
    const AnimationClock::Mode mode = AnimationClock::instance().mode();
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    renderStoppedRun(session, QStringLiteral("report-partly-removed"), false);
    renderStoppedRun(session, QStringLiteral("report-partly-removed-among-others"), true);
    AnimationClock::instance().setMode(mode);
}
