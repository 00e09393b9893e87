// One open profile file: its applications, keys and values in memory, every change
// written through to disk at once.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "profile_codec.h"

namespace kobel::profile {

class ProfileStore {
public:
    // Opens the profile at `path`.  A missing file is created, empty; a file that is not a
    // well-formed profile reads as one without keys and stays as it is until a write.
    // Null when the file can neither be read nor created.
    static std::unique_ptr<ProfileStore> open(const std::string& path);

    ProfileStore(const ProfileStore&) = delete;
    ProfileStore& operator=(const ProfileStore&) = delete;

    // The value of `key` in `app`, or null when there is none.
    const std::string* find(std::string_view app, std::string_view key) const;
    // The keys of `app`, or null when the application has none.
    const KeyValues* application(std::string_view app) const;

    // Creates or replaces a value in what the file holds at the time of the call (so writes
    // through other handles and processes are kept: writers of one profile take turns on
    // a lock of its directory); false, with nothing changed and errno set,
    // when the file could not be read, locked or replaced.  Empty names are refused.
    bool write(std::string_view app, std::string_view key, std::string_view bytes);
    // Removes one key, or a whole application; removing what is not there succeeds.
    bool remove(std::string_view app, std::string_view key);
    bool removeApplication(std::string_view app);

    // True when the file on disk was not a well-formed profile when it was opened.
    bool openedForeignFile() const { return foreign_; }
    const std::string& path() const { return path_; }

private:
    ProfileStore(std::string path, ProfileData data, bool foreign)
        : path_(std::move(path)), data_(std::move(data)), foreign_(foreign)
    {
    }
    bool update(const std::function<bool(ProfileData&)>& edit);
    std::optional<ProfileData> currentContents() const;
    bool commit(ProfileData next);

    std::string path_;  // the file written on every change (symbolic links resolved)
    ProfileData data_;  // what the file holds
    bool foreign_;      // the file held something else when opened
};

}  // namespace kobel::profile
