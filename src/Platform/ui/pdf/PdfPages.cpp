/*
 * Draws the first pages of a PDF into images with Poppler, behind a C-linkage entry point that a
 * loader finds by name and that is checked at compile time against PdfPages::Entry. The entry
 * forwards to renderPdfPages, which clears its outputs, loads the document and draws pages one at
 * a time, stopping at the first page that cannot be drawn.
 */
#include "Platform/ui/pdf/PdfPages.h"

#include <poppler-qt6.h>

#include <memory>

namespace {

bool renderPdfPages(const QString& path, QSize maxPixels, int maxPages,
                    const std::atomic<bool>& cancelled, QList<QImage>& pages, int& pageCount) {
    pages.clear();
    pageCount = 0;
    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(path);
    // A locked document is refused before any page is read.
    if (!document || document->isLocked())
        return false;
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    const int count = document->numPages();
    // The loop stops at maxPages or at the page count, whichever is smaller, so a zero or negative
    // maxPages draws nothing and the result is false.
    for (int i = 0; i < qMin(maxPages, count); ++i) {
        if (cancelled.load())
            return false;
        std::unique_ptr<Poppler::Page> page = document->page(i);
        if (!page)
            break;
        const QSizeF points = page->pageSizeF();
        if (points.width() <= 0 || points.height() <= 0)
            break;
        // The smaller ratio fits the page in both directions. A 612×792 point page in 300×300
        // pixels gets a scale of 300/792 ≈ 0.379, so it renders at about 27.3 dpi, roughly 232×300
        // pixels.
        const qreal scale =
            qMin(maxPixels.width() / points.width(), maxPixels.height() / points.height());
        QImage image = page->renderToImage(72.0 * scale, 72.0 * scale);
        if (image.isNull())
            break;
        pages.append(std::move(image));
    }
    // Reached after a break as well. A cancelled run returns earlier and leaves pageCount at 0.
    pageCount = count;
    return !pages.isEmpty();
}

} // namespace

// Looked up by name: the previews hold it as a PdfPages::Entry.
extern "C" Q_DECL_EXPORT bool sorvantaRenderPdfPages(const QString& path, QSize maxPixels,
                                                     int maxPages,
                                                     const std::atomic<bool>& cancelled,
                                                     QList<QImage>& pages, int& pageCount) {
    static_assert(std::is_same_v<decltype(&sorvantaRenderPdfPages), PdfPages::Entry>);
    return renderPdfPages(path, maxPixels, maxPages, cancelled, pages, pageCount);
}
