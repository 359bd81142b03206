// Palette fitting on a colour histogram.
//
// The box split (a median cut that weighs error, not counts): every box is a
// run of the histogram's colours with its weight and per-channel sums of x
// and x^2. The box of the largest squared error is split next; its colours
// are sorted along the channel of the largest error and cut where the two
// halves together have the least error over all three channels, found with
// running sums in one scan. Each box's entry is its rounded mean.
//
// Lloyd passes then alternate nearest-entry assignment and rounded means.
// For a fixed assignment the rounded mean is the best integer value of each
// channel (the error is a parabola in each channel), so no pass raises the
// total error; assignment only lowers it. Entry swaps (the entry whose loss
// costs least moves to the colour of the largest error, kept only when the
// error falls) leave Lloyd's local optimum.
//
// The error sums of the box split are doubles, added in a fixed order; the
// Lloyd passes are integer throughout.

#include "graphics/color_clusters.h"

#include <algorithm>
#include <array>
#include <limits>
#include <tuple>

namespace tarn {

namespace {

// Entry swaps after a fresh fit: each costs a few Lloyd passes; past the
// first few they seldom gain.
constexpr uint32_t kSwapTrials = 8;

int32_t channel(const Color5& c, int axis) {
  return axis == 0 ? c.red : axis == 1 ? c.green : c.blue;
}

// The mean colour of `weight` pixels whose channels add up to `sum`, each
// channel rounded to the nearest integer.
Color5 roundedMean(uint64_t weight, const std::array<uint64_t, 3>& sum) {
  std::array<int32_t, 3> c{};
  for (int axis = 0; axis < 3; ++axis) {
    c[axis] = static_cast<int32_t>((2 * sum[axis] + weight) / (2 * weight));
  }
  return {c[0], c[1], c[2]};
}

// Weight and per-channel sums of x and x^2 over a run of colours.
struct Moments {
  uint64_t weight = 0;
  std::array<uint64_t, 3> sum{};
  std::array<uint64_t, 3> squares{};

  void add(const WeightedColor& item) {
    weight += item.weight;
    for (int axis = 0; axis < 3; ++axis) {
      const uint64_t x = static_cast<uint64_t>(channel(item.color, axis));
      sum[axis] += item.weight * x;
      squares[axis] += item.weight * x * x;
    }
  }
  Moments minus(const Moments& part) const {
    Moments rest = *this;
    rest.weight -= part.weight;
    for (int axis = 0; axis < 3; ++axis) {
      rest.sum[axis] -= part.sum[axis];
      rest.squares[axis] -= part.squares[axis];
    }
    return rest;
  }
  double axisError(int axis) const {
    if (weight == 0) return 0;
    const double s = static_cast<double>(sum[axis]);
    return static_cast<double>(squares[axis]) - s * s / static_cast<double>(weight);
  }
  double error() const { return axisError(0) + axisError(1) + axisError(2); }
  Color5 mean() const { return roundedMean(weight, sum); }
};

// Weight and per-channel sums over the colours of one entry: all a Lloyd
// pass needs for the entry's rounded mean, as Moments gives it.
struct MeanSums {
  uint64_t weight = 0;
  std::array<uint64_t, 3> sum{};

  void add(const WeightedColor& item) {
    weight += item.weight;
    sum[0] += item.weight * static_cast<uint64_t>(item.color.red);
    sum[1] += item.weight * static_cast<uint64_t>(item.color.green);
    sum[2] += item.weight * static_cast<uint64_t>(item.color.blue);
  }
  Color5 mean() const { return roundedMean(weight, sum); }
};

struct Box {
  size_t begin = 0;
  size_t end = 0;
  Moments moments;
  double error = 0;
};

Box makeBox(std::span<const WeightedColor> items, size_t begin, size_t end) {
  Box box{begin, end, {}, 0};
  for (size_t i = begin; i < end; ++i) box.moments.add(items[i]);
  box.error = box.moments.error();
  return box;
}

// Splits `box` in two; the items in its run are reordered. Returns the
// first half and leaves the second in `box`.
Box splitBox(std::vector<WeightedColor>& items, Box& box) {
  int axis = 0;
  for (int a = 1; a < 3; ++a) {
    if (box.moments.axisError(a) > box.moments.axisError(axis)) axis = a;
  }
  // The colours are distinct, so ordering by the axis and then by the whole
  // 15-bit value is a total order: the sort gives one result everywhere. A
  // cut between colours of one axis value then parts them by blue, green
  // and red in turn, which the error scan needs: a run in input order
  // would make such cuts arbitrary (0.8 dB lost at 16 banks). The sort is
  // of 64-bit keys (axis value, 15-bit value, place in the run; a run holds
  // at most 32,768 colours), cheaper to move and compare than the colours.
  std::vector<uint64_t> keys(box.end - box.begin);
  for (size_t i = box.begin; i < box.end; ++i) {
    const Color5& c = items[i].color;
    const uint64_t order = uint64_t{static_cast<uint32_t>(channel(c, axis))} << 15 | toColor15(c);
    keys[i - box.begin] = order << 16 | (i - box.begin);
  }
  std::sort(keys.begin(), keys.end());
  const std::vector<WeightedColor> run(items.begin() + static_cast<ptrdiff_t>(box.begin),
                                       items.begin() + static_cast<ptrdiff_t>(box.end));
  for (size_t i = 0; i < keys.size(); ++i) items[box.begin + i] = run[keys[i] & 0xFFFF];
  Moments left;
  size_t bestCut = box.begin + 1;
  double bestError = std::numeric_limits<double>::infinity();
  for (size_t cut = box.begin + 1; cut < box.end; ++cut) {
    left.add(items[cut - 1]);
    const double error = left.error() + box.moments.minus(left).error();
    if (error < bestError) {
      bestError = error;
      bestCut = cut;
    }
  }
  Box first = makeBox(items, box.begin, bestCut);
  box = makeBox(items, bestCut, box.end);
  return first;
}

// Nearest entry of every histogram colour, the palette held channel by
// channel so that the inner loop is plain integer arithmetic.
//
// Error and entry are packed as error x 256 + entry (palettes hold at most
// 256 entries), so a plain minimum finds the nearest entry and breaks ties
// towards the lower one. The palette is padded to a multiple of 16 entries
// with a colour far outside the 5-bit cube, which no colour picks, so the
// loop runs in whole blocks of 16 that the compiler turns into vector code.
struct NearestSearch {
  static constexpr int32_t kFar = 1000;  // 3 x 1000^2 x 256 still fits 31 bits
  static constexpr size_t kBlock = 16;
  std::vector<int32_t> red, green, blue;

  explicit NearestSearch(std::span<const Color5> palette) {
    const size_t padded = (palette.size() + kBlock - 1) / kBlock * kBlock;
    red.assign(padded, kFar);
    green.assign(padded, kFar);
    blue.assign(padded, kFar);
    for (size_t i = 0; i < palette.size(); ++i) {
      red[i] = palette[i].red;
      green[i] = palette[i].green;
      blue[i] = palette[i].blue;
    }
  }
  // Calls `take` with every entry's error x 256 + entry, block by block.
  template <typename Take>
  void eachPacked(const Color5& c, Take&& take) const {
    for (size_t block = 0; block < red.size(); block += kBlock) {
      const int32_t* r = red.data() + block;
      const int32_t* g = green.data() + block;
      const int32_t* b = blue.data() + block;
      for (size_t i = 0; i < kBlock; ++i) {
        const int32_t dr = r[i] - c.red, dg = g[i] - c.green, db = b[i] - c.blue;
        take((dr * dr + dg * dg + db * db) << 8 | static_cast<int32_t>(block + i));
      }
    }
  }
  // The entry and its error.
  std::pair<uint32_t, int32_t> find(const Color5& c) const {
    int32_t best = std::numeric_limits<int32_t>::max();
    eachPacked(c, [&best](int32_t packed) { best = std::min(best, packed); });
    return {static_cast<uint32_t>(best & 255), best >> 8};
  }
  // The nearest entry, its error and the error of the nearest other entry
  // (equal to the first on a tie). The palette needs two entries.
  std::tuple<uint32_t, int32_t, int32_t> findTwo(const Color5& c) const {
    int32_t first = std::numeric_limits<int32_t>::max(), second = first;
    eachPacked(c, [&first, &second](int32_t packed) {
      // Packed values are distinct, so the two smallest are kept exactly.
      second = std::min(second, std::max(first, packed));
      first = std::min(first, packed);
    });
    return {static_cast<uint32_t>(first & 255), first >> 8, second >> 8};
  }
};

// The colours of a histogram channel by channel, for the sweeps below that
// take one palette entry at a time over every colour.
struct ColorColumns {
  std::vector<uint16_t> red, green, blue;

  explicit ColorColumns(std::span<const WeightedColor> histogram) {
    red.reserve(histogram.size());
    green.reserve(histogram.size());
    blue.reserve(histogram.size());
    for (const WeightedColor& item : histogram) {
      red.push_back(static_cast<uint16_t>(item.color.red));
      green.push_back(static_cast<uint16_t>(item.color.green));
      blue.push_back(static_cast<uint16_t>(item.color.blue));
    }
  }
  size_t size() const { return red.size(); }
};

// Palettes of at most this many entries (a bank) are searched a whole
// column at a time in 16-bit lanes: an error of 5-bit channels is at most
// 3 x 31^2 = 2883, under 2^12, so error x 16 + entry fits 16 bits and a plain
// minimum again finds the nearest entry, the lower one on a tie. Twice the
// lanes of the 32-bit search and no minimum across lanes per colour.
constexpr size_t kColumnEntries = 16;

// Calls take(i, packed) for every colour i and every entry, entry by entry,
// with packed = error x 16 + entry.
template <typename Take>
void sweepColumns(const ColorColumns& columns, std::span<const Color5> palette, Take&& take) {
  const size_t n = columns.size();
  const uint16_t* r = columns.red.data();
  const uint16_t* g = columns.green.data();
  const uint16_t* b = columns.blue.data();
  for (size_t k = 0; k < palette.size(); ++k) {
    const int32_t er = palette[k].red, eg = palette[k].green, eb = palette[k].blue;
    const int32_t tag = static_cast<int32_t>(k);
    for (size_t i = 0; i < n; ++i) {
      const int32_t dr = r[i] - er, dg = g[i] - eg, db = b[i] - eb;
      take(i, static_cast<uint16_t>((dr * dr + dg * dg + db * db) << 4 | tag));
    }
  }
}

// Every colour's nearest entry and its error.
void nearestOfAll(const ColorColumns& columns, std::span<const WeightedColor> histogram,
                  std::span<const Color5> palette, std::vector<uint32_t>& entry,
                  std::vector<int32_t>& error) {
  const size_t n = histogram.size();
  entry.resize(n);
  error.resize(n);
  if (palette.size() > kColumnEntries) {
    const NearestSearch search(palette);
    for (size_t i = 0; i < n; ++i) {
      std::tie(entry[i], error[i]) = search.find(histogram[i].color);
    }
    return;
  }
  std::vector<uint16_t> best(n, 0xFFFF);
  uint16_t* out = best.data();
  sweepColumns(columns, palette,
               [out](size_t i, uint16_t packed) { out[i] = std::min(out[i], packed); });
  for (size_t i = 0; i < n; ++i) {
    entry[i] = best[i] & 15u;
    error[i] = best[i] >> 4;
  }
}

// Every colour's nearest entry, its error and the error of the nearest other
// entry (equal to the first on a tie). The palette needs two entries.
void twoNearestOfAll(const ColorColumns& columns, std::span<const WeightedColor> histogram,
                     std::span<const Color5> palette, std::vector<uint32_t>& entry,
                     std::vector<int32_t>& first, std::vector<int32_t>& second) {
  const size_t n = histogram.size();
  entry.resize(n);
  first.resize(n);
  second.resize(n);
  if (palette.size() > kColumnEntries) {
    const NearestSearch search(palette);
    for (size_t i = 0; i < n; ++i) {
      std::tie(entry[i], first[i], second[i]) = search.findTwo(histogram[i].color);
    }
    return;
  }
  std::vector<uint16_t> one(n, 0xFFFF), two(n, 0xFFFF);
  uint16_t* a = one.data();
  uint16_t* b = two.data();
  sweepColumns(columns, palette, [a, b](size_t i, uint16_t packed) {
    // Packed values are distinct, so the two smallest are kept exactly.
    b[i] = std::min(b[i], std::max(a[i], packed));
    a[i] = std::min(a[i], packed);
  });
  for (size_t i = 0; i < n; ++i) {
    entry[i] = one[i] & 15u;
    first[i] = one[i] >> 4;
    second[i] = two[i] >> 4;
  }
}

void removeDuplicates(std::vector<Color5>& palette) {
  std::vector<Color5> kept;
  std::array<bool, 32768> seen{};
  for (const Color5& c : palette) {
    const uint16_t key = toColor15(c);
    if (seen[key]) continue;
    seen[key] = true;
    kept.push_back(c);
  }
  palette = std::move(kept);
}

}  // namespace

uint32_t nearestEntry(const Color5& c, std::span<const Color5> palette) {
  uint32_t best = 0;
  int32_t bestError = std::numeric_limits<int32_t>::max();
  for (size_t i = 0; i < palette.size(); ++i) {
    const int32_t error = colorError(c, palette[i]);
    if (error < bestError) {
      bestError = error;
      best = static_cast<uint32_t>(i);
    }
  }
  return best;
}

uint64_t paletteError(std::span<const WeightedColor> histogram, std::span<const Color5> palette) {
  const NearestSearch search(palette);
  uint64_t total = 0;
  for (const WeightedColor& item : histogram) {
    total += item.weight * static_cast<uint64_t>(search.find(item.color).second);
  }
  return total;
}

uint64_t refinePalette(std::span<const WeightedColor> histogram, std::vector<Color5>& palette,
                       uint32_t iterations) {
  if (palette.empty() || histogram.empty()) return 0;
  const ColorColumns columns(histogram);
  std::vector<uint32_t> entry(histogram.size()), previous;
  std::vector<int32_t> error;
  const auto assign = [&] {
    previous.swap(entry);
    nearestOfAll(columns, histogram, palette, entry, error);
    return entry != previous;
  };
  assign();
  for (uint32_t pass = 0; pass < iterations; ++pass) {
    std::vector<MeanSums> moments(palette.size());
    for (size_t i = 0; i < histogram.size(); ++i) moments[entry[i]].add(histogram[i]);
    bool moved = false;
    for (size_t k = 0; k < palette.size(); ++k) {
      Color5 next;
      if (moments[k].weight > 0) {
        next = moments[k].mean();
      } else {
        // An entry nobody uses takes the colour that costs most where it is
        // (the first of equals); that colour's error becomes 0, so a second
        // empty entry picks another one.
        size_t worst = 0;
        uint64_t worstCost = 0;
        for (size_t i = 0; i < histogram.size(); ++i) {
          const uint64_t cost = histogram[i].weight * static_cast<uint64_t>(error[i]);
          if (cost > worstCost) {
            worstCost = cost;
            worst = i;
          }
        }
        if (worstCost == 0) continue;
        next = histogram[worst].color;
        error[worst] = 0;
      }
      moved |= !(next == palette[k]);
      palette[k] = next;
    }
    if (!moved) break;
    if (!assign()) break;
  }
  // The errors are those of the palette as it is left: either the last
  // assignment saw it, or it did not change since.
  uint64_t total = 0;
  for (size_t i = 0; i < histogram.size(); ++i) {
    total += histogram[i].weight * static_cast<uint64_t>(error[i]);
  }
  return total;
}

uint64_t swapEntries(std::span<const WeightedColor> histogram, std::vector<Color5>& palette,
                     uint64_t error, uint32_t trials, uint32_t iterations) {
  if (palette.size() < 2 || histogram.size() <= palette.size()) return error;
  const ColorColumns columns(histogram);
  std::vector<uint32_t> nearest;
  std::vector<int32_t> first, second;
  for (uint32_t trial = 0; trial < trials && error > 0; ++trial) {
    // Per entry, what removing it would cost: each of its colours moves to
    // its second-nearest entry.
    std::vector<uint64_t> removal(palette.size(), 0);
    size_t worst = 0;
    uint64_t worstCost = 0;
    twoNearestOfAll(columns, histogram, palette, nearest, first, second);
    for (size_t i = 0; i < histogram.size(); ++i) {
      removal[nearest[i]] += histogram[i].weight * static_cast<uint64_t>(second[i] - first[i]);
      const uint64_t cost = histogram[i].weight * static_cast<uint64_t>(first[i]);
      if (cost > worstCost) {
        worstCost = cost;
        worst = i;
      }
    }
    const size_t cheapest =
        static_cast<size_t>(std::min_element(removal.begin(), removal.end()) - removal.begin());
    std::vector<Color5> candidate = palette;
    candidate[cheapest] = histogram[worst].color;
    const uint64_t candidateError = refinePalette(histogram, candidate, iterations);
    if (candidateError >= error) break;
    palette = std::move(candidate);
    error = candidateError;
  }
  return error;
}

PaletteFit fitPaletteWithError(std::span<const WeightedColor> histogram, uint32_t count,
                               uint32_t iterations) {
  PaletteFit fit;
  std::vector<Color5>& palette = fit.colors;
  if (histogram.size() <= count) {
    for (const WeightedColor& item : histogram) palette.push_back(item.color);
    return fit;
  }
  std::vector<WeightedColor> items(histogram.begin(), histogram.end());
  std::vector<Box> boxes{makeBox(items, 0, items.size())};
  while (boxes.size() < count) {
    size_t widest = boxes.size();
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].end - boxes[i].begin < 2) continue;
      if (widest == boxes.size() || boxes[i].error > boxes[widest].error) widest = i;
    }
    if (widest == boxes.size()) break;
    boxes.push_back(splitBox(items, boxes[widest]));
  }
  // Two boxes may round to one colour: Lloyd's first pass leaves the later
  // of them empty and gives it another colour. A duplicate left over serves
  // no colour, so removing it leaves the error as it is.
  for (const Box& box : boxes) palette.push_back(box.moments.mean());
  fit.error = refinePalette(histogram, palette, iterations);
  fit.error = swapEntries(histogram, palette, fit.error, kSwapTrials, iterations);
  removeDuplicates(palette);
  return fit;
}

std::vector<Color5> fitPalette(std::span<const WeightedColor> histogram, uint32_t count,
                               uint32_t iterations) {
  return fitPaletteWithError(histogram, count, iterations).colors;
}

}  // namespace tarn
