/*
 * Stands in for the program's dialogs while a test runs. Constructing the object installs it
 * through InstallPrompts, so it must exist before the tested code asks anything. Each kind of
 * question has a first-in, first-out queue of its own, which the test fills beforehand. An ask is
 * recorded first and then takes the head of its queue, or falls back to Cancel, std::nullopt or an
 * empty list.
 */
#pragma once

#include "core/util/prompts.h"

#include <QList>
#include <QQueue>

// Answers questions in the order given and records everything that was shown or asked.
// Unscripted messages are answered with Cancel, unscripted text questions with nothing.
class ScriptedPrompts : public Prompts {
public:
    ScriptedPrompts() { InstallPrompts(this); }
    // Installs null, not whatever was installed before, so the lifetimes of two such objects
    // should not overlap.
    ~ScriptedPrompts() override { InstallPrompts(nullptr); }

    void Answer(MessageResult result) { answers_.enqueue(result); }
    void AnswerText(std::optional<QString> text) { texts_.enqueue(std::move(text)); }

    MessageResult ShowMessage(const MessageRequest &request) override {
        messages.append(request);
        return answers_.isEmpty() ? MessageResult::Cancel : answers_.dequeue();
    }
    std::optional<QString> AskText(const TextRequest &request) override {
        questions.append(request);
        // A scripted std::nullopt looks the same to the caller as an empty queue, but uses up one
        // place in the order.
        return texts_.isEmpty() ? std::nullopt : texts_.dequeue();
    }

    std::optional<QString> ChooseFolder() override {
        ++folderChoices;
        return folders_.isEmpty() ? std::nullopt : folders_.dequeue();
    }
    QStringList ChooseFiles() override {
        ++fileChoices;
        return files_.isEmpty() ? QStringList() : files_.dequeue();
    }
    void AnswerFolder(std::optional<QString> folder) { folders_.enqueue(std::move(folder)); }
    void AnswerFiles(QStringList files) { files_.enqueue(std::move(files)); }

    // Keeps the order and the duplicates, so comparing the whole list also shows that no further
    // message appeared.
    QStringList Keys() const {
        QStringList keys;
        for (const MessageRequest &m : messages)
            keys << m.key;
        return keys;
    }

    QList<MessageRequest> messages;
    QList<TextRequest> questions;
    int folderChoices = 0;
    int fileChoices = 0;

private:
    QQueue<MessageResult> answers_;
    QQueue<std::optional<QString>> texts_;
    QQueue<std::optional<QString>> folders_;
    QQueue<QStringList> files_;
};
