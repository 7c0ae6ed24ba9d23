#pragma once

#include <QStringList>

#include <functional>

class QWidget;

// uibench: how the interface keeps up with large results and a running engine. Every
// subcommand lives in a file of its own and registers itself with a static
// UiBench::Command; main() runs the application (offscreen, settings in a temporary home)
// and hands the subcommand its arguments. Every figure is printed on its own line as
// "name: value ms".
namespace UiBench {

using Run = int (*)(const QStringList& args);

// Registers a subcommand for the whole run; `usage` follows the name in the usage text.
struct Command {
    Command(const char* name, const char* usage, Run run);
};

// A subcommand that runs the application itself (ApplicationMain::run) on a real display:
// main() makes no application object and sets no platform for it; it gets the arguments
// after its name and the whole argv, and answers the exit status (2 shows the usage).
using AppRun = int (*)(const QStringList& args, int argc, char** argv);
struct AppCommand {
    AppCommand(const char* name, const char* usage, AppRun run);
};

void printFigure(const char* name, qint64 ms);

// A figure of the results command that lives in a file of its own (it builds the result it
// needs and prints its own lines); registered by a static ResultsFigure and run, in name
// order, after the command's own figures. Answers false when it failed.
using FigureRun = bool (*)();
struct ResultsFigure {
    ResultsFigure(const char* name, FigureRun run);
};
// Runs every registered results figure; false when one failed.
bool runResultsFigures();

// Runs what the main thread still owes the last user action: every posted event and queued
// call (also those they post in turn), then a synchronous paint of `window`, as the next
// frame would. The time it takes belongs to the action.
void settle(QWidget* window);

// Runs the event loop until `done` holds, looking after every turn of the loop that had
// something to do (and at least every 50 ms), so that a figure ends when its work does and
// not at the next poll; the thread sleeps meanwhile instead of spinning beside the pool it
// waits for. False when `done` still fails after `timeoutMs`.
bool waitUntil(const std::function<bool()>& done, int timeoutMs);

// The value after `--name` in `args` as a positive number; `fallback` when absent. False
// in `ok` for a value that is not a positive number.
qint64 numberOption(const QStringList& args, const QString& name, qint64 fallback, bool& ok);

} // namespace UiBench
