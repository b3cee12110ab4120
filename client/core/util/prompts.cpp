/*
 * Keeps the process-wide choice of who answers questions, falling back to an object that logs
 * them.
 */
#include "core/util/prompts.h"

#include "core/util/log.h"

namespace {

// Answers as if the user had closed each dialog, so callers need no check for a missing window.
class LoggingPrompts : public Prompts {
public:
    MessageResult ShowMessage(const MessageRequest &request) override {
        Log(QStringLiteral("Message %1: %2").arg(request.key, request.text));
        return MessageResult::Cancel;
    }
    std::optional<QString> AskText(const TextRequest &request) override {
        Log(QStringLiteral("Question without a window: %1").arg(request.prompt));
        return std::nullopt;
    }
};

LoggingPrompts loggingPrompts;
Prompts *installed = nullptr;

} // namespace

Prompts &CurrentPrompts() {
    return installed ? *installed : loggingPrompts;
}

void InstallPrompts(Prompts *prompts) {
    installed = prompts;
}
