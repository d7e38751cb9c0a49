/*
 * Drives the server side of one TLS connection from two socket notifiers through four states. It
 * stays Silent until the first readable event creates the SSL object, and is in Handshake until
 * SSL_do_handshake succeeds. While Open, records are read into m_input and written from m_output.
 * Every SSL call that cannot finish goes through retryLater, which either waits, arming the write
 * notifier for WANT_WRITE, or ends the stream. close() and endSending() act only once m_output is
 * empty, through afterWritten. end() sets Done and queues closed(); abort() sets Done without a
 * signal.
 */
#include "net/tls_stream.h"

#include "core/certificate_fingerprint.h"
#include "net/server_tls_context.h"
#include "net/tls_socket_bio.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace couchwave {

namespace {

// 16 KiB is the largest plaintext one TLS record carries, so one SSL_read call can take a whole
// record.
constexpr qint64 kReadChunk = 16 * 1024;
// Reads of dropped bytes in one pass of the event loop, so that one fast sender cannot hold it.
constexpr int kDropReadsPerPass = 16;

QString takeSslError()
{
    // Only the oldest queued error is reported; the rest are cleared so a later call is not blamed
    // for them. With nothing queued, the failure came from the socket and errno names it.
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return QStringLiteral("connection failed (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
    char text[256] = "";
    ERR_error_string_n(code, text, sizeof(text));
    return QString::fromLatin1(text);
}

bool isPeerClose(int error)
{
    // close_notify was received: an orderly end.
    if (error == SSL_ERROR_ZERO_RETURN)
        return true;
    // A peer that closes or resets without close_notify.
    const unsigned long code = ERR_peek_error();
    if (error == SSL_ERROR_SSL && ERR_GET_REASON(code) == SSL_R_UNEXPECTED_EOF_WHILE_READING)
        return true;
    // SSL_ERROR_SYSCALL with an empty error queue is a socket-level end: errno 0 for plain EOF,
    // ECONNRESET or EPIPE for a reset. These end the stream without an error text.
    return error == SSL_ERROR_SYSCALL && code == 0 && (errno == 0 || errno == ECONNRESET || errno == EPIPE);
}

} // namespace

TlsStream::TlsStream(int descriptor, std::shared_ptr<const ServerTlsContext> context, qint64 readBufferBytes,
                     QObject* parent)
    : QObject(parent)
    , m_descriptor(descriptor)
    , m_context(std::move(context))
    , m_readBufferBytes(readBufferBytes)
    , m_readable(descriptor, QSocketNotifier::Read)
    , m_writable(descriptor, QSocketNotifier::Write)
{
    // The write notifier stays off until an SSL call asks for writability. A socket is almost
    // always writable, so leaving it on would fire on every loop pass.
    m_writable.setEnabled(false);
    connect(&m_readable, &QSocketNotifier::activated, this, &TlsStream::onReadable);
    connect(&m_writable, &QSocketNotifier::activated, this, &TlsStream::onWritable);
}

TlsStream::~TlsStream()
{
    closeDescriptor();
    // SSL_free accepts null, for a stream destroyed while still Silent.
    SSL_free(m_ssl);
}

QString TlsStream::peerFingerprint() const
{
    // There is no SSL object while the stream is Silent, and no certificate when the client sent
    // none; both give an empty string. The first i2d_X509 call, with no output pointer, only
    // measures the DER length.
    X509* certificate = m_ssl ? SSL_get0_peer_certificate(m_ssl) : nullptr;
    const int length = certificate ? i2d_X509(certificate, nullptr) : 0;
    if (length <= 0)
        return QString();
    QByteArray der(length, Qt::Uninitialized);
    auto* at = reinterpret_cast<unsigned char*>(der.data());
    // The second call writes the DER and advances `at`. A length that differs from the measured
    // one means the encoding failed.
    if (i2d_X509(certificate, &at) != length)
        return QString();
    return derFingerprint(der);
}

void TlsStream::readAll(QByteArray& into)
{
    // truncate keeps into's capacity; after the swap that storage becomes m_input for the next
    // reads.
    into.truncate(0);
    std::swap(into, m_input);
    // Taking the bytes frees the buffer, so reading that readMore paused on a full buffer can
    // restart.
    resumeReading();
}

void TlsStream::resumeReading()
{
    if (m_state == State::Open && !m_draining && !m_readable.isEnabled()) {
        m_readable.setEnabled(true);
        // Decrypted bytes may wait inside the TLS session, where no socket event announces them.
        QMetaObject::invokeMethod(this, &TlsStream::readMore, Qt::QueuedConnection);
    }
}

void TlsStream::write(const QByteArray& bytes)
{
    // Writes after close(), endSending() or the end of the stream are dropped.
    if (m_state != State::Open || m_draining || m_closeWhenWritten)
        return;
    // Bytes already wait in the queue: appending keeps them in order, and flush then tries the
    // whole queue.
    if (!m_output.isEmpty()) {
        m_output += bytes;
        return flush();
    }
    // Nothing queued: the bytes go out from where they are, and only what the socket does
    // not take yet is kept.
    const qint64 sent = send(bytes.constData(), bytes.size());
    if (sent < 0)
        return;
    // For example, if 100 000 bytes are given and 60 000 are taken, the last 40 000 stay in
    // m_output until the write notifier calls flush.
    if (sent < bytes.size())
        m_output = bytes.mid(sent);
    else
        afterWritten();
}

void TlsStream::close()
{
    // A stream that is not Open (Silent, in handshake, or Done) ends at once; end ignores a stream
    // already Done.
    if (m_state != State::Open)
        return end();
    // The flag is set first, because afterWritten (now, or when the queue empties) does the
    // shutdown and end.
    m_closeWhenWritten = true;
    if (m_output.isEmpty())
        afterWritten();
}

void TlsStream::endSending()
{
    if (m_state != State::Open)
        return end();
    // From here the peer's bytes bypass TLS: drain reads and drops them raw, and decrypted input
    // not yet taken is discarded. Reading is re-enabled even if it was paused on a full buffer, so
    // the peer's bytes keep being consumed.
    m_draining = true;
    m_endWhenWritten = true;
    m_input.clear();
    m_readable.setEnabled(true);
    if (m_output.isEmpty())
        afterWritten();
}

void TlsStream::abort()
{
    m_state = State::Done;
    closeDescriptor();
}

void TlsStream::onReadable()
{
    switch (m_state) {
    case State::Silent: {
        // The SSL object comes from the shared context only now. SSL_set_bio hands it ownership of
        // the one BIO used in both directions, so SSL_free releases it.
        m_ssl = SSL_new(m_context->native());
        BIO* bio = m_ssl ? newTlsSocketBio(m_descriptor) : nullptr;
        if (!bio)
            return fail(takeSslError());
        SSL_set_bio(m_ssl, bio, bio);
        SSL_set_accept_state(m_ssl);
        // Answers go out whole in one write each; waiting for more would only add latency.
        const int one = 1;
        ::setsockopt(m_descriptor, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        m_state = State::Handshake;
        // The readable event that got here carries the client's first handshake bytes, so the
        // handshake starts now.
        return handshake();
    }
    case State::Handshake: return handshake();
    case State::Open: return m_draining ? drain() : readMore();
    case State::Done: return;
    }
}

void TlsStream::onWritable()
{
    // Each wait for writability is armed again by retryLater when it is needed.
    m_writable.setEnabled(false);
    if (m_state == State::Handshake)
        return handshake();
    if (m_state != State::Open)
        return;
    // A read that stopped because SSL_read had to write first is retried before anything else.
    // readMore can end the stream, hence the state check before flush.
    if (std::exchange(m_readWantsWrite, false))
        readMore();
    if (m_state == State::Open)
        flush();
}

void TlsStream::handshake()
{
    // Stale errors are cleared so that SSL_get_error in retryLater judges this call alone.
    ERR_clear_error();
    const int result = SSL_do_handshake(m_ssl);
    if (result != 1) {
        bool wantsWrite = false;
        // The flag is not kept: retryLater has already armed the write notifier, and onWritable
        // calls handshake while the state is Handshake.
        retryLater(result, &wantsWrite);
        return;
    }
    m_state = State::Open;
    // A slot on encrypted() may close or abort the stream, so reading continues only if it is
    // still Open.
    Q_EMIT encrypted();
    if (m_state == State::Open)
        readMore();
}

void TlsStream::readMore()
{
    if (m_state != State::Open || m_draining)
        return;
    bool got = false;
    char chunk[kReadChunk];
    // Reading fills m_input up to m_readBufferBytes. For example, with a limit of 40 000 and 30
    // 000 buffered, room is min(16 384, 10 000) = 10 000.
    while (m_input.size() < m_readBufferBytes) {
        const qint64 room = std::min(kReadChunk, m_readBufferBytes - m_input.size());
        ERR_clear_error();
        const int result = SSL_read(m_ssl, chunk, int(room));
        if (result > 0) {
            m_input.append(chunk, result);
            got = true;
            // Nothing more inside the session: whatever comes later is announced by the socket,
            // so no read is spent on learning that nothing is there yet.
            if (result < room && !SSL_has_pending(m_ssl))
                break;
            continue;
        }
        // m_readWantsWrite makes onWritable retry the read once the socket can take data.
        retryLater(result, &m_readWantsWrite);
        break;
    }
    if (m_state == State::Open)
        m_readable.setEnabled(m_input.size() < m_readBufferBytes);
    if (got)
        Q_EMIT readyRead();
}

void TlsStream::drain()
{
    char scratch[16 * 1024];
    const qint64 before = m_dropped;
    for (int i = 0; i < kDropReadsPerPass; ++i) {
        // Raw bytes are read and dropped undecrypted, at most 16 × 16 KiB a pass; the notifier
        // fires again for the rest.
        const ssize_t got = ::recv(m_descriptor, scratch, sizeof(scratch), MSG_DONTWAIT);
        if (got > 0) {
            m_dropped += got;
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            break;
        // EOF or any other socket error ends the stream.
        end();
        break;
    }
    // readyRead here reports progress in droppedBytes(); m_input stays empty.
    if (m_dropped > before)
        Q_EMIT readyRead();
}

void TlsStream::flush()
{
    const qint64 sent = send(m_output.constData(), m_output.size());
    // On -1, retryLater has already ended the stream.
    if (sent < 0)
        return;
    // Only what went out is removed; the rest waits for the next writable event.
    m_output.remove(0, sent);
    if (m_output.isEmpty())
        afterWritten();
}

qint64 TlsStream::send(const char* data, qint64 size)
{
    qint64 sent = 0;
    while (sent < size) {
        ERR_clear_error();
        // Each SSL_write call takes at most 1 MiB, so the length always fits its int; a 3 MiB
        // buffer takes three calls while the socket keeps up.
        const int result = SSL_write(m_ssl, data + sent, int(std::min<qint64>(size - sent, 1 << 20)));
        if (result <= 0) {
            bool wantsWrite = false;
            // Waiting for the socket: what was sent so far counts; the stream failed: nothing
            // more is to be done.
            return retryLater(result, &wantsWrite) ? sent : -1;
        }
        sent += result;
    }
    return sent;
}

void TlsStream::afterWritten()
{
    // exchange clears the flag, so close_notify and the write-side shutdown happen once. The
    // descriptor stays open so drain can keep reading.
    if (std::exchange(m_endWhenWritten, false)) {
        ERR_clear_error();
        SSL_shutdown(m_ssl);
        ::shutdown(m_descriptor, SHUT_WR);
    }
    if (m_closeWhenWritten) {
        ERR_clear_error();
        // close_notify goes out if the socket takes it now; its answer is not awaited before the
        // descriptor closes.
        SSL_shutdown(m_ssl);
        end();
    }
}

bool TlsStream::retryLater(int result, bool* wantsWrite)
{
    const int error = SSL_get_error(m_ssl, result);
    // Both wants count as waiting (true); only WANT_WRITE needs a notifier armed, since the write
    // notifier is off by default.
    if (error == SSL_ERROR_WANT_READ)
        return true;
    if (error == SSL_ERROR_WANT_WRITE) {
        *wantsWrite = true;
        m_writable.setEnabled(true);
        return true;
    }
    // A peer close ends the stream with no error text; any other failure keeps its text for
    // errorString().
    if (isPeerClose(error)) {
        ERR_clear_error();
        end();
    } else {
        fail(takeSslError());
    }
    return false;
}

void TlsStream::fail(const QString& error)
{
    // m_error is set before end(), so it is already there when the queued closed() arrives.
    m_error = error;
    end();
}

void TlsStream::end()
{
    if (m_state == State::Done)
        return;
    // Setting Done before closing makes end run once and stops every path that checks the state.
    m_state = State::Done;
    closeDescriptor();
    // Queued: a stream may end inside a call of its owner, which must not see it happen there.
    QMetaObject::invokeMethod(this, &TlsStream::closed, Qt::QueuedConnection);
}

void TlsStream::closeDescriptor()
{
    m_readable.setEnabled(false);
    m_writable.setEnabled(false);
    if (m_descriptor >= 0)
        ::close(m_descriptor);
    // -1 marks the descriptor closed, so the destructor after end() or abort() does not close it
    // again.
    m_descriptor = -1;
}

} // namespace couchwave
