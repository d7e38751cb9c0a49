#pragma once

#include <QByteArray>
#include <QObject>
#include <QSocketNotifier>
#include <QString>

#include <memory>

using SSL = struct ssl_st;

namespace couchwave {

class ServerTlsContext;

// The server side of one TLS connection on an accepted, non-blocking socket, driven by the
// event loop: nothing here waits. The TLS session is made only when the peer's first bytes
// arrive, so that a socket that never speaks costs no TLS work. What the peer sends is
// decrypted into a bounded buffer; once it is full, nothing more is read until some is taken.
class TlsStream : public QObject
{
    Q_OBJECT
public:
    // Owns the descriptor from here on.
    TlsStream(int descriptor, std::shared_ptr<const ServerTlsContext> context, qint64 readBufferBytes,
              QObject* parent = nullptr);
    ~TlsStream() override;

    // Whether the peer has sent anything yet (the handshake has begun).
    bool hasBegun() const { return m_state != State::Silent; }
    bool isEncrypted() const { return m_state == State::Open; }
    // The lower-case hex SHA-1 of the client certificate's DER; empty when none was
    // presented. Taken from the certificate the handshake already decoded.
    QString peerFingerprint() const;
    // Why the stream failed, for the log; empty when the peer simply closed.
    QString errorString() const { return m_error; }

    qint64 bytesAvailable() const { return m_input.size(); }
    // Moves everything buffered into `into` (emptied first) and keeps `into`'s storage for
    // what comes next, so that a connection reading request after request allocates nothing.
    void readAll(QByteArray& into);
    void write(const QByteArray& bytes);
    qint64 bytesToWrite() const { return m_output.size(); }

    // Once everything written is out: close_notify, then the descriptor closes and closed()
    // follows.
    void close();
    // Once everything written is out: close_notify and the end of our direction alone. What
    // the peer still sends is dropped undecrypted and counted.
    void endSending();
    qint64 droppedBytes() const { return m_dropped; }
    // Closes at once; no signal follows.
    void abort();

Q_SIGNALS:
    void encrypted();
    void readyRead();
    // The stream is over: the peer closed or reset, the handshake or a record failed, or a
    // close() finished.
    void closed();

private:
    enum class State { Silent, Handshake, Open, Done };

    void onReadable();
    void onWritable();
    void handshake();
    void readMore();
    void resumeReading();
    void drain();
    void flush();
    // SSL_write of as much as the socket takes now: how much that was, or -1 when the stream
    // failed.
    qint64 send(const char* data, qint64 size);
    void afterWritten();
    // An SSL call that did not complete: waits for the socket or ends the stream.
    bool retryLater(int result, bool* wantsWrite);
    void fail(const QString& error);
    void end();
    void closeDescriptor();

    int m_descriptor;
    std::shared_ptr<const ServerTlsContext> m_context;
    qint64 m_readBufferBytes;
    SSL* m_ssl = nullptr;
    QSocketNotifier m_readable;
    QSocketNotifier m_writable;
    State m_state = State::Silent;
    QByteArray m_input;
    QByteArray m_output;
    bool m_readWantsWrite = false;
    bool m_closeWhenWritten = false;
    bool m_endWhenWritten = false;
    bool m_draining = false;
    qint64 m_dropped = 0;
    QString m_error;
};

} // namespace couchwave
