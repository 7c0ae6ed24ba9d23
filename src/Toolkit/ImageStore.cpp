#include "Toolkit/ImageStore.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPixmapCache>
#include <QSet>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

const QString kRoot = QStringLiteral(":/images/");

QSet<QString>& requested() {
    static QSet<QString> names;
    return names;
}

QHash<QString, QString>& pathCache() {
    static QHash<QString, QString> cache;
    return cache;
}

// The sizes a picture was last rendered at, most recent first. A progress bar draws its
// filled part at a new width as the work goes on, and a window drawn at every width of a
// resize: kept for every size, those renderings would pile up for the life of the process
// (hundreds a scan). A picture keeps its few most recent sizes: one drawn at a new size each
// time is rendered each time, as it always was, and no longer kept.
constexpr int kSizesPerPicture = 16;

struct Rendering {
    QSize pixels;
    QPixmap pixmap;
};

QHash<QString, std::vector<Rendering>>& pixmapCache() {
    static QHash<QString, std::vector<Rendering>> cache;
    return cache;
}

QHash<QString, QIcon>& iconCache() {
    static QHash<QString, QIcon> icons;
    return icons;
}

} // namespace

// The pictures are compiled into the interface library, a static library, so their
// registration is pulled in by hand rather than by a static initialiser the linker may drop.
static void ensureImagesRegistered() {
    static const bool registered = [] {
        Q_INIT_RESOURCE(images);
        return true;
    }();
    (void)registered;
}

QString ImageStore::pathFor(const QString& name) {
    ensureImagesRegistered();
    requested().insert(name);
    auto& cache = pathCache();
    if (const auto it = cache.constFind(name); it != cache.constEnd())
        return *it;
    QString found;
    for (const char* ext : {".svg", ".png"}) {
        const QString candidate = kRoot + name + QLatin1String(ext);
        if (QFileInfo::exists(candidate)) {
            found = candidate;
            break;
        }
    }
    cache.insert(name, found);
    return found;
}

bool ImageStore::contains(const QString& name) {
    return !pathFor(name).isEmpty();
}

QSizeF ImageStore::naturalSize(const QString& name) {
    const QString path = pathFor(name);
    if (path.isEmpty())
        return {};
    if (path.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer renderer(path);
        const QRectF box = renderer.viewBoxF();
        return box.isEmpty() ? QSizeF(renderer.defaultSize()) : box.size();
    }
    return QSizeF(QImageReader(path).size());
}

QPixmap ImageStore::pixmap(const QString& name, QSizeF size, qreal ratio) {
    const QString path = pathFor(name);
    if (path.isEmpty())
        return {};
    if (size.isEmpty())
        size = naturalSize(name);
    if (size.isEmpty())
        return {};
    const QSize pixels(static_cast<int>(std::ceil(size.width() * ratio)),
                       static_cast<int>(std::ceil(size.height() * ratio)));
    std::vector<Rendering>& renderings = pixmapCache()[name];
    const auto found = std::find_if(renderings.begin(), renderings.end(),
                                    [&](const Rendering& r) { return r.pixels == pixels; });
    if (found != renderings.end()) {
        std::rotate(renderings.begin(), found, found + 1);
        QPixmap cached = renderings.front().pixmap;
        cached.setDevicePixelRatio(ratio);
        return cached;
    }
    QPixmap result;
    if (path.endsWith(QLatin1String(".svg"))) {
        QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QSvgRenderer renderer(path);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
        painter.end();
        result = QPixmap::fromImage(image);
    } else {
        QImageReader reader(path);
        reader.setScaledSize(pixels);
        result = QPixmap::fromImage(reader.read());
    }
    if (renderings.size() == kSizesPerPicture)
        renderings.pop_back();
    renderings.insert(renderings.begin(), {pixels, result});
    result.setDevicePixelRatio(ratio);
    return result;
}

void ImageStore::draw(QPainter& painter, const QString& name, const QRectF& target) {
    if (target.isEmpty())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QPixmap pm = pixmap(name, target.size(), ratio);
    if (!pm.isNull())
        painter.drawPixmap(target, pm, QRectF(QPointF(0, 0), QSizeF(pm.size())));
}

QIcon ImageStore::icon(const QString& name) {
    // Lists draw an icon in every row at every paint. One icon per picture keeps what it has
    // rendered; a new one would read and render the picture again for each row.
    QHash<QString, QIcon>& icons = iconCache();
    const QString path = pathFor(name);
    if (path.isEmpty())
        return {};
    if (const auto found = icons.constFind(path); found != icons.constEnd())
        return *found;
    const QIcon made(path);
    icons.insert(path, made);
    return made;
}

QStringList ImageStore::availableNames() {
    ensureImagesRegistered();
    QStringList names;
    const QFileInfoList files = QDir(kRoot).entryInfoList(QDir::Files, QDir::Name);
    for (const QFileInfo& file : files)
        names << file.completeBaseName();
    names.removeDuplicates();
    return names;
}

QStringList ImageStore::requestedNames() {
    QStringList names(requested().cbegin(), requested().cend());
    names.sort();
    return names;
}

void ImageStore::resetRequestedNames() {
    requested().clear();
}

int ImageStore::renderedSizesCount(const QString& name) {
    const auto it = pixmapCache().constFind(name);
    return it == pixmapCache().constEnd() ? 0 : int(it->size());
}

void ImageStore::forgetRenderings() {
    pixmapCache().clear();
    // An icon keeps the pixmaps it has drawn, and Qt's pixmap cache what its icon engines
    // and styles have: both are made again at the next paint.
    iconCache().clear();
    QPixmapCache::clear();
}
