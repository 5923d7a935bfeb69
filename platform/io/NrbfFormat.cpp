/*
 * Computes the dictionary's bucket count and validates UTF-8. HashSizeAfterAdds replays the growth
 * of the table step by step, using GetPrime for each new size, which looks in the prime table
 * first and searches by trial division beyond it.
 */
#include "platform/io/NrbfFormat.h"

#include <limits>

namespace platform::io::nrbf {
namespace {

// The bucket counts the runtime's dictionary grows through (its HashHelpers prime table).
constexpr std::int32_t kPrimes[] = {
    3,       7,       11,      17,      23,      29,      37,      47,      59,
    71,      89,      107,     131,     163,     197,     239,     293,     353,
    431,     521,     631,     761,     919,     1103,    1327,    1597,    1931,
    2333,    2801,    3371,    4049,    4861,    5839,    7013,    8419,    10103,
    12143,   14591,   17519,   21023,   25229,   30293,   36353,   43627,   52361,
    62851,   75431,   90523,   108631,  130363,  156437,  187751,  225307,  270371,
    324449,  389357,  467237,  560689,  672827,  807403,  968897,  1162687, 1395263,
    1674319, 2009191, 2411033, 2893249, 3471899, 4166287, 4999559, 5999471, 7199369};
constexpr std::int64_t kMaxPrimeArrayLength = 0x7FEFFFFD;
constexpr std::int64_t kHashPrime = 101;

bool IsPrime(std::int64_t candidate) {
  if (candidate % 2 == 0) return candidate == 2;
  for (std::int64_t divisor = 3; divisor * divisor <= candidate; divisor += 2) {
    if (candidate % divisor == 0) return false;
  }
  return true;
}

std::int64_t GetPrime(std::int64_t min) {
  for (std::int32_t prime : kPrimes) {
    if (prime >= min) return prime;
  }
  // Reached for a `min` above 7199369. `min | 1` starts at an odd number, and primes one above a
  // multiple of 101 are passed over.
  for (std::int64_t candidate = min | 1; candidate < std::numeric_limits<std::int32_t>::max();
       candidate += 2) {
    if (IsPrime(candidate) && (candidate - 1) % kHashPrime != 0) return candidate;
  }
  return min;
}

}  // namespace

std::int32_t HashSizeAfterAdds(std::size_t count) {
  if (count == 0) return 0;
  std::int64_t size = GetPrime(0);
  // Four entries outgrow 3, so the size becomes the first prime from 6 up, 7; eight entries lead
  // on to 17. `count` must not exceed kMaxPrimeArrayLength, where the size stops growing;
  // EncodeSaveMap's entry limit stays below it.
  while (static_cast<std::size_t>(size) < count) {
    size = 2 * size > kMaxPrimeArrayLength ? kMaxPrimeArrayLength : GetPrime(2 * size);
  }
  return static_cast<std::int32_t>(size);
}

bool IsValidUtf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    std::size_t extra = 0;
    std::uint32_t code = 0;
    std::uint32_t min = 0;
    if (lead < 0x80) {
      ++i;
      continue;
    } else if ((lead & 0xE0) == 0xC0) {
      extra = 1, code = lead & 0x1F, min = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
      extra = 2, code = lead & 0x0F, min = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
      extra = 3, code = lead & 0x07, min = 0x10000;
    } else {
      return false;
    }
    // The difference still includes the lead byte, so E2 82 at the end of the text has 2 bytes
    // where 3 are needed and fails before text[i + k] could run past the end.
    if (text.size() - i <= extra) return false;
    for (std::size_t k = 1; k <= extra; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0) != 0x80) return false;
      code = (code << 6) | (next & 0x3F);
    }
    // `min` catches overlong forms: C0 80 decodes to 0, below the 0x80 that two bytes must reach.
    // ED A0 80 decodes to 0xD800 and fails as a surrogate.
    if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return false;
    i += extra + 1;
  }
  return true;
}

}  // namespace platform::io::nrbf
