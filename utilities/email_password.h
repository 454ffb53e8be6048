// The SMTP password memorised for one operator (the user of the system), never in the
// installation's shared settings: a file readable only by its owner (created with mode
// 0600, in a folder of mode 0700) under $XDG_CONFIG_HOME/tarvo, else ~/.config/tarvo. One
// line per account (server and user name), the password hex-encoded so that no character
// of it can break the line.
#pragma once

#include <optional>
#include <string>

namespace tarvo::utilities {

// The folder of the operator's own files ("" when neither XDG_CONFIG_HOME nor HOME is set).
std::string operator_config_folder();

class PasswordKeeper {
public:
    // `folder`: where the file lives (operator_config_folder() in the program).
    explicit PasswordKeeper(std::string folder) : folder_(std::move(folder)) {}

    const std::string& folder() const { return folder_; }
    std::string path() const;

    // The password kept for the account, if any. A file that others can read is not
    // trusted (nothing is answered; error() says why).
    std::optional<std::string> load(const std::string& server, const std::string& user);
    // Keeps (replaces) the account's password: the file written whole under a new name
    // created 0600 and renamed over the old one. False with error() on failure.
    [[nodiscard]] bool save(const std::string& server, const std::string& user, const std::string& password);
    // Forgets the account's password (the file removed when nothing else is left in it).
    [[nodiscard]] bool forget(const std::string& server, const std::string& user);

    const std::string& error() const { return error_; }

private:
    [[nodiscard]] bool ensure_folder();
    [[nodiscard]] bool read_lines(std::string& text);
    [[nodiscard]] bool write_text(const std::string& text);
    std::string folder_;
    std::string error_;
};

}  // namespace tarvo::utilities
