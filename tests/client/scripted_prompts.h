#pragma once

#include "prompts.h"

#include <QList>
#include <QQueue>

// Answers questions in the order given and records everything that was shown or asked.
// Unscripted messages are answered with Cancel, unscripted text questions with nothing.
class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts() { InstallPrompts(this); }
    ~ScriptedPrompts() override { InstallPrompts(nullptr); }

    void Answer(MessageResult result) { answers_.enqueue(result); }
    void AnswerText(std::optional<QString> text) { texts_.enqueue(std::move(text)); }

    MessageResult ShowMessage(const MessageRequest &request) override {
        messages.append(request);
        return answers_.isEmpty() ? MessageResult::Cancel : answers_.dequeue();
    }
    std::optional<QString> AskText(const TextRequest &request) override {
        questions.append(request);
        return texts_.isEmpty() ? std::nullopt : texts_.dequeue();
    }

    QStringList Keys() const {
        QStringList keys;
        for (const MessageRequest &m : messages)
            keys << m.key;
        return keys;
    }

    QList<MessageRequest> messages;
    QList<TextRequest> questions;

private:
    QQueue<MessageResult> answers_;
    QQueue<std::optional<QString>> texts_;
};
