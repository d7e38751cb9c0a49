#pragma once

namespace couchwave::test {

// A port for a server under test that is free now, for TCP and for UDP (the multicast
// listener follows the server's port), and that this process has not handed out before.
// It lies below the system's ephemeral range: a port from that range (what listening on
// port 0 gives) can be taken as the source port of another test's outgoing connection
// before the server binds it.
int freeTcpPort();

} // namespace couchwave::test
