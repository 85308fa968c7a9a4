// One entry of a backend's table of the system calls its file services make:
// the call's name, the function in use and the default. The product only ever
// runs the defaults. A test or a fuzz target puts its own function in an
// entry, so that one exact call fails or comes back short, and puts the
// default back afterwards.
#pragma once

namespace kelb::platform {

template <typename Signature>
struct SystemCall {
  using Function = Signature;
  const char* name;
  Function* current;
  Function* const original;
};

}  // namespace kelb::platform
