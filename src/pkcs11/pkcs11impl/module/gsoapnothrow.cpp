// A hidden std::nothrow for gSOAP's archive, whose code addresses the object
// directly (it was not compiled position-independent): inside a shared
// object that reference must resolve to a definition of the object itself.
// std::nothrow_t is empty; no byte of it is ever read.
asm(".section .rodata\n"
    ".globl _ZSt7nothrow\n"
    ".hidden _ZSt7nothrow\n"
    ".type _ZSt7nothrow, @object\n"
    ".size _ZSt7nothrow, 1\n"
    "_ZSt7nothrow:\n"
    ".byte 0\n"
    ".text\n");
