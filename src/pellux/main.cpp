/*
 * Hands the command line to runMain, whose result becomes the exit status.
 */
#include "pellux/cli.hpp"

int main(int argc, char** argv) { return pellux::runMain(argc, argv); }
