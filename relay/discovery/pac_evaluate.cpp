#include "relay/discovery/pac_evaluate.h"

std::string EvaluatePac(std::string_view script, const std::string &serverHost) {
    SystemResolver resolver;
    SystemClock clock;
    return EvaluatePac(script, serverHost, PacServices{resolver, clock});
}

std::string EvaluatePac(std::string_view script, const std::string &serverHost, const PacServices &services,
                        const PacRunLimits &limits) {
    const PacProgram program = SplitPacFunctions(RemovePacComments(script));
    return RunPacProgram(program, serverHost, services, limits).value_or(std::string());
}
