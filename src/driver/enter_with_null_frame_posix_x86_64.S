# void enterWithNullFrameLink(void (*routine)(void))
# The routine's saved frame link is null, so a frame walk that starts in it
# stops after one line: its return address, which lies in this routine.
        .text
        .globl  enterWithNullFrameLink
        .type   enterWithNullFrameLink, @function
enterWithNullFrameLink:
        .cfi_startproc
        pushq   %rbp                    # keeps the call 16-byte aligned
        .cfi_def_cfa_offset 16
        xorl    %ebp, %ebp
        call    *%rdi
        ud2                             # the routine never returns
        .cfi_endproc
        .size   enterWithNullFrameLink, .-enterWithNullFrameLink
        .section .note.GNU-stack,"",@progbits
