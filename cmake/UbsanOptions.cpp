// Linked into every executable of a build under UndefinedBehaviorSanitizer. By default it
// reports a fault and goes on, so a test whose output nobody reads (a child run as another
// user writes to a file only shown when that test fails) would still pass; compiled in, the
// option holds in every process, whatever its environment.
extern "C" const char* __ubsan_default_options();

extern "C" const char* __ubsan_default_options() {
    return "halt_on_error=1:print_stacktrace=1";
}
