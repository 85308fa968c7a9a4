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
int openFile(const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); }
int controlDescriptor(int fd, int command, int argument) { return ::fcntl(fd, command, argument); }
int resourceLimit(int resource, struct rlimit* limit) { return ::getrlimit(resource, limit); }

}  // namespace

SystemCalls systemCalls = {
    {"open", openFile, openFile},
    {"read", ::read, ::read},
    {"write", ::write, ::write},
    {"close", ::close, ::close},
    {"fstat", ::fstat, ::fstat},
    {"flock", ::flock, ::flock},
    {"ftruncate", ::ftruncate, ::ftruncate},
    {"stat", ::stat, ::stat},
    {"readlink", ::readlink, ::readlink},
    {"fcntl", controlDescriptor, controlDescriptor},
    {"getrlimit", resourceLimit, resourceLimit},
};

}  // namespace kelb::platform
