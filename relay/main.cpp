#include "relay/dialog/credentials_dialog.h"
#include "relay/discovery/pac_engine.h"
#include "relay/sessions/listener.h"

#include <string>
#include <vector>

int main(int argc, char **argv) {
    PacEngineGuard scriptEngine; // proxy scripts run in it; it must be shut down before exit
    return RunRelayProgram(std::vector<std::string>(argv, argv + argc), MakeDialogCredentialsPrompt());
}
