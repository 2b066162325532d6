#pragma once

// A UDP socket of the test's own on 127.0.0.1, on a port the system picks: a laser server, or a
// server that answers a scan.

#include <chrono>
#include <cstdint>
#include <optional>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/export/idn_receiver.h"

namespace orvanta::sequence::testing {

class LoopbackSocket {
public:
    using Bytes = std::vector<std::uint8_t>;

    LoopbackSocket()
    {
        m_fd = ::socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
        socklen_t length = sizeof a;
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &length);
        m_port = ntohs(a.sin_port);
        // Room for the heaviest frames while the test looks elsewhere.
        const int size = 4 << 20;
        ::setsockopt(m_fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    }
    ~LoopbackSocket() { close(); }
    LoopbackSocket(const LoopbackSocket&) = delete;
    LoopbackSocket& operator=(const LoopbackSocket&) = delete;

    // Closes the port now: datagrams sent to it come back as ICMP port unreachable.
    void close()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }
    std::uint16_t port() const { return m_port; }

    // The next datagram and where it came from, or nothing within the timeout.
    std::optional<Bytes> receive(std::chrono::milliseconds timeout, sockaddr_in* from = nullptr)
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(timeout.count())) <= 0)
            return std::nullopt;
        Bytes buffer(65536);
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t got =
            ::recvfrom(m_fd, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&sender), &length);
        if (got < 0)
            return std::nullopt;
        buffer.resize(std::size_t(got));
        if (from)
            *from = sender;
        return buffer;
    }

    // Hands every datagram that comes within the timeout, and those right behind it, to the receiver.
    void receiveInto(IdnReceiver& receiver, std::chrono::milliseconds timeout)
    {
        while (const std::optional<Bytes> d = receive(timeout)) {
            receiver.take(*d);
            timeout = std::chrono::milliseconds(0);
        }
    }

    void sendTo(const Bytes& datagram, const sockaddr_in& to)
    {
        ::sendto(m_fd, datagram.data(), datagram.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }

private:
    int m_fd = -1;
    std::uint16_t m_port = 0;
};

} // namespace orvanta::sequence::testing
