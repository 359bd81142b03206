/* The example's program on the handheld: a map background of several palette
 * banks with a 2x2 sprite that the direction pad moves, and, while button A
 * is held, a bitmap screen. Every picture is decompressed from ROM by the
 * console's routines straight into video and palette memory, chosen by the
 * generated header's _FORMAT, _STAGES and _MEMORY macros alone; the buffer
 * sizes, counts and layouts checked below come from the same header. */

#include <stdint.h>

#include "assets.h"

/* The routines of decompress.s. */
typedef void Decompress(const void* source, void* destination);
Decompress lz77ToWork, lz77ToVideo, huffmanToAny, runLengthToWork, runLengthToVideo, diff8ToWork,
    diff8ToVideo, diff16ToAny;

#define REGISTER16(address) (*(volatile uint16_t*)(address))
#define DISPLAY_CONTROL REGISTER16(0x04000000)
#define DISPLAY_LINE REGISTER16(0x04000006)
#define BG0_CONTROL REGISTER16(0x04000008)
#define KEYS REGISTER16(0x04000130) /* a bit clear while its key is down */

#define BG_PALETTE ((void*)0x05000000)
#define SPRITE_PALETTE ((void*)0x05000200)
#define VIDEO_MEMORY 0x06000000u
#define CHARACTER_BLOCK(n) ((void*)(VIDEO_MEMORY + (n)*0x4000u))
#define SCREEN_BLOCK(n) ((void*)(VIDEO_MEMORY + (n)*0x800u))
#define SPRITE_TILES ((void*)0x06010000) /* in the tiled modes */
#define SPRITE_ATTRIBUTES ((volatile uint16_t*)0x07000000)

#define MODE_TILED 0u
#define MODE_BITMAP16 3u
#define SPRITES_ONE_DIMENSIONAL (1u << 6)
#define FORCED_BLANK (1u << 7)
#define SHOW_BG0 (1u << 8)
#define SHOW_BG2 (1u << 10)
#define SHOW_SPRITES (1u << 12)

#define KEY_A (1u << 0)
#define KEY_RIGHT (1u << 4)
#define KEY_LEFT (1u << 5)
#define KEY_UP (1u << 6)
#define KEY_DOWN (1u << 7)

#define SCREEN_WIDTH 240
#define SCREEN_HEIGHT 160
#define BACKGROUND_SCREEN_BLOCK 31

/* What this program's set-up relies on, from the header. */
_Static_assert(BACKGROUND_MAP_WIDTH == 32 && BACKGROUND_MAP_HEIGHT == 32,
               "BG0 is set up for one 32x32 screen block");
_Static_assert(BACKGROUND_MAP_BUFFER_SIZE <= 0x800, "the map fits its screen block");
_Static_assert(BACKGROUND_TILE_BASE * 32 + BACKGROUND_TILES_BUFFER_SIZE <=
                   BACKGROUND_SCREEN_BLOCK * 0x800u,
               "the tiles end below the map");
_Static_assert(BACKGROUND_BPP == 4, "BG0 is set up for 16-colour tiles");
_Static_assert(BACKGROUND_BANK_BASE * 32 + BACKGROUND_PALETTE_BUFFER_SIZE <= 512,
               "the banks fit the background palette");
_Static_assert(HERO_METATILE_WIDTH == 2 && HERO_METATILE_HEIGHT == 2 && HERO_BPP == 4,
               "the sprite is set up as 16x16 pixels of 16 colours");
_Static_assert(HERO_PALETTE_BUFFER_SIZE <= 512, "one sprite palette");
_Static_assert(TITLE_WIDTH == SCREEN_WIDTH && TITLE_HEIGHT == SCREEN_HEIGHT && TITLE_BPP == 16,
               "the bitmap fills the screen in 15-bit colours");
_Static_assert(TITLE_BITMAP_BUFFER_SIZE <= 0x14000, "the bitmap fits its frame");

/* The routine of each block type, for work and for video memory. */
struct Decoder {
  uint8_t format;
  Decompress* toWork;
  Decompress* toVideo;
};
static const struct Decoder kDecoders[] = {
    {0x10, lz77ToWork, lz77ToVideo},    {0x24, huffmanToAny, huffmanToAny},
    {0x28, huffmanToAny, huffmanToAny}, {0x30, runLengthToWork, runLengthToVideo},
    {0x81, diff8ToWork, diff8ToVideo},  {0x82, diff16ToAny, diff16ToAny},
};

/* Two scratch buffers in the large work memory for the inner blocks of a
 * chain: each stage but the last decodes into one of them, alternately. The
 * headers state the size each section's chain needs. */
#define LARGER(a, b) ((a) > (b) ? (a) : (b))
#define SCRATCH_SIZE                                                                \
  LARGER(LARGER(LARGER(BACKGROUND_TILES_SCRATCH_SIZE, BACKGROUND_MAP_SCRATCH_SIZE), \
                LARGER(BACKGROUND_PALETTE_SCRATCH_SIZE, HERO_TILES_SCRATCH_SIZE)),  \
         LARGER(HERO_PALETTE_SCRATCH_SIZE, TITLE_BITMAP_SCRATCH_SIZE))
static uint8_t stageBuffers[2][LARGER(SCRATCH_SIZE, 4)]
    __attribute__((section(".ewram"), aligned(4)));

static void halt(uint16_t colour) {
  DISPLAY_CONTROL = MODE_BITMAP16 | SHOW_BG2;
  for (uint32_t i = 0; i < SCREEN_WIDTH * SCREEN_HEIGHT; ++i) {
    ((volatile uint16_t*)VIDEO_MEMORY)[i] = colour;
  }
  for (;;) {
  }
}

static Decompress* decoderOf(uint8_t format, int toVideo) {
  for (uint32_t i = 0; i < sizeof kDecoders / sizeof kDecoders[0]; ++i) {
    if (kDecoders[i].format == format) return toVideo ? kDecoders[i].toVideo : kDecoders[i].toWork;
  }
  halt(0x001F); /* red: a block type this program does not know */
  return 0;
}

/* Decodes one section of `size` stored bytes and `stages` stages, whose
 * outermost block has type `format`, into `destination`. The stages of a
 * chain run in reverse: the outermost block (the last stage) first, each
 * inner one into a scratch buffer, their types read from their own header
 * words; the last step writes the destination, in video memory with the
 * routine for it. */
static void load(void* destination, const uint8_t* source, uint32_t size, uint8_t format,
                 uint32_t stages, int toVideo) {
  if (stages == 0) {
    /* Stored as it is: copied in 16-bit units, which every memory takes. */
    for (uint32_t i = 0; i + 1 < size; i += 2) {
      ((volatile uint16_t*)destination)[i / 2] = (uint16_t)(source[i] | source[i + 1] << 8);
    }
    return;
  }
  for (uint32_t buffer = 0; stages > 1; --stages, buffer ^= 1u) {
    decoderOf(format, 0)(source, stageBuffers[buffer]);
    source = stageBuffers[buffer];
    format = source[0];
  }
  decoderOf(format, toVideo)(source, destination);
}

/* One section by its header's names alone: NAME_S_SIZE, _FORMAT, _STAGES and
 * _MEMORY ("vram" or "wram", where tarn was told it goes). */
#define LOAD(destination, symbol, SECTION)                                          \
  load((destination), (symbol), SECTION##_SIZE, SECTION##_FORMAT, SECTION##_STAGES, \
       SECTION##_MEMORY[0] == 'v')

static void waitForNextFrame(void) {
  while (DISPLAY_LINE >= SCREEN_HEIGHT) {
  }
  while (DISPLAY_LINE < SCREEN_HEIGHT) {
  }
}

static void placeSprite(int x, int y) {
  SPRITE_ATTRIBUTES[0] = (uint16_t)(y & 0xFF);               /* square, 16 colours */
  SPRITE_ATTRIBUTES[1] = (uint16_t)((x & 0x1FF) | 1u << 14); /* 16x16 pixels */
  SPRITE_ATTRIBUTES[2] = 0;                                  /* tile 0, palette bank 0 */
}

static void showBackground(int x, int y) {
  DISPLAY_CONTROL = FORCED_BLANK;
  /* The map's entries count tiles from BACKGROUND_TILE_BASE on. */
  LOAD((uint8_t*)CHARACTER_BLOCK(0) + BACKGROUND_TILE_BASE * 32, background_tiles,
       BACKGROUND_TILES);
  LOAD(SCREEN_BLOCK(BACKGROUND_SCREEN_BLOCK), background_map, BACKGROUND_MAP);
  /* The map's entries name banks from BACKGROUND_BANK_BASE on. */
  LOAD((uint8_t*)BG_PALETTE + BACKGROUND_BANK_BASE * 32, background_palette, BACKGROUND_PALETTE);
  LOAD(SPRITE_TILES, hero_tiles, HERO_TILES);
  LOAD(SPRITE_PALETTE, hero_palette, HERO_PALETTE);
  /* Tiles from character block 0, the map in its screen block, 16 colours. */
  BG0_CONTROL = (uint16_t)(0u << 2 | BACKGROUND_SCREEN_BLOCK << 8);
  /* Every other sprite hidden. */
  for (uint32_t i = 1; i < 128; ++i) SPRITE_ATTRIBUTES[i * 4] = 1u << 9;
  placeSprite(x, y);
  DISPLAY_CONTROL = MODE_TILED | SHOW_BG0 | SHOW_SPRITES | SPRITES_ONE_DIMENSIONAL;
}

static void showBitmap(void) {
  DISPLAY_CONTROL = FORCED_BLANK;
  LOAD((void*)VIDEO_MEMORY, title_bitmap, TITLE_BITMAP);
  DISPLAY_CONTROL = MODE_BITMAP16 | SHOW_BG2;
}

int main(void) {
  int x = (SCREEN_WIDTH - HERO_WIDTH) / 2;
  int y = (SCREEN_HEIGHT - HERO_HEIGHT) / 2;
  int bitmapShown = 0;
  showBackground(x, y);
  for (;;) {
    waitForNextFrame();
    const uint16_t down = (uint16_t)~KEYS;
    const int wantBitmap = (down & KEY_A) != 0;
    if (wantBitmap != bitmapShown) {
      /* The bitmap covers the memory of the tiles, the map and the sprite's
       * tiles: each screen is decompressed again when it is shown. */
      if (wantBitmap) {
        showBitmap();
      } else {
        showBackground(x, y);
      }
      bitmapShown = wantBitmap;
    }
    if (bitmapShown) continue;
    x += ((down & KEY_RIGHT) != 0) - ((down & KEY_LEFT) != 0);
    y += ((down & KEY_DOWN) != 0) - ((down & KEY_UP) != 0);
    if (x < 0) x = 0;
    if (x > SCREEN_WIDTH - HERO_WIDTH) x = SCREEN_WIDTH - HERO_WIDTH;
    if (y < 0) y = 0;
    if (y > SCREEN_HEIGHT - HERO_HEIGHT) y = SCREEN_HEIGHT - HERO_HEIGHT;
    placeSprite(x, y);
  }
}
