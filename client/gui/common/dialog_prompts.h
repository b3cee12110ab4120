#pragma once

#include "core/util/prompts.h"

class QWidget;

// The prompts of a process with windows: message boxes and input boxes (password boxes
// show "*" for what is typed), centred on the main window when there is one. When one
// closes, the keyboard focus goes back where it was.
class DialogPrompts : public Prompts {
public:
    void SetParentWindow(QWidget *window) { parent_ = window; }
    MessageResult ShowMessage(const MessageRequest &request) override;
    std::optional<QString> AskText(const TextRequest &request) override;
    std::optional<QString> ChooseFolder() override;
    QStringList ChooseFiles() override;

private:
    QWidget *parent_ = nullptr;
    QString lastFolder_; // the folder chooser's last answer, where it starts next time
};
