// For tests of the failure kinds: the product never asks whether one kind
// derives from another.
#pragma once

#include "failure/failure.h"

namespace kelb {

// Whether ancestor is kind itself or lies on its chain of parents.
inline bool derivesFrom(const FailureKind& kind, const FailureKind& ancestor) {
  for (const FailureKind* at = &kind; at != nullptr; at = at->parent)
    if (at == &ancestor) return true;
  return false;
}

}  // namespace kelb
