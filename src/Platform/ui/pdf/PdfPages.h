#pragma once

#include <QImage>
#include <QList>
#include <QSize>
#include <QString>

#include <atomic>

// The first pages of a PDF document as pictures, drawn by Poppler in a module of their own
// (see Modules) that the previews open on the first PDF they show.
namespace PdfPages {

// The module's file name, and the name of its one entry.
inline constexpr const char* kModuleName = "libsorvanta_pdf.so";
inline constexpr const char* kEntryName = "sorvantaRenderPdfPages";

// Draws up to |maxPages| first pages of the document at |path|, each fitted in |maxPixels|,
// into |pages|, and sets |pageCount| to the pages of the whole document. False when the
// document cannot be read, is locked, has no page that draws, or |cancelled| was set.
using Entry = bool (*)(const QString& path, QSize maxPixels, int maxPages,
                       const std::atomic<bool>& cancelled, QList<QImage>& pages, int& pageCount);

} // namespace PdfPages
