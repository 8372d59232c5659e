// Member names from an archive are untrusted: before a name becomes a path
// it must stay inside the target folder and name no DOS device.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace helpkit {

// The folder components and the file name of a safe member name (separators
// "\" or "/"), or nothing when the name has a drive letter, starts at a
// root, has an empty, "." or ".." component, a control character, or a
// component that is a DOS device name (with or without an extension).
std::optional<std::vector<std::string>> SafeMemberPath(std::string_view name);

// Whether a path component is a name DOS keeps as it is: one to eight
// characters, then optionally a dot and one to three more, all of them
// characters DOS allows in names (letters of either case, digits, bytes from
// 80h, and ! # $ % & ' ( ) - @ ^ _ ` { } ~). DOS would cut a longer name.
bool IsDosName(std::string_view component);

// The name with control and non-ASCII bytes shown as \xNN, for messages.
std::string PrintableName(std::string_view name);

}  // namespace helpkit
