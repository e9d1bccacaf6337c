/* uint32_t dsk_call_driver_function(const void* function,
 *                                   const uint32_t* arguments, uint32_t count)
 *
 * 32-bit Windows: calls `function` with `count` 32-bit arguments copied from
 * `arguments` (the first at the lowest address, as both conventions push
 * them) and returns what it leaves in eax. A cdecl function leaves its
 * arguments for the caller to pop, a stdcall one pops them itself: the
 * stack pointer is kept in ebx, which both preserve, and restored after the
 * call, so either returns here with the stack as it was. Out of line, not
 * inline asm: with the frame pointer omitted, the compiler addresses its
 * locals from the stack pointer, which the pushes would move under it.
 */
    .text
    .globl  _dsk_call_driver_function
    .def    _dsk_call_driver_function; .scl 2; .type 32; .endef
_dsk_call_driver_function:
    pushl   %ebp
    movl    %esp, %ebp
    pushl   %ebx
    pushl   %esi
    pushl   %edi
    movl    12(%ebp), %esi          /* arguments */
    movl    16(%ebp), %ecx          /* count */
    movl    %esp, %ebx
    leal    0(,%ecx,4), %eax
    subl    %eax, %esp
    andl    $-16, %esp              /* the alignment GCC-built callees expect */
    movl    %esp, %edi
    cld
    rep movsl
    call    *8(%ebp)
    movl    %ebx, %esp
    popl    %edi
    popl    %esi
    popl    %ebx
    popl    %ebp
    ret
