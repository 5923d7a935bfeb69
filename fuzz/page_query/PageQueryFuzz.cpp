// The browser build's page query: any text either reads as options or is refused with a
// QueryOptionError; an accepted analytics endpoint is always a loopback address.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/session/QueryOptions.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string query(reinterpret_cast<const char*>(data), size);
  try {
    const auto options = vantor::app::ParseQueryOptions(query);
    if (options.analyticsEndpoint) {
      const std::string& url = *options.analyticsEndpoint;
      const bool loopback =
          url.rfind("http://127.0.0.1", 0) == 0 || url.rfind("https://127.0.0.1", 0) == 0 ||
          url.rfind("http://localhost", 0) == 0 || url.rfind("https://localhost", 0) == 0 ||
          url.rfind("http://[::1]", 0) == 0 || url.rfind("https://[::1]", 0) == 0;
      if (!loopback) std::abort();
    }
    if (options.run.levels && *options.run.levels < 1) std::abort();
  } catch (const vantor::app::QueryOptionError&) {
  }
  return 0;
}
