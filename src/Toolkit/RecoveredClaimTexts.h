#pragma once

#include "Removal/ClaimJournal.h"

#include <QString>
#include <QStringList>

#include <vector>

// What the user is told of the copies a removal cut short had left under private names (the
// application ended during it): at the next start, and in the report of the next removal run.
namespace RecoveredClaimTexts {

QString message();
// One line per copy: given its name back, or where what is left of it lies.
QString line(const ClaimJournal::Recovered& recovered);
// The lines of `recovered`, a long list cut short.
QStringList lines(const std::vector<ClaimJournal::Recovered>& recovered);

} // namespace RecoveredClaimTexts
