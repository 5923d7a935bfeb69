/*
 * Encodes an integer-keyed map as one MS-NRBF message and hands the reverse direction to
 * SaveMapDecoder. EncodeSaveMap checks the whole map first, then appends to a ByteWriter in a
 * single pass: header, dictionary record, comparer record, pair array if there are pairs, message
 * end. The small writers each emit one record or part of one. The first three object ids are
 * constants and the rest come from a running counter, so pairs and texts have to be written in the
 * order in which they take their ids.
 */
#include "platform/io/Nrbf.h"

#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "platform/io/ByteWriter.h"
#include "platform/io/NrbfFormat.h"
#include "platform/io/SaveMapDecoder.h"

namespace platform::io {

using namespace nrbf;

namespace {

void WriteRecord(ByteWriter& out, Record record) {
  out.WriteU8(static_cast<std::uint8_t>(record));
}

// The metadata goes out by column, first every name, then every type byte, then the extra
// information, which an Object member does not have. No member values are written here; the caller
// appends them right after, in the order of `members`.
void WriteClassRecord(ByteWriter& out, std::int32_t id, std::string_view name,
                      std::span<const MemberLayout> members) {
  WriteRecord(out, Record::SystemClassWithMembersAndTypes);
  out.WriteI32(id);
  out.WriteLengthPrefixedString(name);
  out.WriteI32(static_cast<std::int32_t>(members.size()));
  for (const MemberLayout& member : members) {
    out.WriteLengthPrefixedString(member.name);
  }
  for (const MemberLayout& member : members) {
    out.WriteU8(static_cast<std::uint8_t>(member.type));
  }
  for (const MemberLayout& member : members) {
    if (member.type == BinaryType::Primitive) out.WriteU8(member.primitive);
    if (member.type == BinaryType::SystemClass) out.WriteLengthPrefixedString(member.className);
  }
}

void WriteReference(ByteWriter& out, std::int32_t id) {
  WriteRecord(out, Record::MemberReference);
  out.WriteI32(id);
}

// Writes a pair's value; a text is an object of its own and takes the next object id.
void WriteValue(ByteWriter& out, const SaveValue& value, std::int32_t& nextId) {
  if (const auto* number = std::get_if<std::int32_t>(&value)) {
    WriteRecord(out, Record::MemberPrimitiveTyped);
    out.WriteU8(kPrimitiveInt32);
    out.WriteI32(*number);
  } else if (const auto* text = std::get_if<std::string>(&value)) {
    WriteRecord(out, Record::BinaryObjectString);
    out.WriteI32(nextId++);
    out.WriteLengthPrefixedString(*text);
  } else {
    WriteRecord(out, Record::ObjectNull);
  }
}

}  // namespace

std::vector<std::byte> EncodeSaveMap(const SaveMap& map) {
  // An entry uses at most two object ids, one for its pair and one for a text. Stopping at
  // 536870911 entries therefore keeps nextId within 32 bits and makes the cast to `count` exact.
  if (map.size() > static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() / 4)) {
    throw std::length_error("save map has too many entries");
  }
  for (const auto& [key, value] : map) {
    const auto* text = std::get_if<std::string>(&value);
    if (text != nullptr && !IsValidUtf8(*text)) {
      throw std::invalid_argument("save value of key " + std::to_string(key) +
                                  " is not valid UTF-8");
    }
  }
  const auto count = static_cast<std::int32_t>(map.size());
  const bool hasPairs = !map.empty();

  ByteWriter out;
  WriteRecord(out, Record::SerializedStreamHeader);
  out.WriteI32(kRootId);
  out.WriteI32(-1);  // header id, unused
  out.WriteI32(1);   // major version
  out.WriteI32(0);   // minor version

  // The four values after this record follow the member order: Version, Comparer, HashSize,
  // KeyValuePairs. An empty map declares and writes just the first three, with HashSize 0.
  WriteClassRecord(
      out, kRootId, kDictionaryType,
      std::span(kDictionaryMembers)
          .first(hasPairs ? std::size(kDictionaryMembers) : kDictionaryMembersWithoutPairs));
  out.WriteI32(count);  // Version: every Add counts one change
  WriteReference(out, kComparerId);
  out.WriteI32(HashSizeAfterAdds(map.size()));
  if (hasPairs) WriteReference(out, kPairArrayId);

  WriteClassRecord(out, kComparerId, kComparerType, {});

  if (hasPairs) {
    WriteRecord(out, Record::BinaryArray);
    out.WriteI32(kPairArrayId);
    out.WriteU8(kSingleDimensionArray);
    out.WriteI32(1);  // rank
    out.WriteI32(count);
    out.WriteU8(static_cast<std::uint8_t>(BinaryType::SystemClass));
    out.WriteLengthPrefixedString(kPairType);

    // For {1: "a", 2: 5} the first pair gets id -4, its text 5 and the second pair -6, which names
    // -4 as the source of its class metadata.
    std::int32_t nextId = kPairArrayId + 1;
    std::optional<std::int32_t> pairMetadataId;
    for (const auto& [key, value] : map) {
      // A pair is a struct, and the formatter gives value types negative ids.
      const std::int32_t pairId = -nextId++;
      if (pairMetadataId) {
        WriteRecord(out, Record::ClassWithId);
        out.WriteI32(pairId);
        out.WriteI32(*pairMetadataId);
      } else {
        WriteClassRecord(out, pairId, kPairType, kPairMembers);
        pairMetadataId = pairId;
      }
      // The key is declared as a primitive Int32, so it is written bare; the value is declared as
      // Object and needs a record of its own to tell its type.
      out.WriteI32(key);
      WriteValue(out, value, nextId);
    }
  }
  WriteRecord(out, Record::MessageEnd);
  return out.Take();
}

SaveMap DecodeSaveMap(std::span<const std::byte> bytes) {
  return SaveMapDecoder(bytes).Decode();
}

}  // namespace platform::io
