/*
 * Tests EncodeSaveMap and DecodeSaveMap against files written by mono, by round trip and with
 * damaged input. The helpers at the top build the format's bytes by hand. Damaged cases are made
 * by finding a known byte pattern in a valid file and changing bytes at a fixed distance from it,
 * or by writing a header from scratch. The patterns rest on the record order and object ids the
 * encoder uses, so a change there breaks the searches as well as the comparisons. The decoder must
 * refuse bad data with SaveFormatError, and the malformed cases also pin its message and offset.
 */
#include "platform/io/Nrbf.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <ostream>
#include <string>

#include "tests/platform/io/SaveMapTestSupport.h"

namespace platform::io {
namespace {

using test::FixtureBytes;
using test::ToBytes;
using Bytes = std::vector<std::byte>;

// Turns a view into a string so that operator+ can join it to the literals in the type names
// below.
std::string Text(std::string_view text) {
  return std::string(text);
}

// Offset of the first occurrence of `needle`; the test fails when there is none.
std::size_t Find(const Bytes& haystack, const Bytes& needle) {
  // Without a match std::search returns the end, so the result is haystack.size(). EXPECT_NE
  // records the failure but does not stop the caller.
  const auto found = std::search(haystack.begin(), haystack.end(), needle.begin(), needle.end());
  EXPECT_NE(found, haystack.end()) << "pattern not found";
  return static_cast<std::size_t>(found - haystack.begin());
}

// Goes through an unsigned value so that the shifts work on the two's complement bits: -5 gives FB
// FF FF FF, which the negative object ids of the pair records need.
Bytes LittleEndian(std::int32_t value) {
  Bytes bytes;
  for (int i = 0; i < 4; ++i) {
    bytes.push_back(static_cast<std::byte>(static_cast<std::uint32_t>(value) >> (8 * i)));
  }
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) {
    all.insert(all.end(), part.begin(), part.end());
  }
  return all;
}

// Takes int so that bytes can be written as plain literals; the cast keeps the low eight bits.
Bytes Raw(std::initializer_list<int> values) {
  Bytes bytes;
  for (int value : values) {
    bytes.push_back(static_cast<std::byte>(value));
  }
  return bytes;
}

// A string as the format writes it: 7-bit encoded byte length, then the bytes.
Bytes LengthPrefixed(std::string_view text) {
  Bytes bytes;
  auto length = static_cast<std::uint32_t>(text.size());
  // The low seven bits go first, and the high bit says that another byte follows: 200 gives C8 01.
  // A length below 128, zero included, skips the loop and takes one byte.
  while (length >= 0x80) {
    bytes.push_back(static_cast<std::byte>(length | 0x80));
    length >>= 7;
  }
  bytes.push_back(static_cast<std::byte>(length));
  return Concat({bytes, ToBytes(text)});
}

// Replaces the first length-prefixed occurrence of `from` with `to`.
Bytes ReplaceString(Bytes bytes, std::string_view from, std::string_view to) {
  // The prefix is part of the search, so a name does not match the start of a longer one:
  // kPairType is not found where kPairType + "[]" is stored.
  const Bytes old = LengthPrefixed(from);
  const std::size_t at = Find(bytes, old);
  // The new text gets a prefix of its own, so the file stays well-formed when the lengths differ.
  // The bytes behind it then move, and offsets taken earlier no longer hold.
  const Bytes replacement = LengthPrefixed(to);
  bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(at),
              bytes.begin() + static_cast<std::ptrdiff_t>(at + old.size()));
  bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), replacement.begin(),
               replacement.end());
  return bytes;
}

// Overwrites without changing the size, so `at` plus the replacement's length must not pass the
// end. A replacement shorter than the old field leaves the field's last bytes in place.
Bytes Patch(Bytes bytes, std::size_t at, const Bytes& replacement) {
  std::copy(replacement.begin(), replacement.end(),
            bytes.begin() + static_cast<std::ptrdiff_t>(at));
  return bytes;
}

// These names must equal the stored ones to the byte: ReplaceString searches for them, and the
// offsets of the member counts are computed from their lengths.
constexpr std::string_view kMscorlib =
    "mscorlib, Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089";
const std::string kDictionaryType = "System.Collections.Generic.Dictionary`2[[System.Int32, " +
                                    Text(kMscorlib) + "],[System.Object, " + Text(kMscorlib) + "]]";
const std::string kComparerType =
    "System.Collections.Generic.GenericEqualityComparer`1[[System.Int32, " + Text(kMscorlib) + "]]";
const std::string kPairType = "System.Collections.Generic.KeyValuePair`2[[System.Int32, " +
                              Text(kMscorlib) + "],[System.Object, " + Text(kMscorlib) + "]]";

// --- committed fixtures written by mono ---

struct FixtureCase {
  std::string file;
  // GoogleTest finds this by argument-dependent lookup and prints the file name instead of the raw
  // bytes of the struct.
  friend void PrintTo(const FixtureCase& c, std::ostream* os) { *os << c.file; }
  SaveMap expected;
  // False where mono's file decodes to `expected` but has a layout the encoder does not reproduce.
  // Such a case takes part in the decoding tests only.
  bool encoderWritesSameBytes;
};

// Must give exactly the map stored in many.dat. The keys run from -300 to 393 in steps of 7. Every
// third value, from i = 0 on, is a text; the others are integers from -4999 to 4604, so both signs
// occur.
SaveMap ManyFixtureMap() {
  SaveMap map;
  for (int i = 0; i < 100; ++i) {
    const int key = i * 7 - 300;
    if (i % 3 == 0) {
      map[key] = "text " + std::to_string(i);
    } else {
      map[key] = i * i - 5000;
    }
  }
  return map;
}

// Both fixture suites draw on this table, the second one through a filter on the last field.
std::vector<FixtureCase> FixtureCases() {
  const SaveMap game = {
      {1, std::monostate{}}, {10000, 7}, {10001, 250}, {10002, std::string("PlayerDefault")}};
  return {
      {"empty.dat", {}, true},
      {"level-index.dat", {{10000, 1}}, true},
      {"mixed.dat",
       {{1, test::FixtureUnicodeText()},
        {10000, 7},
        {10001, 250},
        {10002, std::string("PlayerDefault")}},
       true},
      {"with-null.dat", {{1, std::monostate{}}, {10000, 3}}, true},
      {"many.dat", ManyFixtureMap(), true},
      // Written in insertion order 10000, 10001, 10002, 1.
      {"unordered.dat", game, false},
      // One string object stored under three keys: the later two are MemberReferences.
      {"shared-string.dat",
       {{5, std::string("shared")},
        {6, std::string("shared")},
        {7, -1},
        {8, std::string("shared")}},
       false},
      // A dictionary emptied by Remove keeps its buckets and writes an empty pair array.
      {"emptied.dat", {}, false},
  };
}

class FixtureTest : public ::testing::TestWithParam<FixtureCase> {};

TEST_P(FixtureTest, DecodesToExpectedMap) {
  EXPECT_EQ(DecodeSaveMap(FixtureBytes(GetParam().file)), GetParam().expected);
}

// Starts with the empty prefix and ends one byte short of the whole file. A fixture with bytes
// after its end record would fail here, because its longest prefix would still decode.
TEST_P(FixtureTest, EveryTruncationIsRejected) {
  const Bytes whole = FixtureBytes(GetParam().file);
  for (std::size_t size = 0; size < whole.size(); ++size) {
    const std::span<const std::byte> prefix(whole.data(), size);
    EXPECT_THROW(DecodeSaveMap(prefix), SaveFormatError) << "prefix of " << size << " bytes";
  }
}

// Decoding ends at the MessageEnd record, so what follows has no effect, not even the last
// appended byte, 0x0b, which is the code of that same record.
TEST_P(FixtureTest, TrailingBytesAreIgnored) {
  const Bytes longer = Concat({FixtureBytes(GetParam().file), ToBytes("old tail \x01\x02\x0b")});
  EXPECT_EQ(DecodeSaveMap(longer), GetParam().expected);
}

// GoogleTest accepts only letters, digits and underscores in these names: level-index.dat becomes
// level_index_dat.
std::string FixtureName(const ::testing::TestParamInfo<FixtureCase>& info) {
  std::string name = info.param.file;
  std::replace(name.begin(), name.end(), '.', '_');
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

INSTANTIATE_TEST_SUITE_P(Mono, FixtureTest, ::testing::ValuesIn(FixtureCases()), FixtureName);

// Filters before the tests are registered, which leaves five of the eight cases and none that
// shows up as skipped.
std::vector<FixtureCase> FixturesTheEncoderWrites() {
  std::vector<FixtureCase> cases = FixtureCases();
  std::erase_if(cases, [](const FixtureCase& item) { return !item.encoderWritesSameBytes; });
  return cases;
}

class EncodedFixtureTest : public ::testing::TestWithParam<FixtureCase> {};

// Stricter than a round trip, which would still pass if encoder and decoder shared the same
// mistake.
TEST_P(EncodedFixtureTest, EncoderMatchesMonoBytes) {
  EXPECT_EQ(EncodeSaveMap(GetParam().expected), FixtureBytes(GetParam().file));
}

INSTANTIATE_TEST_SUITE_P(Mono, EncodedFixtureTest, ::testing::ValuesIn(FixturesTheEncoderWrites()),
                         FixtureName);

// --- round trips ---

class RoundTripTest : public ::testing::TestWithParam<test::MapCase> {};

// Compares whole maps, so it also shows that null, an empty text and an integer stay distinct
// through the file.
TEST_P(RoundTripTest, DecodeReturnsWhatEncodeWrote) {
  EXPECT_EQ(DecodeSaveMap(EncodeSaveMap(GetParam().map)), GetParam().map);
}

INSTANTIATE_TEST_SUITE_P(Maps, RoundTripTest, ::testing::ValuesIn(test::RoundTripCases()),
                         [](const auto& info) { return info.param.name; });

TEST(NrbfEncodeTest, LongTextGetsMultiByteLengthPrefix) {
  const std::string text(300, 'a');
  // With a single entry the text gets object id 5, which stands between the record byte 0x06 and
  // the length.
  const Bytes encoded = EncodeSaveMap({{1, text}});
  // 300 = 2 * 128 + 44: the low seven bits with the continuation bit, then 2.
  const Bytes expected = Concat({Raw({0x06}), LittleEndian(5), Raw({0xAC, 0x02}), ToBytes(text)});
  EXPECT_NE(std::search(encoded.begin(), encoded.end(), expected.begin(), expected.end()),
            encoded.end());
}

// In order: a byte that UTF-8 does not use, an overlong NUL, the surrogate U+D800, a sequence cut
// short, and U+110000, one past the last code point. The fault lies in the caller's argument,
// hence std::invalid_argument and not the decoder's SaveFormatError.
TEST(NrbfEncodeTest, RejectsTextThatIsNotUtf8) {
  for (const char* bad : {"\xff", "\xc0\x80", "\xed\xa0\x80", "abc\xe2\x82", "\xf4\x90\x80\x80"}) {
    EXPECT_THROW(EncodeSaveMap({{1, std::string(bad)}}), std::invalid_argument) << bad;
  }
}

// --- malformed input ---

struct MalformedCase {
  // Also serves as the GoogleTest parameter name, so it must be unique and made of letters, digits
  // or underscores.
  std::string name;
  friend void PrintTo(const MalformedCase& c, std::ostream* os) { *os << c.name; }
  // A function, so that the bytes are built inside the running test and no fixture is read while
  // the tests are being registered.
  std::function<Bytes()> make;
  std::string messagePart;
};

Bytes Mixed() {
  return FixtureBytes("mixed.dat");
}
// Neither value is a text, so no text takes an object id between the pairs and the second pair is
// numbered -5, as SecondPairKeyOffset expects. Each value takes six bytes: record 08, type 08 and
// the integer.
Bytes TwoInts() {
  return EncodeSaveMap({{1, 5}, {2, 6}});
}

// The second pair of TwoInts(): ClassWithId with object id -5 and the first pair's class -4.
std::size_t SecondPairKeyOffset(const Bytes& bytes) {
  // The pattern is 1 + 4 + 4 = 9 bytes long, so the result is the offset of the key. From there,
  // +4 is the value's record byte and +5 its primitive type.
  return Find(bytes, Concat({Raw({0x01}), LittleEndian(-5), LittleEndian(-4)})) + 9;
}

std::size_t ArrayLengthOffset(const Bytes& bytes) {
  // BinaryArray, object id 3, single-dimension, rank 1, then the length.
  return Find(bytes, Concat({Raw({0x07}), LittleEndian(3), Raw({0x00}), LittleEndian(1)})) + 10;
}

// Fixed offsets count through the 17-byte header: record byte at 0, root id at 1, header id at 5,
// major version at 9, minor version at 13. The root class follows, with its record byte at 17, its
// object id at 18 and its name at 22. The message part names the check that has to fire, so a case
// refused for some other reason fails.
std::vector<MalformedCase> MalformedCases() {
  return {
      {"EmptyInput", [] { return Bytes(); }, "data ends inside"},
      {"NotAHeader", [] { return Patch(Mixed(), 0, Raw({0x0b})); }, "serialization header"},
      {"FormatVersionTwo", [] { return Patch(Mixed(), 9, LittleEndian(2)); }, "format version 2.0"},
      {"RootIdMismatch", [] { return Patch(Mixed(), 1, LittleEndian(7)); }, "header names 7"},
      {"LibraryAtRoot",
       [] {
         // How a payload that names a class of another assembly begins.
         return Concat({Raw({0x00}), LittleEndian(1), LittleEndian(-1), LittleEndian(1),
                        LittleEndian(0), Raw({0x0c}), LittleEndian(2),
                        LengthPrefixed("PresentationFramework, Version=4.0.0.0"), Raw({0x0b})});
       },
       "found BinaryLibrary (12)"},
      {"Hashtable",
       [] { return ReplaceString(Mixed(), kDictionaryType, "System.Collections.Hashtable"); },
       "class 'System.Collections.Hashtable'"},
      {"DictionaryFromAnotherAssembly",
       [] {
         // Only the second type argument changes; the 24 characters replaced are exactly
         // "[System.Object, mscorlib". The name still begins like the accepted one, so comparing
         // just its start would let it through.
         std::string smuggled = kDictionaryType;
         smuggled.replace(smuggled.find("[System.Object, mscorlib"), 24,
                          "[System.Windows.Data.ObjectDataProvider, PresentationFramework");
         return ReplaceString(Mixed(), kDictionaryType, smuggled);
       },
       "ObjectDataProvider"},
      {"OtherComparer",
       [] {
         return ReplaceString(Mixed(), kComparerType,
                              "System.Security.Principal.WindowsIdentity, mscorlib");
       },
       "WindowsIdentity"},
      {"OtherPairArrayClass",
       [] { return ReplaceString(Mixed(), kPairType + "[]", "System.Object[]"); },
       "has class 'System.Object[]'"},
      {"OtherArrayElementClass",
       [] { return ReplaceString(Mixed(), kPairType, "System.DelegateSerializationHolder"); },
       "array elements of class 'System.DelegateSerializationHolder'"},
      {"ClassNameLongerThanInput",
       [] {
         // Four FF bytes give 28 one bits and 07 gives three more: 2147483647, the largest int32.
         // The prefix is valid in itself and fails only against the 6 bytes that remain.
         return Concat({Raw({0x00}), LittleEndian(1), LittleEndian(-1), LittleEndian(1),
                        LittleEndian(0), Raw({0x04}), LittleEndian(1),
                        Raw({0xff, 0xff, 0xff, 0xff, 0x07}), ToBytes("System")});
       },
       "claims 2147483647 bytes but only 6 remain"},
      {"LengthPrefixOverflows",
       [] {
         // With 7F as the fifth byte the prefix carries 35 bits, more than a 32-bit length can
         // hold, so the prefix itself is refused.
         return Concat({Raw({0x00}), LittleEndian(1), LittleEndian(-1), LittleEndian(1),
                        LittleEndian(0), Raw({0x04}), LittleEndian(1),
                        Raw({0xff, 0xff, 0xff, 0xff, 0x7f}), ToBytes("System")});
       },
       "too large"},
      {"TooManyMembers",
       [] {
         // 22 skips the header, the record byte and the object id. The class name comes next, and
         // right after it the member count patched here.
         return Patch(Mixed(), 22 + LengthPrefixed(kDictionaryType).size(), LittleEndian(1 << 30));
       },
       "1073741824 members"},
      {"HugeArrayLength",
       [] {
         // The pairs stay as they were; only the claimed length no longer fits the input.
         const Bytes bytes = Mixed();
         return Patch(bytes, ArrayLengthOffset(bytes),
                      LittleEndian(std::numeric_limits<std::int32_t>::max()));
       },
       "array length 2147483647 does not fit"},
      {"NegativeArrayLength",
       [] {
         const Bytes bytes = Mixed();
         return Patch(bytes, ArrayLengthOffset(bytes), LittleEndian(-1));
       },
       "array length -1"},
      {"TwoDimensionalArray",
       [] {
         const Bytes bytes = Mixed();
         return Patch(bytes, ArrayLengthOffset(bytes) - 4, LittleEndian(2));
       },
       "rank 2"},
      {"DuplicateKey",
       [] {
         // The second key, 2, becomes 1 like the first. A map cannot hold both values, so the file
         // is refused instead of one value being dropped.
         const Bytes bytes = TwoInts();
         return Patch(bytes, SecondPairKeyOffset(bytes), LittleEndian(1));
       },
       "duplicate key 1"},
      {"DoubleValue",
       [] {
         // Changes the type byte from Int32 (8) to Double (6). The record kind stays acceptable,
         // so this reaches the check of the primitive type.
         const Bytes bytes = TwoInts();
         return Patch(bytes, SecondPairKeyOffset(bytes) + 5, Raw({0x06}));
       },
       "Double (6)"},
      {"ClassValue",
       [] {
         // Changes the record byte itself, so here the kind of record is refused and not its
         // content.
         const Bytes bytes = TwoInts();
         return Patch(bytes, SecondPairKeyOffset(bytes) + 4, Raw({0x05}));
       },
       "found ClassWithMembersAndTypes (5)"},
      {"LibraryInsteadOfValue",
       [] {
         const Bytes bytes = TwoInts();
         return Patch(bytes, SecondPairKeyOffset(bytes) + 4, Raw({0x0c}));
       },
       "found BinaryLibrary (12)"},
      {"ReferenceToComparer",
       [] {
         // Object 2 is the comparer, which exists in the file but is no text. The five-byte
         // reference covers a six-byte value and leaves one byte over, so the error has to come
         // before that byte is read.
         const Bytes bytes = TwoInts();
         return Patch(bytes, SecondPairKeyOffset(bytes) + 4,
                      Concat({Raw({0x09}), LittleEndian(2)}));
       },
       "not a string read before"},
      {"ReferenceBeforeString",
       [] {
         Bytes bytes = EncodeSaveMap({{1, 5}, {2, std::string("abc")}});
         // The reference replaces the first value, while object 6, the text "abc", comes only with
         // the second pair. A reference may point backwards only.
         const std::size_t at = Find(bytes, Concat({Raw({0x08, 0x08}), LittleEndian(5)}));
         return Patch(bytes, at, Concat({Raw({0x09}), LittleEndian(6)}));
       },
       "refers to object 6"},
      {"TextNotUtf8",
       [] {
         // C3 opens a two-byte sequence and 28 cannot continue it. They overwrite "ab", so the
         // length stays 3 and only the encoding is wrong.
         Bytes bytes = EncodeSaveMap({{1, std::string("abc")}});
         return Patch(bytes, Find(bytes, ToBytes("abc")), Raw({0xc3, 0x28}));
       },
       "not valid UTF-8"},
      {"DuplicateObjectId",
       [] {
         // Pairs and texts share one numbering, with a minus sign for pairs: -4, 5, -6, 7. The + 1
         // below skips the record byte.
         Bytes bytes = EncodeSaveMap({{1, std::string("a")}, {2, std::string("b")}});
         // The second text takes id 7; give it the first text's 5.
         return Patch(bytes, Find(bytes, Concat({Raw({0x06}), LittleEndian(7)})) + 1,
                      LittleEndian(5));
       },
       "object id 5 is defined twice"},
      {"HashSizeZeroWithPairs",
       [] {
         const Bytes bytes = TwoInts();
         // Matches the reference to comparer 2 followed by HashSize 3, the bucket count for two
         // entries; + 5 steps over the reference.
         const std::size_t at =
             Find(bytes, Concat({Raw({0x09}), LittleEndian(2), LittleEndian(3)})) + 5;
         return Patch(bytes, at, LittleEndian(0));
       },
       "HashSize 0 must be positive"},
      {"HashSizeWithoutPairs",
       [] {
         const Bytes bytes = EncodeSaveMap({});
         // An empty map is written with HashSize 0 and without a pair array, so a size of 3
         // contradicts the missing pairs.
         const std::size_t at =
             Find(bytes, Concat({Raw({0x09}), LittleEndian(2), LittleEndian(0)})) + 5;
         return Patch(bytes, at, LittleEndian(3));
       },
       "must be 0 without KeyValuePairs"},
      {"MessageEndsBeforeComparer",
       [] {
         Bytes bytes = EncodeSaveMap({});
         // Cuts the file just ahead of the comparer's own record and closes it with MessageEnd.
         // The records left are complete, but the root's reference to object 2 is never met.
         const std::size_t at = Find(bytes, Concat({Raw({0x04}), LittleEndian(2)}));
         bytes.resize(at);
         bytes.push_back(std::byte{0x0b});
         return bytes;
       },
       "ends before object 2"},
      {"SecondRootRecord",
       [] {
         Bytes bytes = EncodeSaveMap({});
         bytes.back() = std::byte{0x10};  // ArraySingleObject instead of MessageEnd
         return bytes;
       },
       "found ArraySingleObject (16)"},
      {"ComparerWithMembers",
       [] {
         Bytes bytes = EncodeSaveMap({});
         // Record byte and id take 5 bytes, then comes the class name, then the member count,
         // which goes from 0 to 1.
         const std::size_t at = Find(bytes, Concat({Raw({0x04}), LittleEndian(2)})) + 5 +
                                LengthPrefixed(kComparerType).size();
         return Patch(bytes, at, LittleEndian(1));
       },
       "class has 1 members, expected 0"},
      {"MemberRenamed", [] { return ReplaceString(Mixed(), "HashSize", "HashSizf"); },
       "member 'HashSizf'"},
      {"MemberOfDoubleType",
       [] {
         Bytes bytes = Mixed();
         // The Version member's primitive type follows the four binary types 00 03 00 03.
         const std::size_t at = Find(bytes, Raw({0x00, 0x03, 0x00, 0x03, 0x08})) + 4;
         return Patch(bytes, at, Raw({0x06}));
       },
       "primitive type Double (6), expected Int32 (8)"},
  };
}

class MalformedTest : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedTest, IsRejectedWithOffsetAndReason) {
  const Bytes bytes = GetParam().make();
  try {
    DecodeSaveMap(bytes);
    FAIL() << "decoded without error";
  } catch (const SaveFormatError& error) {
    EXPECT_THAT(error.what(), ::testing::HasSubstr(GetParam().messagePart));
    // The offset is given both in the text and by offset(), and the two must agree.
    EXPECT_THAT(error.what(), ::testing::HasSubstr("at byte " + std::to_string(error.offset())));
    // Equality is allowed, since data can run out exactly at the end: for the empty input the
    // offset can only be 0.
    EXPECT_LE(error.offset(), bytes.size());
  }
}

INSTANTIATE_TEST_SUITE_P(Inputs, MalformedTest, ::testing::ValuesIn(MalformedCases()),
                         [](const auto& info) { return info.param.name; });

// The offset must be that of the record byte, not the position after reading it.
// ObjectNullMultiple belongs to the format, but the decoder does not take it as a value.
TEST(NrbfDecodeTest, ReportsOffsetOfBadRecord) {
  const Bytes bytes = TwoInts();
  const std::size_t valueOffset = SecondPairKeyOffset(bytes) + 4;
  try {
    DecodeSaveMap(Patch(bytes, valueOffset, Raw({0x0e})));
    FAIL() << "decoded without error";
  } catch (const SaveFormatError& error) {
    EXPECT_EQ(error.offset(), valueOffset);
    EXPECT_THAT(error.what(), ::testing::HasSubstr("ObjectNullMultiple (14)"));
  }
}

TEST(NrbfDecodeTest, ReferencesCannotMultiplyTextsBeyondBound) {
  // One 1000-byte text, then 100 pairs of 18 bytes that each refer to it: the decoded texts
  // would be about 30 times the input.
  SaveMap map;
  const std::string text(1000, 't');
  for (int key = 0; key < 101; ++key) {
    map[key] = text;
  }
  // Encoding the full map supplies an array length and a HashSize that fit 101 entries. Everything
  // up to the end of the first text is kept, and the later pairs are replaced by hand-built ones.
  Bytes bytes = EncodeSaveMap(map);
  const Bytes firstText = Concat({Raw({0x06}), LittleEndian(5), LengthPrefixed(text)});
  const std::size_t first = Find(bytes, firstText);
  Bytes shared(bytes.begin(),
               bytes.begin() + static_cast<std::ptrdiff_t>(first + firstText.size()));
  for (int key = 1; key < 101; ++key) {
    // The ids -101 to -200 stay clear of those already used, because defining an id twice is an
    // error of its own.
    shared = Concat({shared, Raw({0x01}), LittleEndian(-100 - key), LittleEndian(-4),
                     LittleEndian(key), Raw({0x09}), LittleEndian(5)});
  }
  shared.push_back(std::byte{0x0b});
  EXPECT_THROW(
      {
        try {
          DecodeSaveMap(shared);
        } catch (const SaveFormatError& error) {
          EXPECT_THAT(error.what(), ::testing::HasSubstr("times the input size"));
          // Thrown again so that EXPECT_THROW still sees it once the message has been checked.
          throw;
        }
      },
      SaveFormatError);
  // A few references stay well within the bound.
  Bytes few(shared.begin(), shared.begin() + static_cast<std::ptrdiff_t>(first + firstText.size()));
  for (int key = 1; key < 4; ++key) {
    few = Concat({few, Raw({0x01}), LittleEndian(-100 - key), LittleEndian(-4), LittleEndian(key),
                  Raw({0x09}), LittleEndian(5)});
  }
  few.push_back(std::byte{0x0b});
  const SaveMap expected = {{0, text}, {1, text}, {2, text}, {3, text}};
  // The array length still says 101, so patch it to the four pairs written.
  EXPECT_EQ(DecodeSaveMap(Patch(few, ArrayLengthOffset(few), LittleEndian(4))), expected);
}

// An exception other than SaveFormatError leaves the loop and fails the test,
// std::invalid_argument from the encoder included. Whatever the decoder accepts must therefore be
// something the encoder can write.
TEST(NrbfDecodeTest, BitFlipsNeverCrashAndAcceptedResultsRoundTrip) {
  const Bytes original = Mixed();
  // Counted so that a decoder which accepts nearly anything fails too: more than three quarters of
  // the flips must be refused.
  int rejected = 0;
  for (std::size_t at = 0; at < original.size(); ++at) {
    for (int bit = 0; bit < 8; ++bit) {
      // A fresh copy for each flip keeps the damage to a single bit.
      Bytes flipped = original;
      flipped[at] ^= static_cast<std::byte>(1 << bit);
      try {
        const SaveMap map = DecodeSaveMap(flipped);
        ASSERT_EQ(DecodeSaveMap(EncodeSaveMap(map)), map) << "flip at " << at << " bit " << bit;
      } catch (const SaveFormatError&) {
        ++rejected;
      }
    }
  }
  // Only flips in the values, keys, Version and header id can leave a valid file.
  EXPECT_GT(rejected, static_cast<int>(original.size() * 8 * 3 / 4));
}

}  // namespace
}  // namespace platform::io
