@ The console's decompression routines, reached by software interrupt from
@ Thumb code, where the interrupt's number is the instruction's operand.
@ Each takes the block in r0 and the destination in r1, reads the block's
@ header word for the type and the decoded size, and needs the destination
@ to hold that size rounded up to 4. The "video" forms write 16-bit units,
@ which video and palette memory need; the others write bytes.

        .syntax unified
        .text
        .thumb

        .macro  routine name, number
        .global \name
        .type   \name, %function
        .thumb_func
\name:
        svc     \number
        bx      lr
        .size   \name, . - \name
        .endm

        routine lz77ToWork, 0x11
        routine lz77ToVideo, 0x12
        routine huffmanToAny, 0x13      @ writes 32-bit words: fit for both
        routine runLengthToWork, 0x14
        routine runLengthToVideo, 0x15
        routine diff8ToWork, 0x16
        routine diff8ToVideo, 0x17
        routine diff16ToAny, 0x18       @ writes 16-bit units: fit for both
