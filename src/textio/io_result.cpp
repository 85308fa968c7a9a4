/*
 * Holds the one pending code and the one OS error that the channel operations share, and folds the
 * second into the first.
 */
#include "textio/io_result.h"

#include "platform/windows_errors.h"

namespace kelb {

std::uint32_t io_result_state::osError = 0;
std::uint16_t io_result_state::pendingCode = 0;

namespace {

using io_result_state::osError;
using io_result_state::pendingCode;

static_assert(run_error::GENERAL_FAILURE - run_error::WRITE_PROTECTED ==
              platform::windows_error::GEN_FAILURE - platform::windows_error::WRITE_PROTECT);

}  // namespace

void setIoResult(std::uint16_t code) { pendingCode = code; }

void clearIoResult() { pendingCode = 0; }

void setLastOsError(std::uint32_t error) { osError = error; }

void mapOsError() {
  namespace windows_error = platform::windows_error;
  const std::uint32_t error = osError;
  // The device errors form one unbroken run, so a fixed shift maps them: 21 becomes 21 - 19 + 150
  // = 152. Other numbers, except a sharing violation, pass through as they are.
  if (error >= windows_error::WRITE_PROTECT && error <= windows_error::GEN_FAILURE)
    pendingCode = static_cast<std::uint16_t>(error - windows_error::WRITE_PROTECT + run_error::WRITE_PROTECTED);
  else if (error == windows_error::SHARING_VIOLATION)
    pendingCode = run_error::ACCESS_DENIED;
  else
    pendingCode = static_cast<std::uint16_t>(error);
  osError = 0;
}

}  // namespace kelb
