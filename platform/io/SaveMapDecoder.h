/*
 * Declares the decoder and the state its methods share while they walk one message: the reader's
 * position, the object ids seen, the texts and the pair class. None of this is ever reset, so an
 * instance serves for a single Decode call.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "platform/io/ByteReader.h"
#include "platform/io/Nrbf.h"
#include "platform/io/NrbfFormat.h"

namespace platform::io {

// Reads one save map message, record by record, accepting only the shape the runtime writes
// for Dictionary<int, object>; DecodeSaveMap is its public face.
class SaveMapDecoder {
 public:
  explicit SaveMapDecoder(std::span<const std::byte> bytes)
      : in_(bytes), inputSize_(bytes.size()) {}

  SaveMap Decode();

 private:
  std::int32_t ReadHeader();
  void ReadComparer(std::int32_t expectedId);
  void ReadPairArray(std::int32_t expectedId, SaveMap& map);
  void ReadPair(SaveMap& map);
  SaveValue ReadValue();
  SaveValue TakeText(std::string text, std::size_t offset);

  std::uint8_t ReadRecordType() { return in_.ReadU8("a record type"); }
  void ExpectRecord(nrbf::Record expected, const char* what);
  std::int32_t ReadReference(const char* what);
  std::int32_t ReadNewObjectId();
  std::size_t ReadClassMetadata(std::string_view expectedName,
                                std::span<const nrbf::MemberLayout> members,
                                std::size_t minMembers);
  std::string ReadString(const char* what) { return in_.ReadLengthPrefixedString(what); }

  ByteReader in_;
  std::size_t inputSize_;
  // Holds the ids of objects defined so far, not those merely referred to.
  std::set<std::int32_t> objectIds_;
  std::map<std::int32_t, std::string> strings_;
  // Empty until the first pair has been read, then the id that every later pair must name.
  std::optional<std::int32_t> pairMetadataId_;
  // Running total of TakeText, in bytes, with repeated texts counted each time.
  std::size_t textBytes_ = 0;
};

}  // namespace platform::io
