#pragma once

// The application's own modules (build/lib/sorvanta in a build, the library folder's
// sorvanta/ when installed), each opened on its first use and kept open: what they link
// (Poppler, Qt's network stack) is resident only in a session that asks for it, rather than
// in every scan from start-up on.
namespace Modules {

// The function |entry| of the module |fileName|, or null when the module cannot be opened
// or has no such function. Any thread.
void* resolve(const char* fileName, const char* entry);

} // namespace Modules
