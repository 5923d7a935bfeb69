#pragma once

#include <string>

namespace tarvo::Vantor::Levels {

// Lays JSON text out as the level files are written: two-space indents, and a value on one
// line when it fits in 110 columns or is an array of plain values. Numbers keep their kind
// (2 stays 2, 2.0 stays 2.0) in their shortest round-trip form. Throws std::invalid_argument
// for text that is not JSON.
std::string CompactJson(const std::string& json);

}  // namespace tarvo::Vantor::Levels
