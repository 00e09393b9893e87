// The text form of a profile file: applications holding keys holding byte values.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace kobel::profile {

// One application's keys and their values; values are raw bytes (NULs allowed).
using KeyValues = std::map<std::string, std::string>;
// Every application of a profile, by name.
using ProfileData = std::map<std::string, KeyValues>;

// The whole file text of `data`.
std::string encodeProfile(const ProfileData& data);

// The data of a file text, or nothing when the text is not a well-formed profile
// (another program's file, a damaged or cut-off file).
std::optional<ProfileData> decodeProfile(std::string_view text);

}  // namespace kobel::profile
