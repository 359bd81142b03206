#pragma once
// The exhaustive reference for the fewest palette banks: every partition of
// the colour sets into banks is tried, with no bound, no ordering and no
// merging of equal sets, so that it shares no idea with the fast search
// beyond the rule that a bank holds at most 15 colours.

#include <cstdint>
#include <vector>

namespace tarn::test {

/// The fewest banks of 15 colours that hold `sets` (at most 64 distinct
/// colours in all, at most about 12 sets: the partitions number the Bell
/// number of the set count), 1 for no sets. 0 when a set alone has more
/// than 15 colours.
uint32_t fewestBanksByPartition(const std::vector<std::vector<uint16_t>>& sets);

}  // namespace tarn::test
