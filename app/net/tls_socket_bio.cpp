/*
 * Supplies an OpenSSL BIO method that sends and receives on a socket descriptor directly,
 * non-blocking on every call. The descriptor lives in the BIO's data pointer. Read and write turn
 * "would block" into OpenSSL's retry flags, so SSL calls report WANT_READ or WANT_WRITE instead of
 * failing. An orderly peer close sets the EOF flag, which the control hook reports.
 */
#include "net/tls_socket_bio.h"

#include <openssl/bio.h>

#include <cerrno>
#include <cstdint>

#include <sys/socket.h>

namespace couchwave {

namespace {

int descriptorOf(BIO* bio)
{
    // newTlsSocketBio packs the descriptor into the pointer value and this unpacks it; no memory
    // lies behind the pointer.
    return int(reinterpret_cast<std::intptr_t>(BIO_get_data(bio)));
}

bool wouldBlock()
{
    // EINTR counts as a retry too, so an interrupted call is tried again on the next socket event
    // rather than failing the connection.
    return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
}

int socketWrite(BIO* bio, const char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const ssize_t sent = ::send(descriptorOf(bio), data, size_t(length), MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent < 0 && wouldBlock())
        BIO_set_retry_write(bio);
    return int(sent);
}

int socketRead(BIO* bio, char* data, int length)
{
    BIO_clear_retry_flags(bio);
    const ssize_t got = ::recv(descriptorOf(bio), data, size_t(length), MSG_DONTWAIT);
    if (got < 0 && wouldBlock())
        BIO_set_retry_read(bio);
    else if (got == 0)
        BIO_set_flags(bio, BIO_FLAGS_IN_EOF);
    return int(got);
}

long socketControl(BIO* bio, int command, long, void*)
{
    switch (command) {
    case BIO_CTRL_FLUSH: return 1;
    // Lets OpenSSL tell a peer that closed without close_notify from one that failed.
    case BIO_CTRL_EOF: return BIO_test_flags(bio, BIO_FLAGS_IN_EOF) != 0;
    // Unhandled commands answer 0; this BIO buffers nothing of its own.
    default: return 0;
    }
}

int socketCreate(BIO* bio)
{
    // OpenSSL refuses reads and writes on a BIO that is not marked initialised.
    BIO_set_init(bio, 1);
    return 1;
}

const BIO_METHOD* socketMethod()
{
    static BIO_METHOD* const method = [] {
        // Built once for the process and never freed; BIO_get_new_index gives the method a type
        // number of its own.
        BIO_METHOD* m = BIO_meth_new(BIO_get_new_index() | BIO_TYPE_SOURCE_SINK, "couchwave socket");
        BIO_meth_set_write(m, socketWrite);
        BIO_meth_set_read(m, socketRead);
        BIO_meth_set_ctrl(m, socketControl);
        BIO_meth_set_create(m, socketCreate);
        return m;
    }();
    return method;
}

} // namespace

BIO* newTlsSocketBio(int descriptor)
{
    BIO* bio = BIO_new(socketMethod());
    // On allocation failure the null BIO is returned to the caller.
    if (bio)
        BIO_set_data(bio, reinterpret_cast<void*>(std::intptr_t(descriptor)));
    return bio;
}

} // namespace couchwave
