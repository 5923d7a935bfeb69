#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace tarvo::Commons::Analytics {

// A parameter's value as Get gives it: nothing, a text, an integer or a float.
using AnalyticsValue = std::variant<std::monostate, std::string, std::int32_t, float>;

enum class AnalyticsValueType { Object = 0, Text = 1, Integer = 2, Float = 3 };

// One named value of an analytics event: a text, an integer or a float.
class AnalyticsParameter {
 public:
  AnalyticsParameter(std::string id, std::string value);
  AnalyticsParameter(std::string id, std::int32_t value);
  AnalyticsParameter(std::string id, float value);

  const std::string& Id() const { return id; }

  // The text if it is not empty, else the integer if set, else the float if set, else nothing
  // (type Object).
  AnalyticsValue Get(AnalyticsValueType& type) const;
  bool HasValue() const;
  // "Null" without a value; a float with two decimals and group separators ("1,234.50"); an
  // integer in plain decimal; a text unchanged.
  std::string ValueToString() const;
  // The id and ValueToString() joined by " :: ".
  std::string ToString() const;

  std::string id;
  std::string sValue;
  std::optional<std::int32_t> iValue;
  std::optional<float> fValue;
};

// A parameter array as callers pass it: entries may be missing.
using AnalyticsParameters = std::vector<std::optional<AnalyticsParameter>>;

// Thrown when two parameters of one event share an id.
class DuplicateKeyError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

// A map from parameter id to value that keeps the order of insertion; adding an id twice throws
// DuplicateKeyError.
template <class V>
class AnalyticsDict {
 public:
  void Add(std::string key, V value) {
    if (Find(key) != nullptr)
      throw DuplicateKeyError("an item with the same key has already been added: " + key);
    entries_.emplace_back(std::move(key), std::move(value));
  }
  const V* Find(const std::string& key) const {
    for (const auto& [k, v] : entries_)
      if (k == key) return &v;
    return nullptr;
  }
  std::size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  auto begin() const { return entries_.begin(); }
  auto end() const { return entries_.end(); }

 private:
  std::vector<std::pair<std::string, V>> entries_;
};

using ObjectDict = AnalyticsDict<AnalyticsValue>;
using StringDict = AnalyticsDict<std::string>;

}  // namespace tarvo::Commons::Analytics
