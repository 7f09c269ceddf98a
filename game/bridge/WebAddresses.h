#pragma once

// Every web address the game opens, in one place.
namespace web {

inline constexpr const char* kFacebookPage = "https://www.facebook.com/QuorvikGames";
inline constexpr const char* kTwitterPage = "https://twitter.com/QuorvikGames";
// The game's own store page, marked as coming from the rating offer.
inline constexpr const char* kRateStorePage =
    "market://details?id=de.Quorvik.Dravello&referrer=utm_source%3DAPP%26utm_medium%3Dapp_rate";
// The store pages of the maker's two other games, marked as coming from the
// more-games page (page 0 and page 1).
inline constexpr const char* kMoreGamesStorePages[2] = {
    "market://details?id=de.Quorvik.Trundlemoth&referrer=utm_source%3DDravello%26utm_medium%3Dswipe_link",
    "market://details?id=de.Quorvik.Pebblewhirr&referrer=utm_source%3DDravello%26utm_medium%3Dswipe_link",
};

} // namespace web
