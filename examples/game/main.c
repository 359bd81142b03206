/*
 * The example game's loader, run on the build machine. It does with every
 * asset what the game does on the handheld and checks what the console's
 * decompression routines rely on:
 *
 * - every array starts on a 4-byte boundary (the routines read the header
 *   word at the source address rounded down to 4);
 * - the destination of a block is its decoded size rounded up to 4 (the
 *   routines write whole units);
 * - an image decompressed into video memory, which stores 16-bit units,
 *   decodes the same as in work memory (no back-reference of distance 1).
 *
 * The LZ77 decoder below stands in for the console's routine; it can store
 * bytes one at a time (work memory) or in 16-bit units (video memory).
 * Exit status 0 when every check passes.
 */
#include <TarnTypes.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

extern const u16 title_Palette[16];
extern const u8 title_Char_LZ[];
extern const u16 tiles_Palette[256];
extern const u8 tiles_Char_LZ[];
extern const u8 level1_LZ[];
extern const u8 credits[15];
extern const u8 speeds[7];

/* Size field of a block's header word: bits 8-31, stored little-endian. */
static uint32_t stated_size(const u8 *block) {
  return (uint32_t)block[1] | (uint32_t)block[2] << 8 | (uint32_t)block[3] << 16;
}

/* A decompression destination: the decoded size rounded up to 4. */
static uint32_t destination_size(const u8 *block) { return (stated_size(block) + 3u) & ~3u; }

/*
 * Decodes an LZ77 block (type 0x10) into dst. In video memory a byte is
 * stored only together with the byte after it, so a back-reference of
 * distance 1 at an odd position reads the byte before it, which is not
 * stored yet, and gets what was there before.
 */
static int lz77_decode(const u8 *src, u8 *dst, int video_memory) {
  const uint32_t size = stated_size(src);
  uint32_t out = 0;
  u8 pending = 0; /* the even byte of an unfinished 16-bit unit */
  const u8 *in = src + 4;
  if (src[0] != 0x10) return 0;
  while (out < size) {
    u8 flags = *in++;
    int bit;
    for (bit = 7; bit >= 0 && out < size; --bit) {
      uint32_t length = 1, distance = 0, k;
      u8 literal = 0;
      if (flags >> bit & 1) {
        length = (uint32_t)(in[0] >> 4) + 3;
        distance = ((uint32_t)(in[0] & 15) << 8 | in[1]) + 1;
        in += 2;
        if (distance > out) return 0;
      } else {
        literal = *in++;
      }
      for (k = 0; k < length && out < size; ++k, ++out) {
        const u8 byte = distance ? dst[out - distance] : literal;
        if (!video_memory) {
          dst[out] = byte;
        } else if (out % 2 == 0) {
          pending = byte;
        } else {
          dst[out - 1] = pending;
          dst[out] = byte;
        }
      }
    }
  }
  if (video_memory && size % 2) dst[size - 1] = pending;
  return 1;
}

static int failures = 0;

static void check(int ok, const char *name, const char *what) {
  if (!ok) {
    printf("%s: %s\n", name, what);
    ++failures;
  }
}

static void check_aligned(const char *name, const void *data) {
  check((uintptr_t)data % 4 == 0, name, "not aligned to 4 bytes");
}

/* FNV-1a, to compare decoded data with its source file. */
static uint32_t checksum(const u8 *data, uint32_t size) {
  uint32_t hash = 2166136261u, i;
  for (i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

/* Loads an LZ77 block as the game would; video_memory says where to. */
static void load(const char *name, const u8 *block, int video_memory) {
  const uint32_t size = stated_size(block);
  u8 *work = calloc(destination_size(block), 1);
  u8 *video = malloc(destination_size(block));
  int safe;
  check_aligned(name, block);
  check(work && video && lz77_decode(block, work, 0), name, "does not decode");
  if (failures) exit(1);
  memset(video, 0xAA, destination_size(block)); /* what the screen showed before */
  lz77_decode(block, video, 1);
  safe = memcmp(work, video, size) == 0;
  if (video_memory) check(safe, name, "breaks when decompressed into video memory");
  printf("%s: %u bytes, destination %u, checksum %08x, %s\n", name, (unsigned)size,
         (unsigned)destination_size(block), (unsigned)checksum(work, size),
         safe ? "video memory safe" : "work memory only");
  free(work);
  free(video);
}

int main(void) {
  check_aligned("title_Palette", title_Palette);
  check_aligned("tiles_Palette", tiles_Palette);
  check_aligned("credits", credits);
  check_aligned("speeds", speeds);
  load("title_Char_LZ", title_Char_LZ, 1);
  load("tiles_Char_LZ", tiles_Char_LZ, 1);
  load("level1_LZ", level1_LZ, 0);
  printf("credits: %.15s\n", (const char *)credits);
  printf("speeds: %u bytes, checksum %08x\n", (unsigned)sizeof speeds,
         (unsigned)checksum(speeds, sizeof speeds));
  return failures ? 1 : 0;
}
