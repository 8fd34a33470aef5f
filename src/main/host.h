// --host DIR: the game served over SSH, one process a connection (sshd's ForceCommand). The
// player is known by the key sshd names (ExposeAuthInfo), and offered the host's menu: play or
// take up a career, watch a game played now, the hall; everything is kept in DIR.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "main/options.h"

namespace kr {

// "SHA256:..." of the first public key in sshd's SSH_USER_AUTH file's text, as ssh-keygen -l
// shows it; "" when it names none.
std::string keyFingerprint(std::string_view authInfo);

// The SHA-256 of `data` in base64 without its padding.
std::string sha256Base64(std::string_view data);

// Serves one connection. `self` is the program's path (for the word lists and catalogs);
// `report` says a line on stderr. Returns the exit status.
int runHost(const Options& options, const std::filesystem::path& self,
            const std::function<void(const std::string&)>& report);

}  // namespace kr
