// POSIX: one kind of host call made to fail in a program that a test
// starts, through a library preloaded into it (failing_calls.c): a write
// that takes nothing, a file system without locks, a status that cannot be
// read. What the program then says and leaves is the test's to check.
#pragma once

#include "process_runner.h"

#include <string>

namespace test_support {

struct FailingCall {
    // "write", "pwrite", "pread", "fstat", "lock" (fcntl's lock commands and
    // flock), "fsync", "fdatasync" or "ftruncate".
    std::string call;
    int error = 0;        // the errno it fails with; 0: it returns 0 having done nothing
    std::string file;     // only on a descriptor whose file's path ends so; empty: any
    int descriptor = -1;  // only on this descriptor; -1: any
    unsigned passing = 0; // this many such calls go through first
    unsigned failing = 0; // this many fail, then such calls go through again; 0: every one
};

// Makes the program that `options` starts fail as `failing` says.
void failCall(ProcessOptions& options, const FailingCall& failing);

} // namespace test_support
