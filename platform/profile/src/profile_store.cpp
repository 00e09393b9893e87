#include "profile_store.h"

#include <cerrno>
#include <filesystem>

#include "atomic_file.h"

namespace kobel::profile {
namespace {

// Writes go to the file a symbolic link names, so that the link itself survives the rename.
std::string resolvedPath(const std::string& path) {
  std::error_code error;
  auto target = std::filesystem::canonical(path, error);
  return error ? path : target.string();
}

}  // namespace

std::unique_ptr<ProfileStore> ProfileStore::open(const std::string& path) {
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

const std::string* ProfileStore::find(std::string_view app, std::string_view key) const {
  const KeyValues* keys = application(app);
  if (!keys) return nullptr;
  auto it = keys->find(std::string(key));
  return it == keys->end() ? nullptr : &it->second;
}

const KeyValues* ProfileStore::application(std::string_view app) const {
  auto it = data_.find(std::string(app));
  return it == data_.end() || it->second.empty() ? nullptr : &it->second;
}

bool ProfileStore::write(std::string_view app, std::string_view key, std::string_view bytes) {
  if (app.empty() || key.empty()) return false;
  auto next = currentContents();
  if (!next) return false;
  (*next)[std::string(app)][std::string(key)] = std::string(bytes);
  return commit(std::move(*next));
}

bool ProfileStore::remove(std::string_view app, std::string_view key) {
  auto next = currentContents();
  if (!next) return false;
  auto keys = next->find(std::string(app));
  if (keys == next->end() || !keys->second.count(std::string(key))) return true;
  keys->second.erase(std::string(key));
  if (keys->second.empty()) next->erase(keys);
  return commit(std::move(*next));
}

bool ProfileStore::removeApplication(std::string_view app) {
  auto next = currentContents();
  if (!next) return false;
  if (!next->erase(std::string(app))) return true;
  return commit(std::move(*next));
}

// A change applies to what the file holds now, so that a write through another handle
// (or another process) since this one was opened is not undone.  A file that is not a
// profile (or has gone) counts as empty: a write replaces it.
std::optional<ProfileData> ProfileStore::currentContents() const {
  std::string text;
  ReadResult read = readWholeFile(path_, text);
  if (read == ReadResult::failed) return std::nullopt;
  if (read == ReadResult::missing) return ProfileData{};
  auto data = decodeProfile(text);
  return data ? std::move(*data) : ProfileData{};
}

bool ProfileStore::commit(ProfileData next) {
  if (!replaceFileAtomically(path_, encodeProfile(next))) return false;
  data_ = std::move(next);
  foreign_ = false;
  return true;
}

}  // namespace kobel::profile
