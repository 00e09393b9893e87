/*
 * Implements IProfile over a ProfileStore, turning the store's null and false results into
 * exceptions. The constructor opens the store, and the key methods first settle which application
 * is meant through applicationOrDefault, then search or write the store. A default application has
 * to be set before any call that names none.
 */
#include <cerrno>
#include <cstring>

#include "profile/profile.h"
#include "profile_store.h"
#include "ui/exception.h"

using kobel::profile::ProfileStore;

namespace {

// Reads errno when called, so it must run right after the failed store call, before anything else
// can change the value.
std::string failureText(const char* what, const std::string& path)
{
    return std::string(what) + " " + path + ": " + std::strerror(errno);
}

}  // namespace

IProfile::IProfile(const char* profileName)
{
    if (!profileName || !*profileName) throw IInvalidParameter("profile name is empty");
    store_ = ProfileStore::open(profileName);
    if (!store_) throw IAccessError(failureText("cannot open profile", profileName));
}

// Defined here, where ProfileStore is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
IProfile::~IProfile() = default;

IProfile& IProfile::setDefaultApplicationName(const char* applicationName)
{
    // An empty name is not refused here; it surfaces as an exception in the first call that falls
    // back on it.
    defaultApplication_ = IString(applicationName);
    return *this;
}

IBase::Boolean IProfile::containsKeyName(const char* keyName, const char* applicationName) const
{
    // A null key answers false before the application is looked at, so it does not throw even when
    // no application is set.
    if (!keyName) return false;
    return store_->find(applicationOrDefault(applicationName).str(), keyName) != nullptr;
}

IString IProfile::elementWithKey(const char* keyName, const char* applicationName) const
{
    IString app = applicationOrDefault(applicationName);
    const std::string* value = keyName ? store_->find(app.str(), keyName) : nullptr;
    // A null key is treated as a missing one, and the message substitutes "" because a std::string
    // cannot be built from null.
    if (!value)
        throw IInvalidParameter("no key " + std::string(keyName ? keyName : "") + " in " +
                                app.str());
    return IString(*value);
}

IProfile& IProfile::addOrReplaceElementWithKey(const char* keyName, const IString& element,
                                               const char* applicationName)
{
    IString app = applicationOrDefault(applicationName);
    if (!keyName || !*keyName) throw IInvalidParameter("key name is empty");
    if (!store_->write(app.str(), keyName, element.str()))
        throw IAccessError(failureText("cannot write profile", store_->path()));
    return *this;
}

IString IProfile::applicationOrDefault(const char* applicationName) const
{
    // Only null selects the default. An explicit "" stays empty and throws, even when a default
    // has been set.
    IString app = applicationName ? IString(applicationName) : defaultApplication_;
    if (app.empty()) throw IInvalidParameter("no application name and no default application");
    return app;
}
