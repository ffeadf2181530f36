/* TALVEK.COM: code, constants and initialised data in one segment from offset 100h, behind the
   program segment prefix; the uninitialised data follows, which the start code clears. The ELF
   file holds the map; the .COM file is its loaded sections (objcopy -O binary). */
OUTPUT_FORMAT(elf32-i386)
OUTPUT_ARCH(i386)
ENTRY(_start)

SECTIONS {
  . = 0x100;
  .text : { KEEP(*(.text.start)) *(.text .text.*) }
  .rodata : { *(.rodata .rodata.*) }
  .data : { *(.data .data.*) }
  .init_array : { *(.init_array .init_array.*) }
  __bss_start = .;
  .bss (NOLOAD) : { *(.bss .bss.*) *(COMMON) }
  . = ALIGN(4);
  imageEnd = .;
  /DISCARD/ : { *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) }
}

/* No constructors run: the start code calls none. */
ASSERT(SIZEOF(.init_array) == 0, "TALVEK.COM cannot have static constructors")
ASSERT(imageEnd < 0x10000, "TALVEK.COM does not fit its segment")
