/* Preloaded into velorin-tool by the interrupted-write test. When VRE_SLOW_FSYNC_MARK
 * names a file, fsync creates it and then waits for a signal for ever: the written
 * bytes sit in a temporary file, and the test ends the process at that moment. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

int fsync(int fd) {
    const char* mark = getenv("VRE_SLOW_FSYNC_MARK");
    if (mark && *mark) {
        const int m = open(mark, O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (m >= 0) close(m);
        for (;;) pause();
    }
    int (*real)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    return real ? real(fd) : 0;
}
