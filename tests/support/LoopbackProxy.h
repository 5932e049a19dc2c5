#pragma once
// An HTTP proxy on 127.0.0.1 for the tests of clients behind one: it opens
// tunnels (CONNECT) to ports of the loopback address only, one connection at
// a time, and keeps the head of every request it gets.
#include "LoopbackSocket.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace korvo::testsupport {

class LoopbackProxy {
public:
    // With `authorization` (the whole value, "Basic ..."), a request that does
    // not carry it in Proxy-Authorization gets 407.
    explicit LoopbackProxy(std::string authorization = {}) : authorization_(std::move(authorization))
    {
        fd_ = ListenOnLoopback(16, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackProxy()
    {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    LoopbackProxy(const LoopbackProxy&) = delete;
    LoopbackProxy& operator=(const LoopbackProxy&) = delete;

    int Port() const { return port_; }
    std::vector<std::string> Heads()
    {
        std::lock_guard<std::mutex> g(m_);
        return heads_;
    }

private:
    static void sendAll(int fd, const std::string& s)
    {
        for (size_t off = 0; off < s.size();) {
            ssize_t n = ::send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
            if (n <= 0) return;
            off += static_cast<size_t>(n);
        }
    }

    void serve()
    {
        // Bounded: at most 100 connections, and the loop ends when the test ends.
        for (int n = 0; n < 100 && !stop_;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0) continue;
            int c = ::accept(fd_, nullptr, nullptr);
            if (c < 0) continue;
            ++n;
            timeval tv{5, 0};
            ::setsockopt(c, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            one(c);
            ::close(c);
        }
    }

    void one(int c)
    {
        std::string buf;
        char tmp[16384];
        size_t he;
        while ((he = buf.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            if (n <= 0 || buf.size() > 65536) return;
            buf.append(tmp, static_cast<size_t>(n));
        }
        const std::string head = buf.substr(0, he);
        {
            std::lock_guard<std::mutex> g(m_);
            heads_.push_back(head);
        }
        const std::string prefix = "CONNECT 127.0.0.1:";
        if (head.rfind(prefix, 0) != 0) return sendAll(c, "HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\n\r\n");
        if (!authorization_.empty() &&
            (head + "\r\n").find("\r\nProxy-Authorization: " + authorization_ + "\r\n") == std::string::npos)
            return sendAll(c, "HTTP/1.1 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic realm=\"teste\"\r\n"
                              "Content-Length: 0\r\n\r\n");
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(static_cast<uint16_t>(std::stoi(head.substr(prefix.size()))));
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0 || ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
            if (s >= 0) ::close(s);
            return sendAll(c, "HTTP/1.1 502 Bad Gateway\r\nContent-Length: 0\r\n\r\n");
        }
        sendAll(c, "HTTP/1.1 200 Connection established\r\n\r\n");
        sendAll(s, buf.substr(he + 4));
        // Both ways until either side ends.
        for (bool open = true; open && !stop_;) {
            pollfd p[2] = {{c, POLLIN, 0}, {s, POLLIN, 0}};
            if (::poll(p, 2, 50) <= 0) continue;
            for (int i = 0; i < 2 && open; ++i) {
                if (!p[i].revents) continue;
                ssize_t n = ::recv(p[i].fd, tmp, sizeof tmp, 0);
                if (n <= 0) open = false;
                else sendAll(p[1 - i].fd, std::string(tmp, static_cast<size_t>(n)));
            }
        }
        ::close(s);
    }

    std::string authorization_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex m_;
    std::vector<std::string> heads_;
};

} // namespace korvo::testsupport
