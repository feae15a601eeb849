#pragma once
// The reload in its three steps, in seconds from the press: what its sound plays (soundgen makes
// the clip from these) and what the hands are seen doing in the same time.
namespace reload_steps {
constexpr double kMagazineOut = 0.04;  // the catch released, the empty magazine drawn out
constexpr double kMagazineIn = 0.53;   // the full one seated
constexpr double kBoltHome = 1.02;     // the bolt pulled back and let go home
constexpr double kLength = 1.1;        // its ring died away: the gun is back at rest
}  // namespace reload_steps
