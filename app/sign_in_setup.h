#pragma once
// The desktop's sign-in services, configured per run: the file "sign-in.conf" in the data
// folder, then each --sign-in KEY=VALUE of the command line over it. The services' keys live
// in "<data folder>/keys" unless "keys" names another folder.
#include <filesystem>
#include <string>
#include <vector>

namespace aq {

// False with `error` set for an unreadable file or a bad setting; the run should stop then.
bool ConfigureSignIn(const std::filesystem::path& dataDir, const std::vector<std::string>& settings,
                     std::string* error);

// The automation driver's `state` member "signIn": the kind, the name, whether an avatar is
// shown, the three service ids and the global id.
void SignInStateMembers(std::vector<std::string>& members);

} // namespace aq
