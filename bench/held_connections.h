#pragma once

// The HTTPS benchmark's pressure cases: strangers that hold the server's places while a
// paired caller makes requests on fresh connections.

#include "bench_support.h"
#include "tls_load.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace couchwave::bench {

// Plain TCP sockets that never speak, from the given addresses, each reopened as soon as the
// server drops it.
class Flood
{
public:
    Flood(int port, const std::vector<std::string>& addresses, int perAddress)
        : m_port(port)
    {
        for (const std::string& address : addresses)
            for (int i = 0; i < perAddress; ++i)
                m_sockets.push_back({address, -1});
        m_thread = std::thread([this] { run(); });
    }
    ~Flood()
    {
        m_stop = true;
        m_thread.join();
        for (auto& socket : m_sockets)
            if (socket.fd >= 0)
                ::close(socket.fd);
    }
    long reopened() const { return m_reopened; }

private:
    struct Socket
    {
        std::string from;
        int fd;
    };

    void reopen(Socket& socket)
    {
        if (socket.fd >= 0)
            ::close(socket.fd);
        socket.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, socket.from.c_str(), &local.sin_addr);
        ::bind(socket.fd, reinterpret_cast<sockaddr*>(&local), sizeof(local));
        sockaddr_in peer{};
        peer.sin_family = AF_INET;
        peer.sin_port = htons(uint16_t(m_port));
        peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(socket.fd, reinterpret_cast<sockaddr*>(&peer), sizeof(peer));
        ++m_reopened;
    }

    void run()
    {
        for (auto& socket : m_sockets)
            reopen(socket);
        std::vector<pollfd> polled(m_sockets.size());
        while (!m_stop) {
            for (size_t i = 0; i < m_sockets.size(); ++i)
                polled[i] = {m_sockets[i].fd, POLLIN | POLLRDHUP, 0};
            if (::poll(polled.data(), polled.size(), 50) <= 0)
                continue;
            for (size_t i = 0; i < m_sockets.size(); ++i) {
                if (polled[i].revents == 0)
                    continue;
                char byte;
                const ssize_t got = ::recv(m_sockets[i].fd, &byte, 1, MSG_DONTWAIT);
                if (got == 0 || (got < 0 && errno != EAGAIN && errno != EWOULDBLOCK) || (polled[i].revents & (POLLHUP | POLLERR | POLLRDHUP)))
                    reopen(m_sockets[i]);
            }
        }
    }

    int m_port;
    std::vector<Socket> m_sockets;
    std::atomic<bool> m_stop{false};
    std::atomic<long> m_reopened{0};
    std::thread m_thread;
};

// A paired caller's fresh connections, one at a time with a pause between them: the latency
// of each (connect, handshake, request, answer) and how many got no answer.
struct Calls
{
    Latency latency;
    int refused = 0;
};

inline Calls pairedCalls(const TlsLoadClient& client, int port, const std::string& request, int count,
    std::chrono::milliseconds pause)
{
    std::vector<qint64> nanos;
    int refused = 0;
    for (int i = 0; i < count; ++i) {
        TlsLoadConnection connection(client);
        const auto start = std::chrono::steady_clock::now();
        if (connection.open(port, nullptr, 5'000) && connection.exchange(request) == 200)
            nanos.push_back(std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count());
        else
            ++refused;
        std::this_thread::sleep_for(pause);
    }
    return {latencyOf(std::move(nanos)), refused};
}

// A paired caller's requests, each on a new connection, while the flood holds its slots. It
// lasts longer than the server's handshake limit, so the flood is also dropped and reconnects.
inline void pressure(const TlsLoadClient& client, int port, const std::string& request)
{
    constexpr int kAddresses = 20;
    constexpr int kSockets = 300;
    constexpr int kCalls = 30;
    std::vector<std::string> addresses;
    for (int a = 0; a < kAddresses; ++a)
        addresses.push_back("127.0.0." + std::to_string(11 + a));
    Flood flood(port, addresses, kSockets / kAddresses);
    std::this_thread::sleep_for(std::chrono::seconds(1));
    const Calls calls = pairedCalls(client, port, request, kCalls, std::chrono::milliseconds(250));
    std::printf("pressure: %d sockets from %d addresses (%ld opened), a paired caller's %d requests:\n"
                "  p50 %.3f ms   p99 %.3f ms   refused %d   (target: none refused, p50 under 100 ms)\n",
                kSockets, kAddresses, flood.reopened(), kCalls, calls.latency.p50Ms, calls.latency.p99Ms, calls.refused);
}

// Keep-alive connections from 9 addresses, 32 each (more than the server's 256 places), that
// each repeat a request every few seconds on the connection they hold, as a client that asks
// every 30 s does; a paired caller's fresh connections beside them, and alone.
inline void heldKeepAlive(const TlsLoadClient& client, int port, const std::string& request)
{
    constexpr int kAddresses = 9;
    constexpr int kPerAddress = 32;
    constexpr int kCalls = 30;
    constexpr auto kRepeat = std::chrono::seconds(3);
    const Calls alone = pairedCalls(client, port, request, kCalls, std::chrono::milliseconds(100));

    std::vector<std::unique_ptr<TlsLoadConnection>> holders;
    for (int a = 0; a < kAddresses; ++a) {
        const std::string from = "127.0.0." + std::to_string(51 + a);
        for (int i = 0; i < kPerAddress; ++i) {
            auto holder = std::make_unique<TlsLoadConnection>(client);
            if (holder->open(port, from.c_str()) && holder->exchange(request) == 200)
                holders.push_back(std::move(holder));
        }
    }
    std::atomic<bool> stop{false};
    std::atomic<long> repeats{0};
    std::thread repeating([&] {
        while (!stop) {
            const auto roundStart = std::chrono::steady_clock::now();
            for (auto& holder : holders) {
                if (stop)
                    break;
                // A holder whose place was given away stays away, as a client that asks
                // again only in 30 s does.
                if (holder->isOpen() && holder->exchange(request) == 200)
                    ++repeats;
                std::this_thread::sleep_for(kRepeat / (kAddresses * kPerAddress));
            }
            std::this_thread::sleep_until(roundStart + kRepeat);
        }
    });
    const Calls held = pairedCalls(client, port, request, kCalls, std::chrono::milliseconds(100));
    stop = true;
    repeating.join();
    const long still = std::count_if(holders.begin(), holders.end(), [](const auto& h) { return h->isOpen(); });
    std::printf("held keep-alive: %d connections from %d addresses (%zu answered, %ld still held, %ld repeats),\n"
                "  a paired caller's %d fresh connections: p50 %.3f ms (alone %.3f ms, ratio %.2f)   refused %d (alone %d)\n"
                "  (target: none refused, p50 within 2x alone)\n",
                kAddresses * kPerAddress, kAddresses, holders.size(), still, repeats.load(), kCalls, held.latency.p50Ms,
                alone.latency.p50Ms, alone.latency.p50Ms > 0 ? held.latency.p50Ms / alone.latency.p50Ms : 0,
                held.refused, alone.refused);
}

} // namespace couchwave::bench
