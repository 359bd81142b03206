@ Start-up code: the ROM header, then the first instructions the console
@ runs in ARM state. It sets the stacks, copies initialised data into work
@ memory, clears the zeroed data and calls main in Thumb state.

        .syntax unified
        .section .rom_header, "ax"
        .arm
        .global _start
_start:
        b       reset                   @ 0x00: the entry branch

        @ 0x04-0x9F: the boot picture the console checks at power-on. It is
        @ left zero here, as are the fixed byte and the check sum below:
        @ fill them in with your own tool before running on a console.
        .fill   156, 1, 0
        .ascii  "TARN EXAMPLE"          @ 0xA0: title, 12 bytes
        .fill   4, 1, 0                 @ 0xAC: game code
        .fill   2, 1, 0                 @ 0xB0: maker code
        .byte   0                       @ 0xB2: fixed value
        .byte   0                       @ 0xB3: unit code
        .byte   0                       @ 0xB4: device type
        .fill   7, 1, 0                 @ 0xB5: reserved
        .byte   0                       @ 0xBC: version
        .byte   0                       @ 0xBD: complement check
        .fill   2, 1, 0                 @ 0xBE: reserved

reset:                                  @ 0xC0
        @ Interrupts stay off: the example polls the display counter. The
        @ decompression routines run in supervisor mode, on its stack.
        mov     r0, #0xD2               @ IRQ mode, IRQ and FIQ masked
        msr     cpsr_c, r0
        ldr     sp, =0x03007FA0
        mov     r0, #0xD3               @ supervisor mode
        msr     cpsr_c, r0
        ldr     sp, =0x03007FE0
        mov     r0, #0xDF               @ system mode, IRQ and FIQ masked
        msr     cpsr_c, r0
        ldr     sp, =0x03007F00

        ldr     r0, =__data_load
        ldr     r1, =__data_start
        ldr     r2, =__data_end
1:      cmp     r1, r2
        ldrlo   r3, [r0], #4
        strlo   r3, [r1], #4
        blo     1b

        ldr     r1, =__bss_start
        ldr     r2, =__bss_end
        mov     r3, #0
2:      cmp     r1, r2
        strlo   r3, [r1], #4
        blo     2b

        ldr     r0, =main               @ a Thumb address: bx switches state
        mov     lr, pc
        bx      r0
3:      b       3b
        .pool
