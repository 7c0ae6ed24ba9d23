/*
 * Opens the nothing-selected notice with a single OK button under parent, with kObjectName as its
 * object name.
 */
#include "Browser/Common/NothingSelectedNotice.h"

#include "Browser/Common/SharedTexts.h"
#include "Toolkit/Alert.h"

namespace NothingSelectedNotice {

void show(QWidget* parent) {
    auto* notice = new Alert(SharedTexts::nothingSelected, SharedTexts::nothingSelectedReason,
                             QMessageBox::Ok, parent);
    notice->setObjectName(QLatin1String(kObjectName));
    notice->open();
}

} // namespace NothingSelectedNotice
