#pragma once

namespace platform {

// The shortest text that reads back as the same number, written into [first, last); returns the
// end of what was written (as std::to_chars does, which the desktop uses; the browser build's
// C++ library has no floating-point to_chars). `Scientific` always writes an exponent
// ("1.5e+00").
char* ShortestText(char* first, char* last, double value);
char* ShortestText(char* first, char* last, float value);
char* ShortestScientificText(char* first, char* last, double value);

}  // namespace platform
