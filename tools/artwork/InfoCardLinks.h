#pragma once

#include <array>
#include <string>

#ifndef QUENDREL_SITE_URL
#error "QUENDREL_SITE_URL must be defined by the build (the CMake setting of the same name)"
#endif

// The three pages of the maker's site that the about card's codes lead to, under the site
// address the build is configured with. The generator prints these codes; the asset test reads
// them back from the embedded card, so a card drawn for another address fails it.
namespace InfoCardLinks
{
struct Link
{
    const char* path;
    const char* caption;
};

inline constexpr const char* siteUrl = QUENDREL_SITE_URL;

inline constexpr std::array<Link, 3> links{ {
    { "community/", "COMMUNITY" },
    { "videos/", "VIDEOS" },
    { "newsletter/", "NEWSLETTER" },
} };

inline std::string address (const Link& link)
{
    return std::string (siteUrl) + link.path;
}
} // namespace InfoCardLinks
