#include "rxtools.hpp"

int main(int argc, char** argv) { return rxtools_main(argc, argv); }
