/*
 * Reads and replaces the live start-up state; the failure pointers lead into the optionals, so
 * removeFailureConversion ends their use.
 */
#include "failure/unhandled_failure_testing.h"

namespace kelb {

using namespace unhandled_failure_state;

TopLevelHandler topLevelHandler() { return handler; }

void setTopLevelHandler(TopLevelHandler replacement) { handler = replacement; }

Failure* outOfMemoryFailure() { return made(outOfMemory); }

Failure* invalidPointerFailure() { return made(invalidPointer); }

}  // namespace kelb
