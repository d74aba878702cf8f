#pragma once

namespace LarkUpdate
{

// The server that serves the update feed. Download addresses may name it exactly, without
// sub-domains.
inline constexpr const char* updateHost = "updates.larkhollow.com";

// The maker's web domain. Download addresses may name it or any of its sub-domains.
inline constexpr const char* webDomain = "larkhollow.com";

} // namespace LarkUpdate
