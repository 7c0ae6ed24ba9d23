#include "Platform/ui/Modules.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>

#include <dlfcn.h>

namespace Modules {

void* resolve(const char* fileName, const char* entry) {
    // Found from the programs' own folder, as the privileged tool is: installed, the
    // modules lie under the same prefix; in a build every program is one folder below
    // build/, and the modules in build/lib/sorvanta.
    static const QString programs = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalPath();
    if (programs.isEmpty())
        return nullptr;
    for (const QString& folder :
         {QStringLiteral("/" SORVANTA_MODULES_FROM_BINDIR), QStringLiteral("/../lib/sorvanta")}) {
        const QString path = QDir::cleanPath(programs + folder + u'/' + QLatin1String(fileName));
        // A module already open is found again, not loaded twice.
        void* handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!handle)
            continue;
        if (void* function = ::dlsym(handle, entry))
            return function;
        ::dlclose(handle);
    }
    return nullptr;
}

} // namespace Modules
