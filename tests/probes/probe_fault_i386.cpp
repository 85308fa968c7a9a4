// The fault probe's faulting routines for i386 (PE): global labels, with the
// leading underscore of C names there.
#include "probes/probe_fault.h"

// Each routine links its ebp frame before the faulting instruction, so a walk from there finds the
// caller. faultsHere emits no code: its label shares the address of the next instruction, and
// nothing may come between them. In fdiv, st(0) is 1 and st(1) is 0, giving 1/0.
__asm__(R"(
        .text
        .macro  faulting name
        .globl  _\name
        .def    _\name; .scl 2; .type 32; .endef
_\name:
        pushl   %ebp
        movl    %esp, %ebp
        .endm
        .macro  endFaulting
        popl    %ebp
        ret
        .endm
        .macro  faultsHere name
        .globl  _\name\()_fault
_\name\()_fault:
        .endm

        faulting readThroughBadPointer
        movl    _probeBadPointer, %eax
        faultsHere readThroughBadPointer
        movl    (%eax), %eax
        endFaulting

        faulting writeThroughBadPointer
        movl    _probeBadPointer, %eax
        faultsHere writeThroughBadPointer
        movl    $1, (%eax)
        endFaulting

        faulting divideIntegerByZero
        movl    _probeZero, %ecx
        movl    $1000, %eax
        cltd
        faultsHere divideIntegerByZero
        idivl   %ecx
        endFaulting

        # With zero divide unmasked the x87 unit raises the fault only at its
        # next waiting instruction; Windows names the instruction that caused
        # it, which the unit keeps (its error offset).
        faulting divideX87ByZero
        fldz
        fld1
        faultsHere divideX87ByZero
        fdiv    %st(1), %st
        fwait
        fstp    %st(0)
        fstp    %st(0)
        endFaulting

        faulting executeIllegalInstruction
        faultsHere executeIllegalInstruction
        ud2
        endFaulting

        # Not allowed in user mode.
        faulting executePrivilegedInstruction
        faultsHere executePrivilegedInstruction
        hlt
        endFaulting

        # EXCEPTION_BREAKPOINT has no row in the fault table.
        faulting executeBreakpoint
        faultsHere executeBreakpoint
        int3
        endFaulting
)");

const probe::FaultMode probe::x86Trap = {"breakpoint", executeBreakpoint};
