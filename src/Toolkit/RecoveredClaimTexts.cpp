/*
 * Builds the texts shown about copies a cut-short removal left under private names: one fixed
 * message, one line per copy, and a list capped at ten lines plus a count of the rest.
 */
#include "Toolkit/RecoveredClaimTexts.h"

#include "Platform/FileManager.h"

#include <QFile>

namespace RecoveredClaimTexts {

QString message() {
    return QStringLiteral("An earlier removal was cut short");
}

QString line(const ClaimJournal::Recovered& recovered) {
    const QString name = FileManager::displayNameAtPath(recovered.path);
    if (!recovered.leftAt.isEmpty())
        return QStringLiteral("What is left of \"%1\" lies at \"%2\".")
            .arg(name, QFile::decodeName(recovered.leftAt));
    const qsizetype slash = recovered.path.lastIndexOf('/');
    // No slash (-1) or only a leading one, as in "/a" (0), gives the folder "/".
    const QByteArray folder = slash <= 0 ? QByteArray("/") : recovered.path.left(slash);
    return QStringLiteral("\"%1\" was put back under its name in \"%2\".")
        .arg(name, QFile::decodeName(folder));
}

QStringList lines(const std::vector<ClaimJournal::Recovered>& recovered) {
    constexpr std::size_t kShown = 10;
    QStringList out;
    for (std::size_t i = 0; i < recovered.size() && i < kShown; ++i)
        out.append(line(recovered[i]));
    // With 13 copies, 10 lines are shown, then "And 3 more."
    if (recovered.size() > kShown)
        out.append(QStringLiteral("And %1 more.").arg(recovered.size() - kShown));
    return out;
}

} // namespace RecoveredClaimTexts
