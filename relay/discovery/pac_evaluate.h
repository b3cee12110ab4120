#pragma once

#include "relay/discovery/pac_engine.h"

#include <string>
#include <string_view>

// The answer of a proxy auto-configuration script for the relay's server host, e.g.
// "PROXY cache1:3128; DIRECT"; empty when nothing could be evaluated. Needs a live
// PacEngineGuard.
std::string EvaluatePac(std::string_view script, const std::string &serverHost);
std::string EvaluatePac(std::string_view script, const std::string &serverHost, const PacServices &services,
                        const PacRunLimits &limits = {});
