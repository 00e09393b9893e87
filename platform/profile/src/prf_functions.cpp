// The OS/2 profile functions: a thin shell of plain C types over ProfileStore.
#include <cstring>
#include <string>
#include <string_view>

#include "profile/prf.h"
#include "profile_store.h"

// The object behind an HINI. It is the sole owner of its store, so deleting it also destroys the
// store.
struct PrfProfile {
    std::unique_ptr<kobel::profile::ProfileStore> store;
};

namespace {

using kobel::profile::ProfileStore;

ProfileStore* storeOf(HINI hini)
{
    return hini ? hini->store.get() : nullptr;
}

// Gives null alike for a null handle, application or key and for a key that is not there, so the
// query functions treat all of these as a missing value.
const std::string* findValue(HINI hini, PCSZ app, PCSZ key)
{
    ProfileStore* store = storeOf(hini);
    if (!store || !app || !key) return nullptr;
    return store->find(app, key);
}

// Copies `text` with its terminator when it fits; else an empty string and 0.
ULONG copyString(std::string_view text, PVOID buffer, ULONG bufferMax)
{
    if (!buffer || bufferMax == 0) return 0;
    auto* out = static_cast<char*>(buffer);
    // The comparison is >= because the terminator needs a byte too: "Hall" fits in 5 bytes and
    // returns 5, but with 4 it gives an empty string and 0.
    if (text.size() >= bufferMax) {
        out[0] = '\0';
        return 0;
    }
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return static_cast<ULONG>(text.size() + 1);
}

// Null data means delete, whatever the length. Data that is not null with length 0 stores an empty
// value instead, and then a null key fails rather than touching the whole application.
BOOL writeValue(HINI hini, PCSZ app, PCSZ key, const void* data, std::size_t length)
{
    ProfileStore* store = storeOf(hini);
    if (!store || !app) return FALSE;
    bool done;
    if (!data) {
        done = key ? store->remove(app, key) : store->removeApplication(app);
    } else {
        done =
            key && store->write(app, key, std::string_view(static_cast<const char*>(data), length));
    }
    return done ? TRUE : FALSE;
}

}  // namespace

HINI PrfOpenProfile(HAB, PCSZ fileName)
{
    if (!fileName) return nullptr;
    auto store = ProfileStore::open(fileName);
    if (!store) return nullptr;
    // The caller owns this object through the handle until PrfCloseProfile deletes it.
    return new PrfProfile{std::move(store)};
}

ULONG PrfQueryProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ defaultValue, PVOID buffer,
                            ULONG bufferMax)
{
    const std::string* value = findValue(hini, app, key);
    if (!value) return copyString(defaultValue ? defaultValue : "", buffer, bufferMax);
    std::string_view text(*value);
    // Without a NUL, find gives npos and substr keeps the whole value. A value of the five bytes
    // a, b, NUL, c, d is copied as "ab" and returns 3.
    return copyString(text.substr(0, text.find('\0')), buffer, bufferMax);
}

BOOL PrfQueryProfileData(HINI hini, PCSZ app, PCSZ key, PVOID buffer, PULONG bufferLength)
{
    if (!bufferLength) return FALSE;
    const std::string* value = findValue(hini, app, key);
    if (!value) {
        *bufferLength = 0;
        return FALSE;
    }
    // The fit must be decided before the next line overwrites the caller's buffer size with the
    // value's size. A 10-byte value offered 4 bytes returns FALSE with 10 in *bufferLength; a null
    // buffer reports the size in the same way.
    bool fits = buffer && value->size() <= *bufferLength;
    *bufferLength = static_cast<ULONG>(value->size());
    if (!fits) return FALSE;
    std::memcpy(buffer, value->data(), value->size());
    return TRUE;
}

BOOL PrfWriteProfileString(HINI hini, PCSZ app, PCSZ key, PCSZ text)
{
    // strlen must not see a null text, which is passed on as the request to delete.
    return writeValue(hini, app, key, text, text ? std::strlen(text) : 0);
}

BOOL PrfWriteProfileData(HINI hini, PCSZ app, PCSZ key, const void* data, ULONG length)
{
    return writeValue(hini, app, key, data, length);
}

BOOL PrfCloseProfile(HINI hini)
{
    if (!hini) return FALSE;
    // The handle dangles after this and must not be used or closed again.
    delete hini;
    return TRUE;
}
