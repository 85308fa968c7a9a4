/*
 * Gives tests a view of the constexpr step array itself, uncopied.
 */
#include "failure/startup_testing.h"

namespace kelb {

std::span<const StartupStep> startupList() { return startup_state::steps; }

}  // namespace kelb
