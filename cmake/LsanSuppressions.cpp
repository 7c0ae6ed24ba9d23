// Linked into every executable of a build under AddressSanitizer. libfuse keeps the memory of
// a request when its session ends while that request still waits in a handler (the stalling
// test disk's held reads at the end of a test): that memory is libfuse's to keep, not a leak
// of ours, and it is set aside here so that it holds in every process, whatever its
// environment.
extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfuse3.so.3\n";
}
