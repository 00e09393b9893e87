#pragma once
// IProfile: the class library's wrapper of one profile file, over the same store as the
// OS/2 profile functions.  The file is opened (made when missing) by the constructor and
// released by the destructor; every change is on disk when the call returns.  Failures
// are reported by IAccessError (a file that cannot be opened or written) and
// IInvalidParameter (no application name, a missing key).

#include <memory>

#include "ui/base.h"
#include "ui/string.h"

namespace kobel::profile {
class ProfileStore;
}

class IProfile : public IBase {
public:
    explicit IProfile(const char* profileName);
    IProfile(const IProfile&) = delete;
    IProfile& operator=(const IProfile&) = delete;
    ~IProfile();

    // The application of the calls that name none of their own.
    IProfile& setDefaultApplicationName(const char* applicationName);

    Boolean containsKeyName(const char* keyName, const char* applicationName = nullptr) const;
    // The value of the key, every byte of it; IInvalidParameter when there is none.
    IString elementWithKey(const char* keyName, const char* applicationName = nullptr) const;
    IProfile& addOrReplaceElementWithKey(const char* keyName, const IString& element,
                                         const char* applicationName = nullptr);

private:
    IString applicationOrDefault(const char* applicationName) const;

    std::unique_ptr<kobel::profile::ProfileStore> store_;
    IString defaultApplication_;
};
