// The library's own version.
#include "base/c_guard.h"
#include "tabkit.h"

namespace {

// Reports the library's version, 3.0.0 build 104, through pointers the caller supplies; the
// exported functions forward to the inner ones through tk::GuardStatus.
constexpr uint8_t kMajor = 3;
constexpr uint8_t kMinor = 0;
constexpr uint8_t kRevision = 0;
constexpr uint16_t kBuild = 104;

}  // namespace

namespace tk::settings {

int16_t Version(uint8_t* major, uint8_t* minor, uint16_t* build)
{
    // A null pointer skips its part, so a caller may ask for the build alone; the result is 0 even
    // when nothing is written.
    if (major != nullptr) *major = kMajor;
    if (minor != nullptr) *minor = kMinor;
    if (build != nullptr) *build = kBuild;
    return 0;
}

int16_t VersionAndRev(uint8_t* major, uint8_t* minor, uint8_t* revision, uint16_t* build)
{
    if (revision != nullptr) *revision = kRevision;
    // The other three parts come from Version, so both calls report the same numbers.
    return Version(major, minor, build);
}

}  // namespace tk::settings

extern "C" {

TABKIT_API int16_t tabKITVersion(uint8_t* major, uint8_t* minor, uint16_t* build)
{
    return tk::GuardStatus([&] { return tk::settings::Version(major, minor, build); });
}

TABKIT_API int16_t tabKITVersionAndRev(uint8_t* major, uint8_t* minor, uint8_t* revision,
                                       uint16_t* build)
{
    return tk::GuardStatus(
        [&] { return tk::settings::VersionAndRev(major, minor, revision, build); });
}

}  // extern "C"
