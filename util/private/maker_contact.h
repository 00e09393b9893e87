// The maker's name and contact lines, as the product-information and technical-support
// texts show them.  Shared, unexported, by the utility library's texts and the
// information windows (target rnqent_maker_texts); not installed.
#pragma once

namespace rnqent {

inline constexpr const char* kMakerName = "RNQ Enterprises";
inline constexpr const char* kMakerStreet = "Kobel/2 project, 1 Ledger Lane";
inline constexpr const char* kMakerTown = "Balance City, ST 00000";
inline constexpr const char* kMakerWeb = "https://www.kobel2.example/";
inline constexpr const char* kMakerSupportMail = "support@kobel2.example";

}  // namespace rnqent
