// shots OUT_DIR [AREA...] [--scale N] [--screen WxH]
// Renders every registered area (or only the named ones) into OUT_DIR as PNG files, on the
// offscreen platform, with a temporary home so no real setting is read or written.
#include "Shots.h"

#include "Toolkit/AnimationClock.h"
#include "Toolkit/ApplicationLook.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QToolTip>
#include <QWidget>

#include <cstdio>
#include <map>
#include <string>

namespace {

// The registry is a function-local static, so registrars in other files can add to it during
// static initialization whatever order those files start in. The map keeps areas sorted by name,
// which sets both the render order and the usage list.
std::map<std::string, ShotArea>& areas() {
    static std::map<std::string, ShotArea> registered;
    return registered;
}

// Each round handles pending events and then flushes the animation clock. The five rounds give
// work posted by one round, such as a relayout after a resize, the chance to run before a grab.
void settle() {
    for (int i = 0; i < 5; ++i) {
        QApplication::processEvents();
        AnimationClock::instance().flush();
    }
}

} // namespace

// emplace keeps the first renderer registered under a name; a later one with the same name is
// dropped silently.
ShotRegistrar::ShotRegistrar(const char* area, ShotArea render) {
    areas().emplace(area, std::move(render));
}

ShotSession::ShotSession(QDir out, QStringList filters, qreal scale)
    : m_out(std::move(out)), m_filters(std::move(filters)), m_scale(scale) {}

// With no filters every area is wanted; otherwise a filter must match the whole area name,
// ignoring case.
bool ShotSession::wants(const QString& area) const {
    return m_filters.isEmpty() || m_filters.contains(area, Qt::CaseInsensitive);
}

// A null widget writes nothing. An invalid size, such as a default QSize(), keeps the widget's
// current size.
void ShotSession::save(const QString& name, QWidget* widget, QSize size) {
    if (!widget)
        return;
    if (size.isValid())
        widget->resize(size);
    widget->setAttribute(Qt::WA_DontShowOnScreen);
    widget->show();
    settle();
    save(name, widget->grab().toImage());
}

// The tip is shown just under the owner's bottom-left corner and found among top-level widgets by
// its class name. It is hidden and settled again afterwards so it does not appear in the next
// picture.
void ShotSession::saveToolTip(const QString& name, QWidget* owner) {
    if (!owner || owner->toolTip().isEmpty())
        return;
    QToolTip::showText(owner->mapToGlobal(QPoint(0, owner->height())), owner->toolTip(), owner);
    settle();
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->inherits("QTipLabel") && widget->isVisible())
            save(name, widget->grab().toImage());
    }
    QToolTip::hideText();
    settle();
}

// The file is "<area>-<name>.png", using the area set by setArea. A null image or a failed write
// is reported and not counted.
void ShotSession::save(const QString& name, const QImage& image) {
    const QString file = m_out.filePath(m_area + QLatin1Char('-') + name + QStringLiteral(".png"));
    if (image.isNull() || !image.save(file)) {
        std::fprintf(stderr, "shots: could not write %s\n", qPrintable(file));
        return;
    }
    ++m_written;
}

int main(int argc, char** argv) {
    QStringList filters;
    QString outDir;
    qreal scale = 2.0;
    QSize screen(1920, 1080);
    // A flag takes the next argument only when there is one, so a trailing "--scale" is read as
    // the output folder or a filter. For example "out twofolder --scale 1" gives folder "out",
    // filter "twofolder" and scale 1.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--scale") && i + 1 < argc)
            scale = QString::fromLocal8Bit(argv[++i]).toDouble();
        else if (arg == QLatin1String("--screen") && i + 1 < argc) {
            const QStringList size = QString::fromLocal8Bit(argv[++i]).split(QLatin1Char('x'));
            // "1280x800" gives 1280 by 800. Anything not split into exactly two parts, or with a
            // part that does not parse ("ax5" gives width 0), yields an empty size and so the
            // usage message.
            screen = size.size() == 2 ? QSize(size[0].toInt(), size[1].toInt()) : QSize();
        } else if (outDir.isEmpty())
            outDir = arg;
        else
            filters << arg;
    }
    // A scale that does not parse reads as 0 and is rejected here. Usage errors exit with 2; other
    // failures exit with 1.
    if (outDir.isEmpty() || scale <= 0 || screen.isEmpty()) {
        std::fprintf(stderr, "usage: shots OUT_DIR [AREA...] [--scale N] [--screen WxH]\nareas:");
        for (const auto& entry : areas())
            std::fprintf(stderr, " %s", entry.first.c_str());
        std::fprintf(stderr, "\n");
        return 2;
    }

    // These variables and the platform settings below must be set before the QApplication is
    // built, since Qt reads them when it starts.
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", (home.path() + QStringLiteral("/config")).toLocal8Bit());
    qputenv("XDG_DATA_HOME", (home.path() + QStringLiteral("/data")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", (home.path() + QStringLiteral("/cache")).toLocal8Bit());
    // One screen of |screen| device pixels (1920 x 1080 unless told), so the windows are
    // placed and fitted as on a desktop of that size.
    QFile screens(home.filePath(QStringLiteral("screens.json")));
    if (!screens.open(QIODevice::WriteOnly) ||
        screens.write(QStringLiteral("{\"screens\": [{\"name\": \"Shots\", \"x\": 0, \"y\": 0, "
                                     "\"width\": %1, \"height\": %2, \"logicalDpi\": 96, "
                                     "\"logicalBaseDpi\": 96, \"dpr\": 1}]}")
                          .arg(screen.width())
                          .arg(screen.height())
                          .toUtf8()) < 0) {
        std::fprintf(stderr, "shots: cannot write the screen configuration\n");
        return 1;
    }
    screens.close();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(screens.fileName()));
    // Pictures at twice the size show blurry images and half-pixel lines at once.
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale));
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Velquor"));
    QApplication::setApplicationName(QStringLiteral("Sorvanta"));
    AnimationClock::instance().setMode(AnimationClock::Mode::Instant);
    ApplicationLook::install();

    QDir out(outDir);
    // mkpath(".") creates the output folder and any missing parents, and succeeds when the folder
    // already exists.
    if (!out.mkpath(QStringLiteral("."))) {
        std::fprintf(stderr, "shots: cannot create %s\n", qPrintable(outDir));
        return 1;
    }
    ShotSession session(out, filters, scale);
    for (const auto& [name, render] : areas()) {
        const QString area = QString::fromStdString(name);
        if (!session.wants(area))
            continue;
        session.setArea(area);
        render(session);
    }
    std::printf("shots: %d pictures in %s\n", session.written(), qPrintable(out.absolutePath()));
    // The exit code is 1 when nothing was written, for example when no registered area matched the
    // filters.
    return session.written() > 0 ? 0 : 1;
}
