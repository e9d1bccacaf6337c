/* uint32_t dsk_call_driver_function(const void* function, const uint32_t* arguments, uint32_t count):
 * `function` called with `count` 32-bit arguments, the first at the lowest address, its eax returned.
 * The stack pointer is kept in ebx, which both conventions preserve, and restored after the call,
 * whether the callee popped its arguments (stdcall) or not (cdecl). Not inline asm: the compiler may
 * address its locals from the stack pointer, which the pushes move. */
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
