#pragma once

// A loopback TCP port nothing listens on right now, for servers the tests start; 0 when none.

namespace murmika::test_support {

int free_loopback_port();

}  // namespace murmika::test_support
