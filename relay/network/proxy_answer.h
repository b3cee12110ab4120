#pragma once

#include <optional>
#include <string>
#include <string_view>

// The status of an HTTP proxy's answer: it must begin with "HTTP/"; the status starts at
// the first character after the first space that is not a space. Nothing when the answer
// has no such status of three characters.
std::optional<std::string> ProxyAnswerStatus(std::string_view answer);

// What the tunnel attempt does with a status.
enum class ProxyVerdict { Tunnel, AskCredentials, Fail };
ProxyVerdict JudgeProxyStatus(std::string_view status);
