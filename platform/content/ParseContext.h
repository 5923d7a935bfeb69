#pragma once

#include <memory>
#include <string>

#include "platform/content/ContentError.h"
#include "platform/content/SettingsAsset.h"
#include "platform/core/Object.h"

namespace platform::content {

// What a field reader may ask of the file being read. Used on loader threads.
class ParseContext {
 public:
  virtual ~ParseContext() = default;
  ContentLocation location;

  // The settings asset at a resource path (loaded once, shared); throws ContentError.
  virtual std::shared_ptr<SettingsAsset> LoadSettings(const std::string& resourcePath) = 0;
  // Records a local id that a field refers to; checked once the whole file is read.
  virtual void NoteReference(long long localId) = 0;
  // The mesh or other binary resource at a path, made ready on this thread.
  virtual std::shared_ptr<const void> LoadResource(const std::string& kind,
                                                   const std::string& path) = 0;

  [[noreturn]] void Fail(const std::string& what) const { location.Fail(what); }
};

class Resources;

// A parse context that loads settings and binary resources through a Resources, turning their
// errors into errors at the current location.
class ResourceParseContext : public ParseContext {
 public:
  explicit ResourceParseContext(Resources& resources) : resources_(resources) {}
  std::shared_ptr<SettingsAsset> LoadSettings(const std::string& resourcePath) override;
  std::shared_ptr<const void> LoadResource(const std::string& kind,
                                           const std::string& path) override;
  Resources& resources() { return resources_; }

 private:
  Resources& resources_;
};

// Resolves local ids of the file to the objects made from it.
class Resolver {
 public:
  virtual ~Resolver() = default;
  // The object or component made for a local id (ids were checked when parsing).
  virtual Object* Resolve(long long localId) const = 0;
};

}  // namespace platform::content
