// The start of TALVEK.COM and the entry code of its interrupt handlers (vectors 23h and 24h).
// DOS loads a .COM file at offset 100h of one segment, behind the program segment prefix, with
// CS = DS = ES = SS and the stack at the top of the segment. The start code runs on any 8086 and
// any DOS: it ends with a message where the program cannot run (before DOS 3.3, without a 386,
// with too little memory), clears the uninitialised data, which DOS does not, sets up the stack
// and the heap's end, and calls main. The program ends through INT 21h AH=4Ch, never by return.

// The bytes at the top of the segment that only the stack uses; the heap ends below them.
        .set STACK_RESERVE, 8192
        .set EXIT_CANNOT_RUN, 255
        .set CRITICAL_STACK_SIZE, 512

        .section .text.start, "ax"
        .code16
        .globl _start
_start:
        cld
        // DOS 3.3 or later. DOS 1 cannot end a program with a return code: INT 20h there.
        movb $0x30, %ah
        int $0x21
        movb %al, %bl
        cmpb $3, %al
        ja dos_ok
        jb old_dos
        cmpb $30, %ah
        jae dos_ok
old_dos:
        movw startTextNeedsDos, %si
        call write_line
        cmpb $2, %bl
        jae cannot_run
        int $0x20

dos_ok:
        // A 386 or later. An 8086 or 80186 keeps flags bits 12 to 15 set; a 286 in real mode keeps
        // bits 12 to 14 clear.
        pushfw
        popw %bx
        movw %bx, %ax
        andw $0x0FFF, %ax
        pushw %ax
        popfw
        pushfw
        popw %ax
        andw $0xF000, %ax
        cmpw $0xF000, %ax
        je not_386
        movw %bx, %ax
        orw $0x7000, %ax
        pushw %ax
        popfw
        pushfw
        popw %ax
        pushw %bx
        popfw
        testw $0x7000, %ax
        jnz memory

not_386:
        movw startTextNeeds386, %si
        call write_line
        jmp cannot_run

memory:
        // The stack's top: the end of the segment, or of the program's memory when that ends first
        // (the prefix at 02h gives the segment behind it). The heap ends STACK_RESERVE below it.
        movw 2, %ax
        movw %cs, %dx
        subw %dx, %ax
        movw $0xFFFC, %si
        cmpw $0x1000, %ax
        jae 1f
        shlw $4, %ax
        subw $4, %ax
        jb no_memory
        movw %ax, %si
1:      movw %si, %bx
        subw $STACK_RESERVE, %bx
        jb no_memory
        cmpw $imageEnd, %bx
        jb no_memory

        movw $__bss_start, %di
        movw $imageEnd, %cx
        subw %di, %cx
        xorb %al, %al
        rep stosb
        movw %bx, heapEnd
        movzwl %si, %esp

        xorl %eax, %eax         // argc 0, argv null: the command line is in the prefix
        xorl %edx, %edx
        calll main
        movb $0x4C, %ah
        int $0x21

no_memory:
        movw startTextNoMemory, %si
        call write_line
cannot_run:
        movw $(0x4C00 | EXIT_CANNOT_RUN), %ax
        int $0x21

// Writes the text at DS:SI and a line end on standard output; keeps BX.
write_line:
        lodsb
        testb %al, %al
        jz 1f
        movb %al, %dl
        movb $0x02, %ah
        int $0x21
        jmp write_line
1:      movb $0x02, %ah
        movb $13, %dl
        int $0x21
        movb $0x02, %ah
        movb $10, %dl
        int $0x21
        ret

        .text
// Vector 23h, Ctrl-Break or Ctrl-C during a DOS call: on the program's stack, with the registers
// of that call, which are kept for DOS to go on with it when the handler returns.
        .globl BreakEntry
BreakEntry:
        pushal
        pushw %ds
        pushw %es
        movw %cs, %ax
        movw %ax, %ds
        movw %ax, %es
        cld
        calll OnBreakInterrupt
        popw %es
        popw %ds
        popal
        iretw

// Vector 24h, a critical error: on DOS's stack, with the flags in AH and the error number in DI.
// The handler runs on a stack of its own in the program's segment; every register but AL, the
// answer, is kept.
        .globl CriticalErrorEntry
CriticalErrorEntry:
        pushw %ds
        pushw %es
        pushal
        movw %cs, %bx
        movw %bx, %ds
        movw %bx, %es
        movl %esp, criticalSavedStack
        movw %ss, criticalSavedStack + 4
        movw %bx, %ss
        movl $(criticalStack + CRITICAL_STACK_SIZE), %esp
        cld
        movzbl %ah, %eax
        movzwl %di, %edx
        calll OnCriticalErrorInterrupt
        movb %al, criticalAnswer
        lssl criticalSavedStack, %esp
        popal
        movb criticalAnswer, %al
        popw %es
        popw %ds
        iretw

        .data
        .globl heapEnd
heapEnd:
        .word 0
criticalSavedStack:
        .long 0
        .word 0
criticalAnswer:
        .byte 0

        .bss
        .balign 4
criticalStack:
        .skip CRITICAL_STACK_SIZE

        .section .note.GNU-stack, "", @progbits
