// The frame of the fault probe's routines on ELF (every Linux processor):
// `faulting name` opens the global function name in .text and the
// processor's frame (its enterFrame macro), `endFaulting name` closes the
// frame (leaveFrame) and the function. Between them the local label
// name_fault marks the instruction that faults.
#pragma once

__asm__(R"(
        .macro  faulting name
        .pushsection .text
        .globl  \name
        .type   \name, %function
\name:
        enterFrame
        .endm
        .macro  endFaulting name
        leaveFrame
        .size   \name, .-\name
        .popsection
        .endm
)");
