/* Where the handheld's memories lie: the program runs from ROM; the fast
   32 KiB of work memory on the chip holds initialised data, zeroed data and
   the stacks at its top; the 256 KiB on the board holds large buffers. */
OUTPUT_ARCH(arm)
ENTRY(_start)

MEMORY {
  rom (rx)    : ORIGIN = 0x08000000, LENGTH = 32M
  ewram (rwx) : ORIGIN = 0x02000000, LENGTH = 256K
  iwram (rwx) : ORIGIN = 0x03000000, LENGTH = 32K
}

SECTIONS {
  /* The ROM header and the entry branch first: the console jumps to the
     ROM's first word. */
  .text : {
    KEEP(*(.rom_header))
    *(.text .text.*)
    *(.rodata .rodata.*)
    . = ALIGN(4);
  } > rom

  .ARM.exidx : { *(.ARM.exidx*) } > rom

  /* Copied from ROM by the start-up code, word by word. */
  .data : ALIGN(4) {
    __data_start = .;
    *(.data .data.*)
    . = ALIGN(4);
    __data_end = .;
  } > iwram AT > rom
  __data_load = LOADADDR(.data);

  .bss (NOLOAD) : ALIGN(4) {
    __bss_start = .;
    *(.bss .bss.*)
    *(COMMON)
    . = ALIGN(4);
    __bss_end = .;
  } > iwram

  /* Not cleared: buffers the program writes before it reads them. */
  .ewram (NOLOAD) : ALIGN(4) {
    *(.ewram .ewram.*)
  } > ewram
}
