#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace kelb::platform {
namespace {

// open takes its mode through "...", which a table entry cannot hold.
int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }

}  // namespace

SystemCalls systemCalls = {
    {"open", openFile, openFile},
    {"read", ::read, ::read},
    {"write", ::write, ::write},
    {"close", ::close, ::close},
    {"fstat", ::fstat, ::fstat},
    {"flock", ::flock, ::flock},
    {"ftruncate", ::ftruncate, ::ftruncate},
};

}  // namespace kelb::platform
