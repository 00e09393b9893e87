// prodInfo, techSupport and dllVer: the library's own texts and version.
#include <string>

#include "caller_buffer.h"
#include "maker_contact.h"
#include "rnqent.h"

namespace {

constexpr float kLibraryVersion = 2.0f;

std::string textOrEmpty(const char* text) { return text ? text : ""; }

}  // namespace

float dllVer(void) { return kLibraryVersion; }

char* prodInfo(const char* productName, float version, const char* copyrightYear, const char* releaseDate,
               char* buffer) {
  std::string text = textOrEmpty(productName) + " version: " + rnqent::formatVersion(version) + "\n" +
                     "DLL version: " + rnqent::formatVersion(kLibraryVersion) + "\n" +
                     "Release Date: " + textOrEmpty(releaseDate) + "\n" +
                     "Copyright " + textOrEmpty(copyrightYear) + "\n" +
                     rnqent::kMakerName + "\n" +
                     rnqent::kMakerWeb;
  return rnqent::copyToCallerBuffer(text, buffer, RNQ_TEXT_BUFFER_SIZE);
}

char* techSupport(char* buffer) {
  std::string text = std::string(rnqent::kMakerName) + "\n" + rnqent::kMakerStreet + "\n" + rnqent::kMakerTown +
                     "\n" + "\n" + rnqent::kMakerSupportMail;
  return rnqent::copyToCallerBuffer(text, buffer, RNQ_TEXT_BUFFER_SIZE);
}
