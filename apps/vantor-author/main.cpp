/*
 * Passes the arguments and standard streams to Main, whose result becomes the exit code.
 */
#include <iostream>

#include "apps/vantor-author/Author.h"

int main(int argc, char** argv) {
  return vantor::author::Main(argc, argv, std::cout, std::cerr);
}
