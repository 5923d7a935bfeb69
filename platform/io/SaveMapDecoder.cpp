/*
 * Parses a save map message strictly from front to back and builds the map while reading. Decode
 * takes the header and the dictionary's class record, notes the ids its members refer to, and then
 * expects those objects as later records, handing them to ReadComparer and ReadPairArray. Class
 * names and member layouts are compared with the constants in NrbfFormat.h by ReadClassMetadata,
 * and each new object id passes through ReadNewObjectId. Offsets are taken before a field is read,
 * so that an error points at the field's start and not behind it.
 */
#include "platform/io/SaveMapDecoder.h"

#include <string_view>

namespace platform::io {

using namespace nrbf;

namespace {

// The smallest pair record: ClassWithId (9 bytes), the key (4) and an ObjectNull value (1).
constexpr std::size_t kMinPairBytes = 14;

// References let a tiny file name one long text many times; the decoded texts may add up to
// at most this multiple of the input size.
constexpr std::size_t kMaxTextExpansion = 8;

// Text from the file made safe for an error message; long enough for whole type names.
std::string Printable(std::string_view text) {
  constexpr std::size_t kMaxShown = 300;
  std::string shown;
  for (char c : text.substr(0, kMaxShown)) {
    // The test is per byte: a two-byte UTF-8 character shows as two question marks. Bytes from
    // 0x80 up fail it whether char is signed or not.
    shown += (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  if (text.size() > kMaxShown) shown += "...";
  return "'" + shown + "'";
}

// An expected type name up to its first generic argument's assembly, which is enough to
// tell it from the other expected names.
std::string Abbreviated(std::string_view typeName) {
  // kComparerType, for example, is cut right after "[[System.Int32" and closed with "...'".
  // Without a comma, substr takes the whole name and no dots are added.
  const std::size_t comma = typeName.find(',');
  std::string shown = "'";
  shown.append(typeName.substr(0, comma));
  shown.append(comma == std::string_view::npos ? "'" : "...'");
  return shown;
}

// Takes the raw byte, not a Record, because an error message may have to name a type that the enum
// does not list, such as BinaryLibrary (12).
std::string RecordName(std::uint8_t record) {
  switch (record) {
    case 0:
      return "SerializationHeader (0)";
    case 1:
      return "ClassWithId (1)";
    case 2:
      return "SystemClassWithMembers (2)";
    case 3:
      return "ClassWithMembers (3)";
    case 4:
      return "SystemClassWithMembersAndTypes (4)";
    case 5:
      return "ClassWithMembersAndTypes (5)";
    case 6:
      return "BinaryObjectString (6)";
    case 7:
      return "BinaryArray (7)";
    case 8:
      return "MemberPrimitiveTyped (8)";
    case 9:
      return "MemberReference (9)";
    case 10:
      return "ObjectNull (10)";
    case 11:
      return "MessageEnd (11)";
    case 12:
      return "BinaryLibrary (12)";
    case 13:
      return "ObjectNullMultiple256 (13)";
    case 14:
      return "ObjectNullMultiple (14)";
    case 15:
      return "ArraySinglePrimitive (15)";
    case 16:
      return "ArraySingleObject (16)";
    case 17:
      return "ArraySingleString (17)";
    case 21:
      return "MethodCall (21)";
    case 22:
      return "MethodReturn (22)";
    default:
      return "unknown record type " + std::to_string(record);
  }
}

std::string PrimitiveName(std::uint8_t primitive) {
  // The index is the primitive type code, so the order of the entries matters: 8 gives "Int32
  // (8)". Codes 0 and 4 hold a placeholder, and a code past the end, such as 19, gives "? (19)".
  constexpr const char* kNames[] = {"?",       "Boolean", "Byte",     "Char",     "?",
                                    "Decimal", "Double",  "Int16",    "Int32",    "Int64",
                                    "SByte",   "Single",  "TimeSpan", "DateTime", "UInt16",
                                    "UInt32",  "UInt64",  "Null",     "String"};
  const std::string name = primitive < std::size(kNames) ? kNames[primitive] : "?";
  return name + " (" + std::to_string(primitive) + ")";
}

}  // namespace

SaveMap SaveMapDecoder::Decode() {
  const std::int32_t rootId = ReadHeader();
  ExpectRecord(Record::SystemClassWithMembersAndTypes, "the dictionary's class record");
  const std::size_t idOffset = in_.Offset();
  const std::int32_t id = ReadNewObjectId();
  // The header names the root before any object has been read, so the match can be checked only
  // here.
  if (id != rootId) {
    in_.Fail(idOffset, "the first object has id " + std::to_string(id) + " but the header names " +
                           std::to_string(rootId) + " as the root");
  }
  // The count returned is 3 or 4, and it decides below whether a KeyValuePairs reference follows
  // HashSize.
  const std::size_t memberCount =
      ReadClassMetadata(kDictionaryType, kDictionaryMembers, kDictionaryMembersWithoutPairs);
  // Version is read to move past it; its value is neither checked nor kept.
  in_.ReadI32("the Version member");
  // Ids of the objects still to come; 0, which no object has, once read or when absent.
  std::int32_t comparerId = ReadReference("the Comparer member");
  std::int32_t pairArrayId = 0;
  const std::size_t hashSizeOffset = in_.Offset();
  const std::int32_t hashSize = in_.ReadI32("the HashSize member");
  if (memberCount == std::size(kDictionaryMembers)) {
    // The runtime skips the pairs of a dictionary whose HashSize is not positive.
    if (hashSize <= 0) {
      in_.Fail(hashSizeOffset, "HashSize " + std::to_string(hashSize) +
                                   " must be positive when KeyValuePairs follows");
    }
    const std::size_t refOffset = in_.Offset();
    pairArrayId = ReadReference("the KeyValuePairs member");
    // An object is defined once and is either the comparer or the array, so a shared id could
    // never satisfy both references.
    if (pairArrayId == comparerId) {
      in_.Fail(refOffset, "KeyValuePairs refers to the comparer's object id");
    }
  } else if (hashSize != 0) {
    in_.Fail(hashSizeOffset,
             "HashSize " + std::to_string(hashSize) + " must be 0 without KeyValuePairs");
  }

  SaveMap map;
  // The objects the members refer to follow as records of their own, in either order.
  for (;;) {
    const std::size_t offset = in_.Offset();
    const std::uint8_t record = ReadRecordType();
    // The two ids serve as a checklist. For an empty map pairArrayId is 0 from the start, and the
    // end is accepted as soon as the comparer has been read.
    if (record == static_cast<std::uint8_t>(Record::MessageEnd)) {
      if (comparerId != 0 || pairArrayId != 0) {
        in_.Fail(offset, "the message ends before object " +
                             std::to_string(comparerId != 0 ? comparerId : pairArrayId));
      }
      break;
    }
    // Both branches also ask whether their object is still due. A second comparer or a second pair
    // array thus ends in the error branch, even though its record type is known.
    if (record == static_cast<std::uint8_t>(Record::SystemClassWithMembersAndTypes) &&
        comparerId != 0) {
      ReadComparer(comparerId);
      comparerId = 0;
    } else if (record == static_cast<std::uint8_t>(Record::BinaryArray) && pairArrayId != 0) {
      ReadPairArray(pairArrayId, map);
      pairArrayId = 0;
    } else {
      const std::string expected = comparerId != 0 && pairArrayId != 0
                                       ? "the comparer or the pair array"
                                   : comparerId != 0  ? "the comparer"
                                   : pairArrayId != 0 ? "the pair array"
                                                      : "MessageEnd (11)";
      in_.Fail(offset, "expected " + expected + ", found " + RecordName(record));
    }
  }
  return map;
}

// Returns the root id for Decode to compare with the first object. The header id may have any
// value, while the version has to be exactly 1.0.
std::int32_t SaveMapDecoder::ReadHeader() {
  ExpectRecord(Record::SerializedStreamHeader, "the serialization header");
  const std::int32_t rootId = in_.ReadI32("the header's root id");
  in_.ReadI32("the header's header id");
  const std::size_t versionOffset = in_.Offset();
  const std::int32_t major = in_.ReadI32("the header's major version");
  const std::int32_t minor = in_.ReadI32("the header's minor version");
  if (major != 1 || minor != 0) {
    in_.Fail(versionOffset, "format version " + std::to_string(major) + "." +
                                std::to_string(minor) + ", expected 1.0");
  }
  return rootId;
}

void SaveMapDecoder::ReadComparer(std::int32_t expectedId) {
  const std::size_t idOffset = in_.Offset();
  const std::int32_t id = ReadNewObjectId();
  if (id != expectedId) {
    in_.Fail(idOffset, "class record has object id " + std::to_string(id) +
                           ", expected the comparer's " + std::to_string(expectedId));
  }
  // An empty layout with a minimum of 0 demands a member count of 0, so the comparer's record ends
  // with its metadata and no values follow.
  ReadClassMetadata(kComparerType, {}, 0);
}

void SaveMapDecoder::ReadPairArray(std::int32_t expectedId, SaveMap& map) {
  const std::size_t idOffset = in_.Offset();
  const std::int32_t id = ReadNewObjectId();
  if (id != expectedId) {
    in_.Fail(idOffset, "array has object id " + std::to_string(id) +
                           ", expected the pair array's " + std::to_string(expectedId));
  }
  const std::size_t shapeOffset = in_.Offset();
  const std::uint8_t arrayType = in_.ReadU8("the array type");
  const std::int32_t rank = in_.ReadI32("the array rank");
  if (arrayType != kSingleDimensionArray || rank != 1) {
    in_.Fail(shapeOffset, "array of type " + std::to_string(arrayType) + " and rank " +
                              std::to_string(rank) + ", expected a single-dimension array");
  }
  const std::size_t lengthOffset = in_.Offset();
  const std::int32_t length = in_.ReadI32("the array length");
  // Bounds the length before the loop relies on it: with 28 bytes left, at most 2 pairs can
  // follow. Dividing the bytes left avoids the overflow that multiplying the length could cause.
  // The bound is generous, as the bytes left still include the element type and class name.
  if (length < 0 || static_cast<std::size_t>(length) > in_.Remaining() / kMinPairBytes) {
    in_.Fail(lengthOffset, "array length " + std::to_string(length) + " does not fit in the " +
                               std::to_string(in_.Remaining()) + " bytes left");
  }
  const std::size_t typeOffset = in_.Offset();
  if (in_.ReadU8("the array's element type") !=
      static_cast<std::uint8_t>(BinaryType::SystemClass)) {
    in_.Fail(typeOffset, "array elements are not of a system class");
  }
  const std::size_t nameOffset = in_.Offset();
  const std::string elementType = ReadString("the array's element class name");
  if (elementType != kPairType) {
    in_.Fail(nameOffset, "array elements of class " + Printable(elementType) + ", expected " +
                             Abbreviated(kPairType));
  }
  // A length of 0 is accepted and leaves the map empty, even though HashSize had to be positive.
  for (std::int32_t i = 0; i < length; ++i) {
    ReadPair(map);
  }
}

// The first pair must bring the full class metadata and the later ones must refer back to it;
// pairMetadataId_ tells the two cases apart. In both, the bare key and then the value's record
// follow.
void SaveMapDecoder::ReadPair(SaveMap& map) {
  const std::size_t offset = in_.Offset();
  const std::uint8_t record = ReadRecordType();
  if (record == static_cast<std::uint8_t>(Record::SystemClassWithMembersAndTypes) &&
      !pairMetadataId_) {
    const std::int32_t id = ReadNewObjectId();
    ReadClassMetadata(kPairType, kPairMembers, std::size(kPairMembers));
    // Set only after the metadata has passed its check, so later pairs can rely on the layout
    // without reading it again.
    pairMetadataId_ = id;
  } else if (record == static_cast<std::uint8_t>(Record::ClassWithId) && pairMetadataId_) {
    // The id itself is not needed, but the call moves past it and records it, so that no other
    // object can use it again.
    ReadNewObjectId();
    const std::size_t metadataOffset = in_.Offset();
    const std::int32_t metadataId = in_.ReadI32("the pair's metadata id");
    if (metadataId != *pairMetadataId_) {
      in_.Fail(metadataOffset, "pair refers to the class of object " + std::to_string(metadataId) +
                                   ", expected " + std::to_string(*pairMetadataId_));
    }
  } else {
    in_.Fail(offset,
             std::string("expected a key-value pair as ") +
                 (pairMetadataId_ ? "ClassWithId (1)" : "SystemClassWithMembersAndTypes (4)") +
                 ", found " + RecordName(record));
  }
  const std::size_t keyOffset = in_.Offset();
  const std::int32_t key = in_.ReadI32("the pair's key");
  // The key is read in a statement of its own because it precedes the value in the file. Pairs may
  // come in any key order, since the map sorts them, but a repeated key is an error and does not
  // replace the earlier value.
  if (!map.emplace(key, ReadValue()).second) {
    in_.Fail(keyOffset, "duplicate key " + std::to_string(key));
  }
}

// Turns one record into a number, a text or null. Texts are remembered in strings_ under their
// object id, so that a later MemberReference can repeat them; a reference to a text further ahead,
// or to an object of another kind, is refused.
SaveValue SaveMapDecoder::ReadValue() {
  const std::size_t offset = in_.Offset();
  const std::uint8_t record = ReadRecordType();
  switch (static_cast<Record>(record)) {
    case Record::MemberPrimitiveTyped: {
      const std::uint8_t primitive = in_.ReadU8("the value's primitive type");
      if (primitive != kPrimitiveInt32) {
        // The record type takes one byte, so offset + 1 is the position of the primitive type.
        in_.Fail(offset + 1, "value of primitive type " + PrimitiveName(primitive) +
                                 ", only Int32 (8) is allowed");
      }
      return in_.ReadI32("an Int32 value");
    }
    case Record::BinaryObjectString: {
      const std::int32_t id = ReadNewObjectId();
      const std::size_t textOffset = in_.Offset();
      std::string text = ReadString("a string value");
      // Checked before the text is stored, so a reference to it needs no second check.
      if (!IsValidUtf8(text)) in_.Fail(textOffset, "string value is not valid UTF-8");
      // Stores a copy first, because the next line moves `text` away. The id cannot already be in
      // strings_, as ReadNewObjectId refuses repeats.
      strings_.emplace(id, text);
      return TakeText(std::move(text), textOffset);
    }
    case Record::MemberReference: {
      const std::int32_t id = in_.ReadI32("the referenced object id");
      const auto found = strings_.find(id);
      if (found == strings_.end()) {
        in_.Fail(offset, "value refers to object " + std::to_string(id) +
                             ", which is not a string read before");
      }
      return TakeText(found->second, offset);
    }
    case Record::ObjectNull:
      return std::monostate{};
    default:
      in_.Fail(offset,
               "expected a value (MemberPrimitiveTyped, BinaryObjectString, "
               "MemberReference or ObjectNull), found " +
                   RecordName(record));
  }
}

// Every use of a text passes through here and counts in full, whether it was read or referenced.
// With an input of 1,000,000 bytes the limit is 8,000,000: a text of 900,000 bytes may appear
// eight times, and the ninth use, at 8,100,000, fails.
SaveValue SaveMapDecoder::TakeText(std::string text, std::size_t offset) {
  textBytes_ += text.size();
  if (textBytes_ > kMaxTextExpansion * inputSize_) {
    in_.Fail(offset, "string values add up to more than " + std::to_string(kMaxTextExpansion) +
                         " times the input size");
  }
  return text;
}

// Consumes the type byte and nothing more; the caller reads the record's body. `what` goes into
// the error message just before the record's name.
void SaveMapDecoder::ExpectRecord(Record expected, const char* what) {
  const std::size_t offset = in_.Offset();
  const std::uint8_t record = ReadRecordType();
  if (record != static_cast<std::uint8_t>(expected)) {
    in_.Fail(offset, std::string("expected ") + what + " " +
                         RecordName(static_cast<std::uint8_t>(expected)) + ", found " +
                         RecordName(record));
  }
}

std::int32_t SaveMapDecoder::ReadReference(const char* what) {
  ExpectRecord(Record::MemberReference, what);
  const std::size_t offset = in_.Offset();
  const std::int32_t id = in_.ReadI32("a referenced object id");
  // Decode uses 0 to mean that no object is due, so a reference to 0 would pass for one already
  // read.
  if (id == 0) in_.Fail(offset, "reference to object id 0");
  return id;
}

// Reads the id of an object being defined, not of one referred to. Negative ids are valid, since
// pairs carry them, and -4 and 4 count as different objects.
std::int32_t SaveMapDecoder::ReadNewObjectId() {
  const std::size_t offset = in_.Offset();
  const std::int32_t id = in_.ReadI32("an object id");
  if (id == 0) in_.Fail(offset, "object id 0");
  if (!objectIds_.insert(id).second) {
    in_.Fail(offset, "object id " + std::to_string(id) + " is defined twice");
  }
  return id;
}

// Reads a class record's name and member metadata and checks them against the one layout
// allowed for that record; returns the member count, between minMembers and members.size().
std::size_t SaveMapDecoder::ReadClassMetadata(std::string_view expectedName,
                                              std::span<const MemberLayout> members,
                                              std::size_t minMembers) {
  const std::size_t nameOffset = in_.Offset();
  const std::string name = ReadString("a class name");
  if (name != expectedName) {
    in_.Fail(nameOffset, "class " + Printable(name) + ", expected " + Abbreviated(expectedName));
  }
  const std::size_t countOffset = in_.Offset();
  const std::int32_t count = in_.ReadI32("a member count");
  // The sign is tested before the casts, since a negative count would turn into a huge unsigned
  // number.
  if (count < 0 || static_cast<std::size_t>(count) < minMembers ||
      static_cast<std::size_t>(count) > members.size()) {
    in_.Fail(countOffset, "class has " + std::to_string(count) + " members, expected " +
                              (minMembers == members.size() ? std::to_string(minMembers)
                                                            : std::to_string(minMembers) + " or " +
                                                                  std::to_string(members.size())));
  }
  // With a count of 3 the dictionary's last member is left out, and the passes below read nothing
  // for it.
  const auto used = members.first(static_cast<std::size_t>(count));
  for (const MemberLayout& member : used) {
    const std::size_t offset = in_.Offset();
    const std::string memberName = ReadString("a member name");
    if (memberName != member.name) {
      in_.Fail(offset, "member " + Printable(memberName) + ", expected " + Printable(member.name));
    }
  }
  // Names, types and extra information are stored as three separate runs, as WriteClassRecord
  // writes them, so they need three loops; a single loop over the members would read the wrong
  // bytes.
  for (const MemberLayout& member : used) {
    const std::size_t offset = in_.Offset();
    const std::uint8_t type = in_.ReadU8("a member's binary type");
    if (type != static_cast<std::uint8_t>(member.type)) {
      in_.Fail(offset, "member " + Printable(member.name) + " has binary type " +
                           std::to_string(type) + ", expected " +
                           std::to_string(static_cast<int>(member.type)));
    }
  }
  // An Object member has no entry in this run, so neither branch applies and no byte may be read
  // for it.
  for (const MemberLayout& member : used) {
    const std::size_t offset = in_.Offset();
    if (member.type == BinaryType::Primitive) {
      const std::uint8_t primitive = in_.ReadU8("a member's primitive type");
      if (primitive != member.primitive) {
        in_.Fail(offset, "member " + Printable(member.name) + " has primitive type " +
                             PrimitiveName(primitive) + ", expected " +
                             PrimitiveName(member.primitive));
      }
    } else if (member.type == BinaryType::SystemClass) {
      const std::string className = ReadString("a member's class name");
      if (className != member.className) {
        in_.Fail(offset, "member " + Printable(member.name) + " has class " + Printable(className) +
                             ", expected " + Abbreviated(member.className));
      }
    }
  }
  return used.size();
}

}  // namespace platform::io
