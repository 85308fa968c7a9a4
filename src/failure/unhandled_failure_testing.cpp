#include "failure/unhandled_failure_testing.h"

namespace kelb {

using namespace unhandled_failure_state;

TopLevelHandler topLevelHandler() { return handler; }

void setTopLevelHandler(TopLevelHandler replacement) { handler = replacement; }

Failure* outOfMemoryFailure() { return outOfMemory ? &*outOfMemory : nullptr; }

Failure* invalidPointerFailure() { return invalidPointer ? &*invalidPointer : nullptr; }

}  // namespace kelb
