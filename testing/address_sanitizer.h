// Whether this build has AddressSanitizer, and so have the programs it
// built: such a program reserves terabytes of address space, so a test that
// limits a program's address space is left to the other builds.
#pragma once

namespace e2e {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kAddressSanitizer = true;
#else
inline constexpr bool kAddressSanitizer = false;
#endif
#else
inline constexpr bool kAddressSanitizer = false;
#endif

}  // namespace e2e
