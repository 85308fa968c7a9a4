# void enterWithNullFrameLink(void (*routine)(void)), cdecl, for 32-bit
# Windows (C names carry a leading underscore there).
# The routine's saved frame link is null, so a frame walk that starts in it
# stops after one line: its return address, which lies in this routine.
        .text
        .globl  _enterWithNullFrameLink
        .def    _enterWithNullFrameLink; .scl 2; .type 32; .endef
_enterWithNullFrameLink:
        movl    4(%esp), %eax
        andl    $-16, %esp              # the routine starts 16-byte aligned
        xorl    %ebp, %ebp
        call    *%eax
        ud2                             # the routine never returns
