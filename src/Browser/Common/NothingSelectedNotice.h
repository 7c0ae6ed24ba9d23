#pragma once

class QWidget;

// Tells the user that a selection command found nothing to select (automatic selection over
// names without copy marks, outside every Always Select folder): a notice with OK as a
// sheet of |parent|'s window, so the command never looks as if it did not run. Main thread.
namespace NothingSelectedNotice {

inline constexpr const char* kObjectName = "nothingSelectedNotice";

void show(QWidget* parent);

} // namespace NothingSelectedNotice
