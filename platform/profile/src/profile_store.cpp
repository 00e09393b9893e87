#include "profile_store.h"

#include <cerrno>
#include <filesystem>

#include "atomic_file.h"
#include "writer_lock.h"

namespace kobel::profile {
namespace {

// Writes go to the file a symbolic link names, so that the link itself survives the rename.
std::string resolvedPath(const std::string& path)
{
    std::error_code error;
    auto target = std::filesystem::canonical(path, error);
    return error ? path : target.string();
}

}  // namespace

std::unique_ptr<ProfileStore> ProfileStore::open(const std::string& path)
{
    if (path.empty()) return nullptr;
    std::string text;
    ReadResult read = readWholeFile(path, text);
    if (read == ReadResult::missing) {
        if (createFileExclusively(path, encodeProfile({}))) {
            return std::unique_ptr<ProfileStore>(new ProfileStore(resolvedPath(path), {}, false));
        }
        if (errno != EEXIST) return nullptr;
        read = readWholeFile(path, text);  // another process created it meanwhile
    }
    if (read != ReadResult::ok) return nullptr;
    auto data = decodeProfile(text);
    bool foreign = !data.has_value();
    return std::unique_ptr<ProfileStore>(
        new ProfileStore(resolvedPath(path), foreign ? ProfileData{} : std::move(*data), foreign));
}

const std::string* ProfileStore::find(std::string_view app, std::string_view key) const
{
    const KeyValues* keys = application(app);
    if (!keys) return nullptr;
    auto it = keys->find(std::string(key));
    return it == keys->end() ? nullptr : &it->second;
}

const KeyValues* ProfileStore::application(std::string_view app) const
{
    auto it = data_.find(std::string(app));
    return it == data_.end() || it->second.empty() ? nullptr : &it->second;
}

bool ProfileStore::write(std::string_view app, std::string_view key, std::string_view bytes)
{
    if (app.empty() || key.empty()) return false;
    return update([&](ProfileData& data) {
        data[std::string(app)][std::string(key)] = std::string(bytes);
        return true;
    });
}

bool ProfileStore::remove(std::string_view app, std::string_view key)
{
    return update([&](ProfileData& data) {
        auto keys = data.find(std::string(app));
        if (keys == data.end() || !keys->second.count(std::string(key))) return false;
        keys->second.erase(std::string(key));
        if (keys->second.empty()) data.erase(keys);
        return true;
    });
}

bool ProfileStore::removeApplication(std::string_view app)
{
    return update([&](ProfileData& data) { return data.erase(std::string(app)) > 0; });
}

// Read, change and rename happen under the writers' lock, so that two writers (handles
// or processes) changing different keys at once both see their change kept.  A change
// that finds nothing to do writes nothing and succeeds, even where no lock can be had.
bool ProfileStore::update(const std::function<bool(ProfileData&)>& edit)
{
    WriterLock lock(path_);
    auto next = currentContents();
    if (!next) return false;
    if (!edit(*next)) return true;
    if (!lock.held()) {
        errno = lock.error();
        return false;
    }
    return commit(std::move(*next));
}

// A change applies to what the file holds now, so that a write through another handle
// (or another process) since this one was opened is not undone.  A file that is not a
// profile (or has gone) counts as empty: a write replaces it.
std::optional<ProfileData> ProfileStore::currentContents() const
{
    std::string text;
    ReadResult read = readWholeFile(path_, text);
    if (read == ReadResult::failed) return std::nullopt;
    if (read == ReadResult::missing) return ProfileData{};
    auto data = decodeProfile(text);
    return data ? std::move(*data) : ProfileData{};
}

bool ProfileStore::commit(ProfileData next)
{
    if (!replaceFileAtomically(path_, encodeProfile(next))) return false;
    data_ = std::move(next);
    foreign_ = false;
    return true;
}

}  // namespace kobel::profile
