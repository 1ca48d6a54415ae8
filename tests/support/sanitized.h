// Whether this test program was built with the address sanitizer: its
// timings say what the sanitizer costs, not how fast the editor is, so a
// speed comparison checks its results there but not its times.
#pragma once

namespace zvxtest {

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
inline constexpr bool kSanitized = true;
#else
inline constexpr bool kSanitized = false;
#endif
#else
inline constexpr bool kSanitized = false;
#endif

}  // namespace zvxtest
