# void enterWithNullFrameLink(void (*routine)(void))
# The routine's frame is this one's register save area (it saves its return
# address there), and this frame's back chain is null, so a frame walk that
# starts in the routine stops after one line: its return address, which lies
# in this routine.
        .text
        .globl  enterWithNullFrameLink
        .type   enterWithNullFrameLink, @function
enterWithNullFrameLink:
        .cfi_startproc
        stmg    %r14, %r15, 112(%r15)
        .cfi_offset %r14, -48
        .cfi_offset %r15, -40
        lay     %r15, -160(%r15)        # the routine's register save area
        .cfi_def_cfa_offset 320
        lghi    %r0, 0
        stg     %r0, 0(%r15)            # the null back chain
        basr    %r14, %r2
        lpswe   0                       # the routine never returns: privileged
        .cfi_endproc
        .size   enterWithNullFrameLink, .-enterWithNullFrameLink
        .section .note.GNU-stack,"",@progbits
