#include "platform/posix/system_calls.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelb::platform {
namespace {

// open and fcntl take their last argument through "...", which a table entry
// cannot hold; getrlimit declares its resource with a type of the C library.
// Each wrapper is named after its entry.
int callOpen(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int callFcntl(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int callGetrlimit(int resource, struct rlimit* limit) { return ::getrlimit(resource, limit); }

}  // namespace

SystemCalls systemCalls = {
    {"open", callOpen, callOpen},
    {"read", ::read, ::read},
    {"write", ::write, ::write},
    {"close", ::close, ::close},
    {"fstat", ::fstat, ::fstat},
    {"flock", ::flock, ::flock},
    {"ftruncate", ::ftruncate, ::ftruncate},
    {"stat", ::stat, ::stat},
    {"readlink", ::readlink, ::readlink},
    {"fcntl", callFcntl, callFcntl},
    {"getrlimit", callGetrlimit, callGetrlimit},
};

}  // namespace kelb::platform
