#pragma once

#include <ostream>

namespace vantor::author {

// Runs `vantor-author COMMAND TARGET [ARGS]`: prints results on `out`, errors on `err`, and
// returns the exit code (0 done, 1 bad or unreadable file, 2 wrong arguments).
int Main(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

}  // namespace vantor::author
