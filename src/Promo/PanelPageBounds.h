#pragma once

#include <QByteArrayView>
#include <QString>
#include <QtGlobal>

// What the promotional panel agrees to lay out. The panel's text browser lays a page out on
// the main thread, recursively for nested tables, and in time that grows with the page; a
// downloaded page could hold the window for minutes or overflow the stack, and the browser's
// own reading of a page (where a tag or a comment ends, what an unknown element holds) is
// not ours to predict. So the browser never gets the downloaded page itself: one pass over
// its bytes reads it, keeps the elements and attributes of an allow list, and writes a new
// document of its own, well nested and escaped, counting and measuring exactly what it
// writes. A page over any bound is refused whole: the panel then shows its fallback page.
// Any thread; work and memory linear in the page, which is itself bounded.
namespace PanelPageBounds {

// The bounds, measured so that the browser lays out any document within them in well under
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
inline constexpr int kMaxImages = 32;
// An image of the page's own folder beyond these is not loaded.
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
    TextUnbroken,
    TooManyImages
};

// Figures of the document written: its elements (those the page had and the table rows it
// implied, not counting the document's own html and body), how deep they nest below the
// body, how deep tables nest, and the weight of the cells.
struct Measure {
    Verdict verdict = Verdict::Accepted;
    int elements = 0;
    int depth = 0;
    int tableDepth = 0;
    int tableCellWeight = 0;
    int images = 0;
    bool accepted() const { return verdict == Verdict::Accepted; }
};

struct Rebuilt {
    Measure measure;
    // The document for the browser, empty when the page is refused.
    QString html;
};

// Reads the HTML `page` (UTF-8; invalid bytes become replacement characters) and writes the
// document the panel shows; stops at the first bound the document would pass. Comments,
// declarations, processing instructions and the contents of script, style, title and like
// elements are left out; an element outside the allow list is left out with its tags (its
// text stays); an end tag closes what it names within its table cell, or nothing; elements
// whose end tag HTML leaves out (p, li, td, tr, ...) close the open one of their kind as a
// browser does. Tag and attribute names are read in any case.
Rebuilt rebuild(QByteArrayView page);

// The figures of rebuild(page), without keeping the document.
Measure measure(QByteArrayView page);

} // namespace PanelPageBounds
