#pragma once

namespace game {
// Registers the advertising and store-link components.
void registerAdsTypes();
}  // namespace game
