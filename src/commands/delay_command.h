// Delay: suspends the calling thread; no messages are processed meanwhile.
#pragma once

namespace qelto::commands {

// A negative count is 0.
void delay(int milliseconds);

}  // namespace qelto::commands
