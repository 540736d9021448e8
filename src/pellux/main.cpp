#include "pellux/pellux.hpp"

int main(int argc, char** argv) { return pellux::runMain(argc, argv); }
