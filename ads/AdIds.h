#pragma once
// Ad unit identifiers and the external links, kept in one place. These are configuration, not
// secrets: every unit points at the offline test network (its prefix, one 16-digit publisher
// number, a slash, a 10-digit unit number).

#include <string>

#include "platform/Component.h"

namespace game {

// The delivered configuration; AdIds starts from it and reset() goes back to it.
namespace adconfig {
inline constexpr const char* BannerId = "nana-app-pub-7206315948201736/4821730001";
inline constexpr const char* NativeBannerId = "nana-app-pub-7206315948201736/4821730002";
inline constexpr const char* InterstitialId = "nana-app-pub-7206315948201736/4821730003";
inline constexpr const char* RewardedId = "nana-app-pub-7206315948201736/4821730004";
inline constexpr const char* InterstitialRewardedId = "nana-app-pub-7206315948201736/4821730005";
inline constexpr const char* AppOpenId = "nana-app-pub-7206315948201736/4821730006";
// Empty in the delivered build: More_Games on an Android build then only logs a warning.
inline constexpr const char* MoreGamesURL = "";
inline constexpr const char* PrivacyURL = "https://quillfen.example/nanaday/privacy-policy.html";
inline constexpr const char* propertyID = "";

// Store page prefixes; the package identifier is appended.
inline constexpr const char* AndroidStorePrefix = "https://play.google.com/store/apps/details?id=";
inline constexpr const char* AmazonStorePrefix = "amzn://apps/android?p=";
// The publisher's web site, offered by the information dialog.
inline constexpr const char* PublisherSite = "https://quillfen.example/";
// The one targeting keyword of every banner request: a fixed sample of 18 characters.
inline constexpr const char* BannerKeyword = "grandma-day-sample";
}  // namespace adconfig

class AdIds : public engine::Component {
public:
    static inline std::string BannerId = adconfig::BannerId;
    static inline std::string NativeBannerId = adconfig::NativeBannerId;
    static inline std::string InterstitialId = adconfig::InterstitialId;
    static inline std::string RewardedId = adconfig::RewardedId;
    static inline std::string InterstitialRewardedId = adconfig::InterstitialRewardedId;
    static inline std::string AppOpenId = adconfig::AppOpenId;
    static inline std::string MoreGamesURL = adconfig::MoreGamesURL;
    static inline std::string PrivacyURL = adconfig::PrivacyURL;
    static inline std::string propertyID = adconfig::propertyID;

    // Back to the delivered configuration (tests change single entries).
    static void reset();
    static void reflect();
};

}  // namespace game
