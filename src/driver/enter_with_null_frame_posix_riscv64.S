# void enterWithNullFrameLink(void (*routine)(void))
# The routine's saved frame pointer is null, so a frame walk that starts in
# it stops after one line: its return address, which lies in this routine.
        .text
        .globl  enterWithNullFrameLink
        .type   enterWithNullFrameLink, @function
enterWithNullFrameLink:
        .cfi_startproc
        addi    sp, sp, -16             # keeps the call 16-byte aligned
        .cfi_def_cfa_offset 16
        sd      ra, 8(sp)
        .cfi_offset ra, -8
        li      s0, 0
        jalr    a0
        ebreak                          # the routine never returns
        .cfi_endproc
        .size   enterWithNullFrameLink, .-enterWithNullFrameLink
        .section .note.GNU-stack,"",@progbits
