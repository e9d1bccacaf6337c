/* Preloaded by a test into a program it starts (POSIX), to make one kind of
 * host call fail on one file, as a full disk, a file system without locks
 * or a device that takes nothing would, which no file here does on demand.
 * The environment says which (failing_calls.h's failCall sets it):
 *   FAILING_CALL          write, pwrite, pread, fstat, lock (fcntl's lock
 *                         commands and flock), fsync, fdatasync or ftruncate
 *   FAILING_CALL_ERROR    the errno it fails with; 0 or unset: it returns 0
 *                         having done nothing, as a write that took nothing
 *   FAILING_CALL_FILE     only on a descriptor whose file's path ends so
 *   FAILING_CALL_FD       only on this descriptor
 *   FAILING_CALL_PASSING  this many such calls go through first
 *   FAILING_CALL_FAILING  this many fail, then such calls go through again
 * Every other call goes to the next library's function, the C library's. */
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define EXPORTED __attribute__((visibility("default")))

static int endsWith(const char* text, size_t length, const char* end) {
    const size_t endLength = strlen(end);
    return length >= endLength && memcmp(text + length - endLength, end, endLength) == 0;
}

/* Whether this call of `call` on `descriptor` is the one to fail. */
static int failsHere(const char* call, int descriptor) {
    const char* failing = getenv("FAILING_CALL");
    if (!failing || strcmp(failing, call) != 0)
        return 0;
    const char* only = getenv("FAILING_CALL_FD");
    if (only && atoi(only) != descriptor)
        return 0;
    const char* file = getenv("FAILING_CALL_FILE");
    if (file) {
        char link[64];
        char path[PATH_MAX];
        snprintf(link, sizeof link, "/proc/self/fd/%d", descriptor);
        const ssize_t length = readlink(link, path, sizeof path);
        if (length < 0 || !endsWith(path, (size_t)length, file))
            return 0;
    }
    static unsigned long passed;
    const char* passing = getenv("FAILING_CALL_PASSING");
    if (passing && passed < strtoul(passing, NULL, 10)) {
        ++passed;
        return 0;
    }
    static unsigned long failed;
    const char* failures = getenv("FAILING_CALL_FAILING");
    if (failures && failed >= strtoul(failures, NULL, 10))
        return 0;
    ++failed;
    return 1;
}

/* What the failing call returns: -1 with the errno asked for, or 0. */
static int failure(void) {
    const char* error = getenv("FAILING_CALL_ERROR");
    const int number = error ? atoi(error) : 0;
    if (number == 0)
        return 0;
    errno = number;
    return -1;
}

static void* next(const char* name) { return dlsym(RTLD_NEXT, name); }

EXPORTED ssize_t write(int descriptor, const void* bytes, size_t count) {
    if (failsHere("write", descriptor))
        return failure();
    return ((ssize_t(*)(int, const void*, size_t))next("write"))(descriptor, bytes, count);
}

EXPORTED ssize_t pwrite(int descriptor, const void* bytes, size_t count, off_t offset) {
    if (failsHere("pwrite", descriptor))
        return failure();
    return ((ssize_t(*)(int, const void*, size_t, off_t))next("pwrite"))(descriptor, bytes, count, offset);
}

EXPORTED ssize_t pwrite64(int descriptor, const void* bytes, size_t count, off_t offset) {
    if (failsHere("pwrite", descriptor))
        return failure();
    return ((ssize_t(*)(int, const void*, size_t, off_t))next("pwrite64"))(descriptor, bytes, count, offset);
}

EXPORTED ssize_t pread(int descriptor, void* bytes, size_t count, off_t offset) {
    if (failsHere("pread", descriptor))
        return failure();
    return ((ssize_t(*)(int, void*, size_t, off_t))next("pread"))(descriptor, bytes, count, offset);
}

EXPORTED ssize_t pread64(int descriptor, void* bytes, size_t count, off_t offset) {
    if (failsHere("pread", descriptor))
        return failure();
    return ((ssize_t(*)(int, void*, size_t, off_t))next("pread64"))(descriptor, bytes, count, offset);
}

EXPORTED int fstat(int descriptor, struct stat* status) {
    if (failsHere("fstat", descriptor))
        return failure();
    return ((int (*)(int, struct stat*))next("fstat"))(descriptor, status);
}

EXPORTED int fstat64(int descriptor, struct stat64* status) {
    if (failsHere("fstat", descriptor))
        return failure();
    return ((int (*)(int, struct stat64*))next("fstat64"))(descriptor, status);
}

static int isLockCommand(int command) {
    return command == F_SETLK || command == F_SETLKW || command == F_GETLK || command == F_OFD_SETLK ||
           command == F_OFD_SETLKW || command == F_OFD_GETLK;
}

/* fcntl's third argument, when it has one, is an int or a pointer: passed
 * on as a pointer-sized value, as the C library's own wrapper takes it. */
static int fcntlThrough(const char* name, int descriptor, int command, void* argument) {
    if (isLockCommand(command) && failsHere("lock", descriptor))
        return failure();
    return ((int (*)(int, int, void*))next(name))(descriptor, command, argument);
}

EXPORTED int fcntl(int descriptor, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlThrough("fcntl", descriptor, command, argument);
}

EXPORTED int fcntl64(int descriptor, int command, ...) {
    va_list arguments;
    va_start(arguments, command);
    void* argument = va_arg(arguments, void*);
    va_end(arguments);
    return fcntlThrough("fcntl64", descriptor, command, argument);
}

EXPORTED int flock(int descriptor, int operation) {
    if (failsHere("lock", descriptor))
        return failure();
    return ((int (*)(int, int))next("flock"))(descriptor, operation);
}

EXPORTED int fsync(int descriptor) {
    if (failsHere("fsync", descriptor))
        return failure();
    return ((int (*)(int))next("fsync"))(descriptor);
}

EXPORTED int fdatasync(int descriptor) {
    if (failsHere("fdatasync", descriptor))
        return failure();
    return ((int (*)(int))next("fdatasync"))(descriptor);
}

EXPORTED int ftruncate(int descriptor, off_t length) {
    if (failsHere("ftruncate", descriptor))
        return failure();
    return ((int (*)(int, off_t))next("ftruncate"))(descriptor, length);
}
