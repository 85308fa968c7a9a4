# void enterWithNullFrameLink(void (*routine)(void))
# The routine's frame is this one (it saves its return address here), and
# this frame's back chain is null, so a frame walk that starts in the routine
# stops after one line: its return address, which lies in this routine.
        .abiversion 2
        .text
        .globl  enterWithNullFrameLink
        .type   enterWithNullFrameLink, @function
enterWithNullFrameLink:
        .cfi_startproc
        mflr    0
        std     0, 16(1)
        stdu    1, -32(1)               # the least frame, 16-byte aligned
        .cfi_def_cfa_offset 32
        .cfi_offset lr, 16
        li      0, 0
        std     0, 0(1)                 # the null back chain
        mtctr   3
        mr      12, 3                   # the routine's global entry wants its address
        bctrl
        trap                            # the routine never returns
        .cfi_endproc
        .size   enterWithNullFrameLink, .-enterWithNullFrameLink
        .section .note.GNU-stack,"",@progbits
