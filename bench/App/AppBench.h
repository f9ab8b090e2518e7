#pragma once
// What the figures of the application's windows share.

namespace vx::bench {

// The one offscreen application object, made on first use.
void benchApplication();

}  // namespace vx::bench
