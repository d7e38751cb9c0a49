#pragma once

using BIO = struct bio_st;

namespace couchwave {

// An OpenSSL BIO over a non-blocking socket descriptor that it does not own. Unlike
// OpenSSL's own socket BIO it sends with MSG_NOSIGNAL, so that a peer that resets its end
// costs a failed write, not a SIGPIPE for the whole process.
BIO* newTlsSocketBio(int descriptor);

} // namespace couchwave
