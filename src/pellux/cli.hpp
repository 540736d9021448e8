// The program's entry: the command line, the choice of command, and the one
// place where errors and stops end a command.
#pragma once

namespace pellux {

// The whole program: the process's arguments; returns the exit status.
int runMain(int argc, char** argv);

}  // namespace pellux
