/*
 * Keeps the process-wide result state behind one mutex. The current container, the last scan's
 * summary and two flags each have a getter and setter that lock on their own, so each read returns
 * one whole value, but two reads in a row may come from different states. The help-overlay table
 * is built once in the constructor from a static row list. After that it is read and refilled
 * through references that take no lock, which views get from getFramesArrayForScreenAndHint.
 */
#include "DuplicatesManager.h"

#include "DuplicatesContainer.h"

namespace {

// One row of the static hint list: screen index, picture name, position code, and the photo and
// bottom picture names, which are null when the hint has none.
struct HintRow {
    int screen;
    const char* image;
    int position;
    const char* photo;
    const char* bottom;
};

// The help overlay's hints, screen by screen, in drawing order. Screens 0 to 5 explain the
// overview, 6 to 9 the similar-folders view, 10 the category view. Screen 8 is deliberately
// not in numeric picture order.
constexpr HintRow kHints[] = {
    {0, "overview1", 10, nullptr, nullptr},  {1, "overview1_1", 12, nullptr, nullptr},
    {2, "overview2", 5, nullptr, nullptr},   {3, "overview3", 5, nullptr, nullptr},
    {4, "overview4", 3, nullptr, nullptr},   {4, "overview4_1", 8, nullptr, nullptr},
    {5, "overview5_1", 8, nullptr, nullptr}, {5, "overview5_2", 7, nullptr, nullptr},
    {6, "heaps_1", 7, nullptr, nullptr},     {7, "heaps_2_1", 0, "heaps_2_2", "heaps_2_3"},
    {8, "heaps_3_2", 2, nullptr, nullptr},   {8, "heaps_3_3", 0, nullptr, nullptr},
    {8, "heaps_3_1", 0, nullptr, nullptr},   {9, "heaps_4_1", 0, nullptr, nullptr},
    {9, "heaps_4_2", 0, nullptr, nullptr},   {9, "heaps_4_3", 0, nullptr, nullptr},
    {9, "heaps_4_4", 0, nullptr, nullptr},   {9, "heaps_4_5", 6, nullptr, nullptr},
    {10, "Pictures_1", 3, nullptr, nullptr}, {10, "Pictures_2", 8, nullptr, nullptr},
    {10, "Pictures_3", 0, nullptr, nullptr}, {10, "Pictures_4", 4, nullptr, nullptr},
};

// Screens run from 0 to 10. createOverlayHintsArray only walks these indices, so a row with any
// other screen number never reaches the table.
constexpr int kScreenCount = 11;

} // namespace

DuplicatesManager& DuplicatesManager::sharedManager() {
    // Never destroyed: views and late queue work may still reach it while the process ends.
    static DuplicatesManager* instance = new DuplicatesManager();
    return *instance;
}

DuplicatesManager::DuplicatesManager() {
    createOverlayHintsArray();
    _overlayOnScreen = false;
}

// The returned reference points into the list stored in the map. It stays valid only until
// setOverlayScreensDictionary replaces the table or that screen's list is changed.
QList<QRectF>& DuplicatesManager::getFramesArrayForScreenAndHint(int screen, int hint) {
    return sharedManager().overlayScreensDictionary()[screen][hint].frames;
}

void DuplicatesManager::createOverlayHintsArray() {
    OverlayScreensTable table;
    // The rows are walked once per screen, so each screen's list keeps the rows' order from the
    // table; for example, screen 8 gets heaps_3_2, heaps_3_3, heaps_3_1. With 11 screens and 22
    // rows that is 242 comparisons. A screen with no rows would still be inserted, with an empty
    // list.
    for (int screen = 0; screen < kScreenCount; ++screen) {
        QList<OverlayHint> hints;
        for (const HintRow& row : kHints) {
            if (row.screen != screen) {
                continue;
            }
            OverlayHint hint;
            hint.imageLink = QString::fromLatin1(row.image);
            hint.position = row.position;
            // A null name leaves the QString field empty, which is how OverlayHint marks that
            // there is no photo or bottom picture.
            if (row.photo) {
                hint.photoLink = QString::fromLatin1(row.photo);
            }
            if (row.bottom) {
                hint.bottomImageLink = QString::fromLatin1(row.bottom);
            }
            hints.append(hint);
        }
        table.insert(screen, hints);
    }
    // The new table replaces any previous one in a single move, so views holding frame references
    // into the old table must fetch them again.
    setOverlayScreensDictionary(std::move(table));
}

// All fields are reset while one lock is held, so no other accessor can run between the resets. A
// default QDateTime is the null value that the date getters report as absent.
void DuplicatesManager::clearScanBasicInformation() {
    std::lock_guard lock(m_mutex);
    _scanStartDate = QDateTime();
    _scanFinishDate = QDateTime();
    _scannedFolders.clear();
    _foundSize.reset();
    _removedSize.reset();
    _scanSettingsChanged = false;
}

// Returns a copy of the shared pointer, so the caller keeps the container alive even if
// setDuplicateContainer replaces it right afterwards.
std::shared_ptr<DuplicatesContainer> DuplicatesManager::duplicateContainer() const {
    std::lock_guard lock(m_mutex);
    return _duplicateContainer;
}

void DuplicatesManager::setDuplicateContainer(std::shared_ptr<DuplicatesContainer> container) {
    std::shared_ptr<DuplicatesContainer> previous;
    {
        std::lock_guard lock(m_mutex);
        // Passing null clears the current result. The old container is destroyed only when no
        // other shared_ptr to it, such as one handed out by duplicateContainer, remains.
        previous = std::exchange(_duplicateContainer, std::move(container));
    }
    // The previous result is released here, outside the lock: tearing down a large result
    // may take a while and must not block readers of the other properties.
}

bool DuplicatesManager::overlayOnScreen() const {
    std::lock_guard lock(m_mutex);
    return _overlayOnScreen;
}

void DuplicatesManager::setOverlayOnScreen(bool onScreen) {
    std::lock_guard lock(m_mutex);
    _overlayOnScreen = onScreen;
}

bool DuplicatesManager::scanSettingsChanged() const {
    std::lock_guard lock(m_mutex);
    return _scanSettingsChanged;
}

void DuplicatesManager::setScanSettingsChanged(bool changed) {
    std::lock_guard lock(m_mutex);
    _scanSettingsChanged = changed;
}

// Takes no lock, following the rule that only the main thread touches the table. The reference
// lets views edit the frames in place.
OverlayScreensTable& DuplicatesManager::overlayScreensDictionary() {
    return _overlayScreensDictionary;
}

void DuplicatesManager::setOverlayScreensDictionary(OverlayScreensTable table) {
    _overlayScreensDictionary = std::move(table);
}

QDateTime DuplicatesManager::scanStartDate() const {
    std::lock_guard lock(m_mutex);
    return _scanStartDate;
}

void DuplicatesManager::setScanStartDate(const QDateTime& date) {
    std::lock_guard lock(m_mutex);
    _scanStartDate = date;
}

QDateTime DuplicatesManager::scanFinishDate() const {
    std::lock_guard lock(m_mutex);
    return _scanFinishDate;
}

void DuplicatesManager::setScanFinishDate(const QDateTime& date) {
    std::lock_guard lock(m_mutex);
    _scanFinishDate = date;
}

// Returns a copy made under the lock; Qt's implicit sharing keeps this cheap until either side
// modifies its list.
QStringList DuplicatesManager::scannedFolders() const {
    std::lock_guard lock(m_mutex);
    return _scannedFolders;
}

void DuplicatesManager::setScannedFolders(const QStringList& folders) {
    std::lock_guard lock(m_mutex);
    _scannedFolders = folders;
}

std::optional<int64_t> DuplicatesManager::foundSize() const {
    std::lock_guard lock(m_mutex);
    return _foundSize;
}

// std::nullopt marks an absent size, which is distinct from a measured size of 0 bytes.
void DuplicatesManager::setFoundSize(std::optional<int64_t> size) {
    std::lock_guard lock(m_mutex);
    _foundSize = size;
}

std::optional<int64_t> DuplicatesManager::removedSize() const {
    std::lock_guard lock(m_mutex);
    return _removedSize;
}

void DuplicatesManager::setRemovedSize(std::optional<int64_t> size) {
    std::lock_guard lock(m_mutex);
    _removedSize = size;
}
