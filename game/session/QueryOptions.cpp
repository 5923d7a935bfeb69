/*
 * Turns the query of a page address into the options of one run, or throws with a message that
 * quotes the offending parameter. The query is cut at '&' and at the first '=' before anything is
 * percent-decoded, so an escaped %26 or %3D stays part of its name or value. Each decoded name
 * then picks a branch, which checks the value through a helper and stores it. Parameters are read
 * left to right, and a repeated one overwrites the earlier value.
 */
#include "game/session/QueryOptions.h"

#include <cctype>
#include <charconv>
#include <cstdint>
#include <limits>

namespace vantor::app {
namespace {

// `name` serves only to label the error. Decoding goes byte by byte: "%41+b" becomes "A b".
std::string PercentDecoded(const std::string& text, const std::string& name) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '+') {
      out.push_back(' ');
    } else if (c == '%') {
      // The length test comes first so both digits exist: "a%4" has i = 1 and size 3, and throws.
      // Testing both digits also keeps std::stoi from meeting text it would reject with its own
      // exception.
      if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
          !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
        throw QueryOptionError("?" + name + ": a '%' that is not followed by two hex digits");
      // "%2F" gives 47, a '/'. The two digits are skipped here and the '%' by the loop's own step.
      out.push_back(static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16)));
      i += 2;
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// A missing or empty value, trailing text ("12x"), a number too large for Int and one below
// `least` all end in the same throw. Overflow is an error from from_chars, so nothing wraps.
template <class Int>
Int WholeNumber(const std::string& name, const std::optional<std::string>& value, Int least) {
  Int n = 0;
  if (value && !value->empty()) {
    const char* first = value->data();
    const char* last = first + value->size();
    const auto [end, error] = std::from_chars(first, last, n);
    if (error == std::errc() && end == last && n >= least) return n;
  }
  throw QueryOptionError("?" + name + ": expected a whole number of at least " +
                         std::to_string(least) + ", got '" + value.value_or("") + "'");
}

// "?trace", "?trace=", "?trace=1" and "?trace=true" pass; "?trace=0" throws instead of switching
// the option on.
void NoValue(const std::string& name, const std::optional<std::string>& value) {
  if (value && !value->empty() && *value != "1" && *value != "true")
    throw QueryOptionError("?" + name + " takes no value, got '" + *value + "'");
}

// http(s) to 127.0.0.1, [::1] or localhost, any port and path.
bool LoopbackUrl(const std::string& url) {
  std::string rest;
  if (url.rfind("http://", 0) == 0)
    rest = url.substr(7);
  else if (url.rfind("https://", 0) == 0)
    rest = url.substr(8);
  else
    return false;
  const std::size_t end = rest.find_first_of("/?#");
  const std::string authority = rest.substr(0, end);
  // Text before an '@' is user info, not the host: "localhost:80@other" leads to "other".
  if (authority.find('@') != std::string::npos) return false;
  std::string host = authority;
  std::string port;
  // An IPv6 host has colons of its own, so its port is looked for after the ']': "[::1]:8080"
  // splits into "[::1]" and ":8080".
  if (!host.empty() && host.front() == '[') {
    const std::size_t close = host.find(']');
    if (close == std::string::npos) return false;
    port = host.substr(close + 1);
    host = host.substr(0, close + 1);
  } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
    port = host.substr(colon);
    host = host.substr(0, colon);
  }
  // `port` still holds its colon here. A lone ':' is refused, as is text that follows ']' without
  // one.
  if (!port.empty()) {
    if (port.size() < 2 || port.front() != ':') return false;
    for (std::size_t i = 1; i < port.size(); ++i)
      if (!std::isdigit(static_cast<unsigned char>(port[i]))) return false;
  }
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace

QueryOptions ParseQueryOptions(const std::string& query) {
  QueryOptions options;
  std::size_t start = 0;
  while (start <= query.size()) {
    std::size_t end = query.find('&', start);
    if (end == std::string::npos) end = query.size();
    const std::string part = query.substr(start, end - start);
    start = end + 1;
    // Empty parts are skipped, so an empty query, "a&&b" and a trailing '&' are accepted.
    if (part.empty()) {
      if (end == query.size()) break;
      continue;
    }
    const std::size_t equals = part.find('=');
    const std::string name = PercentDecoded(part.substr(0, equals), part.substr(0, equals));
    // Stays unset for "?seed" but holds an empty string for "?seed=".
    std::optional<std::string> value;
    if (equals != std::string::npos) value = PercentDecoded(part.substr(equals + 1), name);

    if (name == "autoplay") {
      NoValue(name, value);
      options.run.autoplay = true;
    } else if (name == "start-level") {
      NoValue(name, value);
      options.run.startLevel = true;
    } else if (name == "advance") {
      NoValue(name, value);
      options.run.advance = true;
    } else if (name == "trace") {
      NoValue(name, value);
      options.trace = true;
    } else if (name == "levels") {
      options.run.levels = WholeNumber<int>(name, value, 1);
    } else if (name == "seed") {
      options.run.seed = WholeNumber<std::uint32_t>(name, value, 0);
    } else if (name == "time-draws") {
      options.run.timedDraws = WholeNumber<int>(name, value, 1);
    } else if (name == "at") {
      options.run.captureAt = WholeNumber<int>(name, value, 0);
    } else if (name == "analytics-endpoint") {
      if (!value || !LoopbackUrl(*value))
        throw QueryOptionError(
            "?analytics-endpoint: expected an http(s) address on this device (127.0.0.1, "
            "localhost or [::1]), got '" +
            value.value_or("") + "'");
      options.analyticsEndpoint = *value;
    } else if (name == "analytics-key") {
      if (!value || value->empty())
        throw QueryOptionError("?analytics-key: expected a key, got nothing");
      options.analyticsKey = *value;
    } else {
      throw QueryOptionError(
          "?" + name +
          ": not an option of the game (autoplay, levels, seed, trace, "
          "start-level, advance, analytics-endpoint, analytics-key, time-draws, at)");
    }
    if (end == query.size()) break;
  }
  // Checked after the loop because the key may come before the endpoint in the query.
  if (options.analyticsKey && !options.analyticsEndpoint)
    throw QueryOptionError(
        "?analytics-key: only together with ?analytics-endpoint (a server on this device)");
  return options;
}

}  // namespace vantor::app
