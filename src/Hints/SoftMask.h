#pragma once

#include <QImage>
#include <QPoint>

class QColor;
class QPainter;
class QPainterPath;

// A shape with soft edges, as a shadow of radius 5 points draws it: the path filled
// (antialiased) into an alpha mask, then blurred by three box passes each way, which
// approximate the Gaussian. The help overlay cuts its holes and draws its disc's shadow
// through such masks.
//
// The mask covers only what the blur can reach: the path's bounds grown by the passes'
// spread, within the sheet. Every pixel outside stays 0 through every pass, so the mask is
// the same, pixel for pixel, as one made over the whole sheet; a window-sized mask per hole
// cost the first help overlay most of a second.
class SoftMask final {
public:
    // The mask of |path| (in points) on a sheet of |sheetSize| device pixels at |ratio|
    // device pixels per point. Empty when the path reaches no pixel of the sheet.
    static SoftMask of(const QPainterPath& path, const QSize& sheetSize, qreal ratio);

    // How far the blur of a sheet at |ratio| spreads a shape, in device pixels per pass.
    static int blurRadius(qreal ratio);

    bool isEmpty() const { return m_alpha.isNull(); }
    // Format_Alpha8, in device pixels, its device pixel ratio set.
    const QImage& alpha() const { return m_alpha; }
    // Where the mask's top left pixel lies on the sheet, in device pixels.
    QPoint offset() const { return m_offset; }

    // Takes the shape out of what |painter| (on the sheet) drew so far, softly.
    void cutFrom(QPainter& painter) const;
    // Paints |colour| through the shape onto what |painter| drew so far.
    void paintThrough(QPainter& painter, const QColor& colour) const;

private:
    void drawAt(QPainter& painter, const QImage& image) const;

    QImage m_alpha;
    QPoint m_offset;
};
