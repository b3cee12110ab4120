#include "listener.h"

#include <string>
#include <vector>

int main(int argc, char **argv) { return RunRelayProgram(std::vector<std::string>(argv, argv + argc)); }
