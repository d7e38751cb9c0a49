/*
 * TlsLoadClient owns one OpenSSL client context, and every TlsLoadConnection borrows it by
 * reference, so the client must outlive its connections. A connection gets a TCP socket from
 * connectLoopback, then runs the TLS handshake on it in open(). After that, exchange() can be
 * called any number of times on the same connection. Any failure closes the connection, and open()
 * must be called again before the next exchange().
 */
#pragma once

// A load client for HTTPS servers on loopback, written on OpenSSL with blocking sockets so
// that it costs the measured server as little as possible and drives any server (ours or
// the anchor) the same way: one shared client context presenting a certificate, full
// handshakes only (no session reuse), requests with a Content-Length-delimited answer.

#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <string>

namespace couchwave::bench {

class TlsLoadClient
{
public:
    // The certificate and key are parsed from the PEM texts and handed to the context, which keeps
    // its own references. That is why the local X509, key and BIO objects are freed here.
    TlsLoadClient(const std::string& certificatePem, const std::string& keyPem)
        : m_context(SSL_CTX_new(TLS_client_method()))
    {
        SSL_CTX_set_min_proto_version(m_context, TLS1_2_VERSION);
        // The server's certificate is not checked. Tickets and the session cache are off, so every
        // open() performs a full handshake.
        SSL_CTX_set_verify(m_context, SSL_VERIFY_NONE, nullptr);
        SSL_CTX_set_options(m_context, SSL_OP_NO_TICKET);
        SSL_CTX_set_session_cache_mode(m_context, SSL_SESS_CACHE_OFF);
        BIO* certificate = BIO_new_mem_buf(certificatePem.data(), int(certificatePem.size()));
        BIO* key = BIO_new_mem_buf(keyPem.data(), int(keyPem.size()));
        X509* x509 = PEM_read_bio_X509(certificate, nullptr, nullptr, nullptr);
        EVP_PKEY* pkey = PEM_read_bio_PrivateKey(key, nullptr, nullptr, nullptr);
        SSL_CTX_use_certificate(m_context, x509);
        SSL_CTX_use_PrivateKey(m_context, pkey);
        X509_free(x509);
        EVP_PKEY_free(pkey);
        BIO_free(certificate);
        BIO_free(key);
    }
    ~TlsLoadClient() { SSL_CTX_free(m_context); }
    TlsLoadClient(const TlsLoadClient&) = delete;
    TlsLoadClient& operator=(const TlsLoadClient&) = delete;

    SSL_CTX* context() const { return m_context; }


private:
    SSL_CTX* m_context;
};

// A TCP socket to 127.0.0.1:port, from `from` when given; -1 on failure.
inline int connectLoopback(int port, const char* from = nullptr)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return -1;
    if (from) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, from, &local.sin_addr);
        // A source address is bound with port 0, so the kernel still picks the local port.
        if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0) {
            ::close(fd);
            return -1;
        }
    }
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(uint16_t(port));
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer)) != 0) {
        ::close(fd);
        return -1;
    }
    // Requests are small writes, so Nagle's delay is switched off.
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
    return fd;
}

// One keep-alive connection. Every call is blocking; a failure leaves it closed.
class TlsLoadConnection
{
public:
    explicit TlsLoadConnection(const TlsLoadClient& client) : m_client(client) {}
    ~TlsLoadConnection() { close(); }
    TlsLoadConnection(const TlsLoadConnection&) = delete;
    TlsLoadConnection& operator=(const TlsLoadConnection&) = delete;

    bool isOpen() const { return m_ssl != nullptr; }

    bool open(int port, const char* from = nullptr, int timeoutMs = 5'000)
    {
        // Whatever was open before is dropped first, so open() also serves to reconnect after a
        // failure.
        close();
        m_fd = connectLoopback(port, from);
        if (m_fd < 0)
            return false;
        // A timeout of 5000 ms becomes {5 s, 0 µs}, and 1500 ms becomes {1 s, 500000 µs}. Blocking
        // reads and writes then fail instead of hanging.
        timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof(limit));
        ::setsockopt(m_fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof(limit));
        m_ssl = SSL_new(m_client.context());
        SSL_set_fd(m_ssl, m_fd);
        if (SSL_connect(m_ssl) != 1) {
            ERR_clear_error();
            close();
            return false;
        }
        return true;
    }

    // Sends the request and reads one answer; its status, or 0 on failure.
    int exchange(const std::string& request)
    {
        if (!m_ssl || SSL_write(m_ssl, request.data(), int(request.size())) <= 0)
            return fail();
        // Each answer starts from an empty buffer, so any bytes read past the previous answer are
        // dropped.
        m_buffer.clear();
        size_t headEnd = std::string::npos;
        while ((headEnd = m_buffer.find("\r\n\r\n")) == std::string::npos)
            if (!readMore())
                return fail();
        const size_t length = contentLength(m_buffer.substr(0, headEnd));
        // The head ends 4 bytes past headEnd, at the end of "\r\n\r\n". The body must fill
        // Content-Length bytes after that, and a missing header means 0.
        while (m_buffer.size() < headEnd + 4 + length)
            if (!readMore())
                return fail();
        // The status is read at offset 9, just past "HTTP/1.1 ". For "HTTP/1.1 200 OK" this yields
        // 200.
        return std::atoi(m_buffer.c_str() + 9);
    }

    void close()
    {
        if (m_ssl)
            SSL_free(m_ssl);
        if (m_fd >= 0)
            ::close(m_fd);
        m_ssl = nullptr;
        m_fd = -1;
    }

private:
    bool readMore()
    {
        char chunk[16 * 1024];
        const int got = SSL_read(m_ssl, chunk, sizeof(chunk));
        if (got <= 0)
            return false;
        m_buffer.append(chunk, size_t(got));
        return true;
    }

    int fail()
    {
        // The thread's OpenSSL error queue is emptied, so stale errors do not reach later calls.
        ERR_clear_error();
        close();
        return 0;
    }

    static size_t contentLength(const std::string& head)
    {
        // Only lines after the status line are checked, and the name is matched in any case. The
        // offset +17 skips the CRLF and the 15 characters of "content-length:", and strtoull skips
        // leading spaces. So "Content-Length: 12" gives 12.
        for (size_t at = head.find("\r\n"); at != std::string::npos; at = head.find("\r\n", at + 2)) {
            if (strncasecmp(head.c_str() + at + 2, "content-length:", 15) == 0)
                return size_t(std::strtoull(head.c_str() + at + 17, nullptr, 10));
        }
        return 0;
    }

    const TlsLoadClient& m_client;
    int m_fd = -1;
    SSL* m_ssl = nullptr;
    std::string m_buffer;
};

} // namespace couchwave::bench
