#pragma once

// Defaults of the sanitizer run of the test build, compiled into the main of each program and test
// program, so that a program behaves alike under ctest, under test discovery, started by a test
// or by hand. Included by exactly one file of each program: the sanitizer run-time looks the
// functions up by name. Other builds compile none of it.
#if defined(__SANITIZE_ADDRESS__)

extern "C" {

// Any report fails the test: the program stops at the first one with a non-zero status. New
// memory is not filled and freed memory waits in a 16 MB quarantine instead of 256 MB, and
// allocations keep 10 frames of their stack: the runs take half the time, and a use after free
// is still caught while the freed block waits.
const char *__asan_default_options()
{
    return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0:strict_string_checks=1"
           ":check_initialization_order=1:detect_invalid_pointer_pairs=0"
           ":max_malloc_fill_size=0:quarantine_size_mb=16:malloc_context_size=10";
}

const char *__ubsan_default_options()
{
    return "halt_on_error=1:print_stacktrace=1";
}

// Allocations the libraries below the program keep until the process ends, by design.
const char *__lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n"
           "leak:libdbus-1.so\n"
           "leak:libcrypto.so\n";
}

}

#endif
