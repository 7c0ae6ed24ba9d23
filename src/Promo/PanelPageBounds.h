#pragma once

#include <QByteArrayView>
#include <QtGlobal>

// What the promotional panel agrees to lay out. The panel's text browser lays a page out on
// the main thread, recursively for nested tables, and in time that grows with the page; a
// downloaded page (up to the archive's limits, tens of megabytes) could hold the window for
// minutes or overflow the stack. A page is measured here first, by a single pass over its
// bytes that counts its elements and how deep they nest, and a page over any bound is
// refused whole: the panel then shows its own fallback page. Any thread; no allocation
// beyond a small stack of open elements.
namespace PanelPageBounds {

// The bounds, measured so that the browser lays out any page within them in well under
// 100 ms (uibench panelpage). A real panel page is a few kilobytes of a few hundred elements.
// The browser lays a table cell out again for every table around it, at a cost far above
// any other element's: cells are weighed by 2 to the power of their table's depth less one,
// and their weight is bounded apart from the elements. Lists nest at a cost of their own,
// and a run of text with nowhere to break a line costs more the longer it is.
inline constexpr qint64 kMaxPageBytes = 32 * 1024;
inline constexpr int kMaxElements = 1000;
inline constexpr int kMaxDepth = 16;
inline constexpr int kMaxTableDepth = 3;
inline constexpr int kMaxTableCellWeight = 128;
inline constexpr int kMaxListDepth = 4;
inline constexpr int kMaxUnbrokenText = 512;
// A style sheet or an image of the page's own folder beyond these is not loaded.
inline constexpr qint64 kMaxStyleSheetBytes = 128 * 1024;
inline constexpr qint64 kMaxImageBytes = 4 * 1024 * 1024;
inline constexpr int kMaxImageSide = 4096;

enum class Verdict {
    Accepted,
    TooLarge,
    TooManyElements,
    TooDeep,
    TablesTooDeep,
    TooManyCells,
    ListsTooDeep,
    TextUnbroken
};

struct Measure {
    Verdict verdict = Verdict::Accepted;
    int elements = 0;
    int depth = 0;
    int tableDepth = 0;
    int tableCellWeight = 0;
    bool accepted() const { return verdict == Verdict::Accepted; }
};

// Measures the HTML |page|; stops at the first bound it passes. Comments, declarations and
// the contents of script and style elements count as no elements; elements whose end tag
// HTML leaves out (p, li, td, tr, ...) close the open one of their kind as a browser does,
// so ordinary pages are not counted deeper than they are.
Measure measure(QByteArrayView page);

} // namespace PanelPageBounds
