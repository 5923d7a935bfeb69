#pragma once

// The parts of the save map's MS-NRBF message that its encoder and decoder share.

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace platform::io::nrbf {

enum class Record : std::uint8_t {
  SerializedStreamHeader = 0,
  ClassWithId = 1,
  SystemClassWithMembersAndTypes = 4,
  BinaryObjectString = 6,
  BinaryArray = 7,
  MemberPrimitiveTyped = 8,
  MemberReference = 9,
  ObjectNull = 10,
  MessageEnd = 11,
};

enum class BinaryType : std::uint8_t { Primitive = 0, Object = 2, SystemClass = 3 };

constexpr std::uint8_t kPrimitiveInt32 = 8;
constexpr std::uint8_t kSingleDimensionArray = 0;

constexpr std::string_view kDictionaryType =
    "System.Collections.Generic.Dictionary`2[[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089],[System.Object, mscorlib, "
    "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kComparerType =
    "System.Collections.Generic.GenericEqualityComparer`1[[System.Int32, mscorlib, "
    "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kPairType =
    "System.Collections.Generic.KeyValuePair`2[[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089],[System.Object, mscorlib, "
    "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]]";
constexpr std::string_view kPairArrayType =
    "System.Collections.Generic.KeyValuePair`2[[System.Int32, mscorlib, Version=4.0.0.0, "
    "Culture=neutral, PublicKeyToken=b77a5c561934e089],[System.Object, mscorlib, "
    "Version=4.0.0.0, Culture=neutral, PublicKeyToken=b77a5c561934e089]][]";

// One member in a class record's metadata: its name, its binary type and that type's extra
// information (the primitive type, or the class name of a system class).
struct MemberLayout {
  std::string_view name;
  BinaryType type;
  std::uint8_t primitive = 0;
  std::string_view className = {};
};

// A dictionary that never held an entry has no bucket array and omits the last member.
constexpr MemberLayout kDictionaryMembers[] = {
    {"Version", BinaryType::Primitive, kPrimitiveInt32},
    {"Comparer", BinaryType::SystemClass, 0, kComparerType},
    {"HashSize", BinaryType::Primitive, kPrimitiveInt32},
    {"KeyValuePairs", BinaryType::SystemClass, 0, kPairArrayType},
};
constexpr std::size_t kDictionaryMembersWithoutPairs = 3;

constexpr MemberLayout kPairMembers[] = {
    {"key", BinaryType::Primitive, kPrimitiveInt32},
    {"value", BinaryType::Object},
};

// The formatter numbers objects from 1 in the order it meets them: the dictionary, then the
// two objects its members refer to.
constexpr std::int32_t kRootId = 1;
constexpr std::int32_t kComparerId = 2;
constexpr std::int32_t kPairArrayId = 3;

// The bucket count of a new Dictionary after `count` Adds, which the runtime writes as
// HashSize: the first Add allocates the smallest prime, and each Add into a full table
// doubles it up to the next prime of the runtime's table.
std::int32_t HashSizeAfterAdds(std::size_t count);

// Strict UTF-8 (RFC 3629): no overlong forms, no surrogates, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text);

}  // namespace platform::io::nrbf
