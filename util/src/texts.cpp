// prodInfo, techSupport and dllVer: the library's own texts and version.
#include <string>

#include "c_boundary.h"
#include "caller_buffer.h"
#include "maker_contact.h"
#include "rnqent.h"

namespace {

// Builds each text as a std::string in a callable, which fillCallerBuffer runs and copies, cut to
// size, into the caller's buffer. Both building and copying run under the exception guard, so a C
// caller gets a text back even when memory runs out.
constexpr float kLibraryVersion = 2.0f;

// C callers may pass null, from which a std::string must not be constructed.
std::string textOrEmpty(const char* text)
{
    return text ? text : "";
}

// Fills the caller's buffer with what `makeText` gives; an empty text when making it failed.
template <class MakeText>
char* fillCallerBuffer(char* buffer, MakeText makeText)
{
    // Stays false if either building or copying throws.
    bool filled = rnqent::withoutExceptions(false, [&] {
        rnqent::copyToCallerBuffer(makeText(), buffer, RNQ_TEXT_BUFFER_SIZE);
        return true;
    });
    // The fallback is a literal, so no string has to be built after a failed allocation.
    return filled ? buffer : rnqent::copyToCallerBuffer("", buffer, RNQ_TEXT_BUFFER_SIZE);
}

}  // namespace

float dllVer(void)
{
    return kLibraryVersion;
}

char* prodInfo(const char* productName, float version, const char* copyrightYear,
               const char* releaseDate, char* buffer)
{
    return fillCallerBuffer(buffer, [&] {
        // A null product name leaves the first line starting with " version: ".
        return textOrEmpty(productName) + " version: " + kobel::formatVersion(version) + "\n" +
               "DLL version: " + kobel::formatVersion(kLibraryVersion) + "\n" +
               "Release Date: " + textOrEmpty(releaseDate) + "\n" + "Copyright " +
               textOrEmpty(copyrightYear) + "\n" + rnqent::kMakerName + "\n" + rnqent::kMakerWeb;
    });
}

char* techSupport(char* buffer)
{
    return fillCallerBuffer(buffer, [] {
        // The first operand must be a std::string, as + cannot join two C strings.
        return std::string(rnqent::kMakerName) + "\n" + rnqent::kMakerStreet + "\n" +
               rnqent::kMakerTown + "\n" + "\n" + rnqent::kMakerSupportMail;
    });
}
