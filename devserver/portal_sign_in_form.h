#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The portal's sign-in form: targetpage, module, action, username, password, form-encoded.
struct SignInForm {
    std::optional<std::string> targetPage;
    std::optional<std::string> module;
    std::optional<std::string> action;
    std::optional<std::string> userName;
    // The password as the form encodes it and, when the client put it in as typed (with
    // "&", "=", "%" or "+" in it), the text after "&password=" as it is.
    std::vector<std::string> passwords;
};

// Nothing when the fields are not well formed (a broken escape before the password).
std::optional<SignInForm> ParseSignInForm(std::string_view body);
