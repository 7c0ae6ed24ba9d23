/*
 * Reads, off the main thread, what removals left unfinished by an earlier session recovered. Back
 * on the main thread, the recovered items are listed in an alert over the window.
 */
#include "Shell/InterruptedRemovals.h"

#include "Platform/Dispatch.h"
#include "Removal/ClaimJournal.h"
#include "Toolkit/Alert.h"
#include "Toolkit/RecoveredClaimTexts.h"
#include "Toolkit/ShownText.h"

#include <QWidget>

namespace InterruptedRemovals {

void lookAtStart(QWidget* window, std::function<void()> done) {
    // The QPointer lets the main-thread step see whether the window was destroyed while the
    // journal was being read.
    Dispatch::globalQueue().async([window = QPointer<QWidget>(window), done = std::move(done)] {
        auto found = ClaimJournal::recoverUnfinished();
        Dispatch::mainQueue().async([window, done, found = std::move(found)] {
            // No alert when nothing was recovered, or when the window has gone meanwhile.
            if (!found.empty() && window) {
                auto* alert = new Alert(RecoveredClaimTexts::message(),
                                        RecoveredClaimTexts::lines(found).join(QLatin1Char('\n')),
                                        QMessageBox::Ok, window);
                alert->setObjectName(QStringLiteral("interruptedRemovalsAlert"));
                // Names and paths are shown as they are, never read as markup.
                ShownText::showPlain(alert);
                alert->open();
            }
            // done runs in every case, on the main thread, whether or not an alert was shown.
            if (done)
                done();
        });
    });
}

} // namespace InterruptedRemovals
