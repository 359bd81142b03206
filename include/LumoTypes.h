/*
 * LumoTypes.h: the element types of the C arrays that Bmp2Tarn writes.
 *
 * u8, u16 and u32 are the unsigned integers of exactly 8, 16 and 32 bits
 * from <stdint.h>. TarnTypes.h, which TarnComp's arrays include, defines the
 * same three types under the same guard, so one translation unit may include
 * both headers. A project that has u8, u16 and u32 of its own can define
 * TARN_TYPES_DEFINED before including either header, and then neither
 * defines anything.
 *
 * Valid C (C99 and later) and C++.
 */
#ifndef LUMO_TYPES_H
#define LUMO_TYPES_H

#ifndef TARN_TYPES_DEFINED
#define TARN_TYPES_DEFINED
#include <stdint.h>
typedef uint8_t u8;
typedef uint16_t u16;
typedef uint32_t u32;
#endif

#endif
