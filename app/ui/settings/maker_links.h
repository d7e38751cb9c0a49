#pragma once

// The maker's addresses: the about page shows and opens them, and the settings screen
// opens the same ones.
namespace couchwave {

inline constexpr auto kMakerWebsiteLabel = "velkor.example";
inline constexpr auto kMakerWebsite = "https://velkor.example";
inline constexpr auto kMakerTermsOfUse = "https://velkor.example/terms";
inline constexpr auto kMakerPrivacyPolicy = "https://velkor.example/privacy";
// The settings screen's "Send feedback" and "Homepage".
inline constexpr auto kMakerFeedback = "https://velkor.example/contact";
inline constexpr auto kMakerProductPage = "https://couchwave.velkor.example";
// The user guide the media tab's help button opens.
inline constexpr auto kUserGuide = "https://couchwave.velkor.example/guide";

} // namespace couchwave
