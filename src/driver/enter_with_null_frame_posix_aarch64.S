// void enterWithNullFrameLink(void (*routine)(void))
// The routine's saved frame link is null, so a frame walk that starts in it
// stops after one line: its return address, which lies in this routine.
        .text
        .globl  enterWithNullFrameLink
        .type   enterWithNullFrameLink, %function
enterWithNullFrameLink:
        .cfi_startproc
        stp     x29, x30, [sp, #-16]!   // keeps the stack 16-byte aligned
        .cfi_def_cfa_offset 16
        mov     x29, xzr
        blr     x0
        udf     #0                      // the routine never returns
        .cfi_endproc
        .size   enterWithNullFrameLink, .-enterWithNullFrameLink
        .section .note.GNU-stack,"",%progbits
