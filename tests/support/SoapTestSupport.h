#pragma once
// Helpers of the SOAP tests: a canonical form of XML for comparisons and a
// one-shot HTTP server on the loopback address.
#include "LoopbackSocket.h"

#include <QXmlStreamReader>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace korvo::testsupport {

// One line per start element ("<{ns}name a=v ..."), text and end element;
// namespace declarations and prefixes do not matter.
inline std::string CanonicalXml(const std::string& xml)
{
    QXmlStreamReader r(QString::fromStdString(xml));
    std::string out;
    while (!r.atEnd()) {
        r.readNext();
        if (r.isStartElement()) {
            out += "<{" + r.namespaceUri().toString().toStdString() + "}" + r.name().toString().toStdString();
            std::vector<std::string> attrs;
            for (const auto& a : r.attributes())
                attrs.push_back("{" + a.namespaceUri().toString().toStdString() + "}" + a.name().toString().toStdString() +
                                "=" + a.value().toString().toStdString());
            std::sort(attrs.begin(), attrs.end());
            for (const auto& a : attrs) out += " " + a;
            out += "\n";
        } else if (r.isCharacters() && !r.isWhitespace()) {
            out += "  " + r.text().toString().toStdString() + "\n";
        } else if (r.isEndElement()) {
            out += ">\n";
        }
    }
    if (r.hasError()) throw std::runtime_error("bad XML: " + r.errorString().toStdString() + "\n" + xml);
    return out;
}

// Accepts one connection, reads the request head, then sends the parts given,
// pausing between them; stops at the first failed send. With `reset` the
// connection ends with a reset instead of an orderly close.
class ScriptedServer {
public:
    ScriptedServer(std::vector<std::string> parts, int pauseMs, bool reset = false)
        : parts_(std::move(parts)), pauseMs_(pauseMs), reset_(reset)
    {
        fd_ = ListenOnLoopback(1, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~ScriptedServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    std::string Url(const std::string& path = "/x") const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

private:
    void serve()
    {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string req;
        char tmp[4096];
        while (req.find("\r\n\r\n") == std::string::npos) {
            ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            if (n <= 0) break;
            req.append(tmp, static_cast<size_t>(n));
        }
        for (const auto& p : parts_) {
            if (::send(c, p.data(), p.size(), MSG_NOSIGNAL) < 0) break;
            if (pauseMs_) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs_));
        }
        if (reset_) {
            linger l{1, 0};
            ::setsockopt(c, SOL_SOCKET, SO_LINGER, &l, sizeof l);
        }
        ::close(c);
    }
    std::vector<std::string> parts_;
    int pauseMs_;
    bool reset_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// Accepts one connection on 127.0.0.1, keeps the request and answers with the reply given.
class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(std::string reply) : reply_(std::move(reply))
    {
        fd_ = ListenOnLoopback(1, port_);
        thread_ = std::thread([this] { serve(); });
    }
    ~LoopbackHttpServer()
    {
        ::shutdown(fd_, SHUT_RDWR);
        if (thread_.joinable()) thread_.join();
        ::close(fd_);
    }
    std::string Url(const std::string& path = "/Cargas.svc") const
    {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // Waits for the exchange to end, then gives the request's header and body.
    void Join() { if (thread_.joinable()) thread_.join(); }
    std::string RequestHead, RequestBody;
    std::string Header(const std::string& name) const
    {
        std::string h = "\r\n" + lower(name) + ":";
        std::string head = lower(RequestHead);
        size_t p = head.find(h);
        if (p == std::string::npos) return {};
        size_t s = p + h.size();
        size_t e = RequestHead.find("\r\n", s);
        std::string v = RequestHead.substr(s, e - s);
        v.erase(0, v.find_first_not_of(' '));
        return v;
    }

private:
    static std::string lower(std::string s)
    {
        for (auto& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    }
    void serve()
    {
        int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        std::string buf;
        char tmp[4096];
        size_t he;
        while ((he = buf.find("\r\n\r\n")) == std::string::npos) {
            ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            if (n <= 0) { ::close(c); return; }
            buf.append(tmp, static_cast<size_t>(n));
        }
        RequestHead = buf.substr(0, he);
        std::string cl = Header("Content-Length");
        size_t len = cl.empty() ? 0 : std::stoul(cl);
        std::string body = buf.substr(he + 4);
        while (body.size() < len) {
            ssize_t n = ::recv(c, tmp, sizeof tmp, 0);
            if (n <= 0) break;
            body.append(tmp, static_cast<size_t>(n));
        }
        RequestBody = body;
        size_t off = 0;
        while (off < reply_.size()) {
            ssize_t n = ::send(c, reply_.data() + off, reply_.size() - off, MSG_NOSIGNAL);
            if (n <= 0) break;
            off += static_cast<size_t>(n);
        }
        ::close(c);
    }
    std::string reply_;
    int fd_ = -1;
    int port_ = 0;
    std::thread thread_;
};

// An HTTP reply carrying a SOAP envelope.
inline std::string HttpReply(int status, const std::string& body, bool chunked = false)
{
    std::string head = "HTTP/1.1 " + std::to_string(status) + (status == 200 ? " OK" : " Internal Server Error") +
                       "\r\nContent-Type: text/xml; charset=utf-8\r\n";
    if (!chunked) return head + "Content-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
    std::string out = head + "Transfer-Encoding: chunked\r\n\r\n";
    for (size_t i = 0; i < body.size(); i += 100) {
        std::string part = body.substr(i, 100);
        char hex[16];
        std::snprintf(hex, sizeof hex, "%zx", part.size());
        out += std::string(hex) + "\r\n" + part + "\r\n";
    }
    return out + "0\r\n\r\n";
}

} // namespace korvo::testsupport
