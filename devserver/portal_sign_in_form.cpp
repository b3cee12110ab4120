#include "portal_sign_in_form.h"

#include "http_text.h"

namespace {

std::optional<std::string> FirstField(const std::vector<std::pair<std::string, std::string>> &fields,
                                      std::string_view name) {
    // With duplicate fields the first one wins.
    for (const auto &[key, value] : fields)
        if (key == name)
            return value;
    return std::nullopt;
}

} // namespace

std::optional<SignInForm> ParseSignInForm(std::string_view body) {
    constexpr std::string_view kPasswordField = "&password=";
    const auto passwordAt = body.find(kPasswordField);
    // The password comes last; what follows its name may be the password as typed.
    const std::string_view before = passwordAt == std::string_view::npos ? body : body.substr(0, passwordAt);
    const auto fields = ParseFormFields(before);
    if (!fields)
        return std::nullopt;
    SignInForm form;
    form.targetPage = FirstField(*fields, "targetpage");
    form.module = FirstField(*fields, "module");
    form.action = FirstField(*fields, "action");
    form.userName = FirstField(*fields, "username");
    // Without the marker the password may still be the body's first field, or absent, which leaves
    // the list empty.
    if (passwordAt == std::string_view::npos) {
        if (const auto password = FirstField(*fields, "password"))
            form.passwords.push_back(*password);
        return form;
    }
    const std::string_view rest = body.substr(passwordAt + kPasswordField.size());
    // A failed decoding leaves just the raw text as candidate.
    if (const auto encoded = PercentDecode(rest.substr(0, rest.find('&')), true))
        form.passwords.push_back(*encoded);
    // A plain "secret" is stored once, while "a%26b" gives "a&b" and then "a%26b".
    if (form.passwords.empty() || form.passwords.front() != rest)
        form.passwords.emplace_back(rest);
    return form;
}
