#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Every question and message the user sees goes through one Prompts object. The windows
// install one that shows Qt dialogs; tests install a scripted one.

enum class MessageKind { Warning, Error, Information, Confirmation };
enum class MessageButtons { Ok, YesNo, OkCancel, YesNoYesToAll };
enum class MessageResult { Ok, Cancel, Yes, No, YesToAll };

struct MessageRequest {
    QString key; // text-table key; empty for the few built-in plain messages
    MessageKind kind = MessageKind::Information;
    MessageButtons buttons = MessageButtons::Ok;
    QString text; // the formatted text shown
    // The button Enter presses; unset: OK, or Yes of a plain question, No beside Yes to all.
    std::optional<MessageResult> preferred;
};

struct TextRequest {
    QString caption;
    QString prompt;
    QString initial;
    bool secret = false; // shown as "*" while typed
};

class Prompts {
public:
    virtual ~Prompts() = default;
    // The pressed button; a dialog closed without a button gives Cancel.
    virtual MessageResult ShowMessage(const MessageRequest &request) = 0;
    // The typed text; nothing when the dialog was cancelled.
    virtual std::optional<QString> AskText(const TextRequest &request) = 0;
    // A local folder to download into; nothing when cancelled (or without windows).
    virtual std::optional<QString> ChooseFolder() { return std::nullopt; }
    // Local files to upload; empty when cancelled (or without windows).
    virtual QStringList ChooseFiles() { return {}; }
};

// The installed prompts. Without an installed one (a process without windows) messages
// are logged and answered with Cancel, text questions with nothing.
Prompts &CurrentPrompts();
// Installs prompts (not owned); nullptr returns to the logging default.
void InstallPrompts(Prompts *prompts);
