#include "listener.h"
#include "pac_engine.h"

#include <string>
#include <vector>

int main(int argc, char **argv) {
    PacEngineGuard scriptEngine; // proxy scripts run in it; it must be shut down before exit
    return RunRelayProgram(std::vector<std::string>(argv, argv + argc));
}
