#include <gtest/gtest.h>

#include "failure/failure_testing.h"
#include "failure/run_error.h"
#include "failure/unhandled_failure.h"

namespace kelb {
namespace {

// Stands in for the top level: records what arrives there and leaves by an
// exception instead of ending the process. A failure made for one error lives
// on the stack being left, so only its identity and a copy come out.
struct Arrived {
  const Failure* identity = nullptr;
  Failure failure;
};

[[noreturn]] void catchAtTop(Failure& failure) { throw Arrived{&failure, failure}; }

class FailureConversion : public ::testing::Test {
 protected:
  void SetUp() override {
    installFailureConversion();
    ASSERT_EQ(topLevelHandler(), &reportUnhandledFailure);
    ASSERT_NE(runErrorHook(), nullptr);
    // Comes after the check above, which needs the handler that installation set.
    setTopLevelHandler(catchAtTop);
  }
  void TearDown() override { removeFailureConversion(); }

  static Arrived convert(std::uint16_t code, CodeAddress address, const Frame* frame) {
    try {
      runErrorHook()(code, address, frame);
    } catch (const Arrived& arrived) {
      return arrived;
    }
    ADD_FAILURE() << "the hook returned for code " << code;
    // The null identity here stops the first test at its ASSERT_NE, before it reads through kind.
    return {};
  }
};

TEST_F(FailureConversion, RaisesTheCodesFailureWithAddressAndFrame) {
  const Frame frame{};
  const auto address = reinterpret_cast<CodeAddress>(0x401234);
  const Arrived arrived = convert(2, address, &frame);
  ASSERT_NE(arrived.identity, nullptr);
  EXPECT_EQ(arrived.failure.kind->name, "EINOUTERROR");
  EXPECT_EQ(arrived.failure.message.view(), "File not found");
  EXPECT_EQ(arrived.failure.failureAddress, address);
  EXPECT_EQ(arrived.failure.failureFrame, &frame);
}

TEST_F(FailureConversion, OutOfMemoryAndInvalidPointerRaiseTheFailuresMadeAtStartUp) {
  // Without these checks a null expectation would match the empty result of a hook that returned.
  ASSERT_NE(outOfMemoryFailure(), nullptr);
  ASSERT_NE(invalidPointerFailure(), nullptr);
  const struct {
    std::uint16_t code;
    const Failure* shared;
  } cases[] = {{1, outOfMemoryFailure()}, {203, outOfMemoryFailure()}, {204, invalidPointerFailure()}};
  for (const auto& row : cases) {
    // Each row has its own address: codes 1 and 203 share one failure, so a stale 0x400001 would
    // show where 0x4000CB is expected.
    const auto address = reinterpret_cast<CodeAddress>(0x400000 + row.code);
    const Arrived arrived = convert(row.code, address, nullptr);
    EXPECT_EQ(arrived.identity, row.shared) << row.code;
    EXPECT_EQ(arrived.failure.failureAddress, address) << row.code;
  }
  EXPECT_EQ(outOfMemoryFailure()->kind->name, "EOUTOFMEMORY");
  EXPECT_EQ(outOfMemoryFailure()->message.view(), "Out of memory");
  EXPECT_EQ(invalidPointerFailure()->kind->name, "EINVALIDPOINTER");
  EXPECT_EQ(invalidPointerFailure()->message.view(), "Invalid pointer operation");
}

TEST_F(FailureConversion, UndoReleasesEverythingItInstalled) {
  // TearDown calls this again, so removal must tolerate a second run.
  removeFailureConversion();
  EXPECT_EQ(runErrorHook(), nullptr);
  EXPECT_EQ(topLevelHandler(), nullptr);
  EXPECT_EQ(outOfMemoryFailure(), nullptr);
  EXPECT_EQ(invalidPointerFailure(), nullptr);
}

}  // namespace
}  // namespace kelb
