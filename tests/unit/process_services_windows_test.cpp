// The process settings that kelb.exe makes at its entry, made here in this
// process: under Wine a child never inherits its parent's error mode, so
// only in-process can a mode of the invoker's own be seen to stay.
#include <windows.h>

#include <gtest/gtest.h>

#include "platform/process_services.h"

namespace kelb {
namespace {

TEST(ErrorDialogs, AreSuppressedOnTopOfTheModeTheProcessHad) {
  const UINT before = ::GetErrorMode();
  // A flag of the invoker's that the three do not include; once set it cannot
  // be cleared, which does not matter in a test process.
  ::SetErrorMode(before | SEM_NOALIGNMENTFAULTEXCEPT);
  ASSERT_EQ(::GetErrorMode(), before | SEM_NOALIGNMENTFAULTEXCEPT);
  platform::suppressErrorDialogs();
  const UINT after = ::GetErrorMode();
  ::SetErrorMode(before);
  EXPECT_EQ(after, before | SEM_NOALIGNMENTFAULTEXCEPT | SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX |
                       SEM_NOOPENFILEERRORBOX);
}

}  // namespace
}  // namespace kelb
