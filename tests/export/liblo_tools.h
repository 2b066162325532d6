#pragma once

// liblo's tools as a client and a server written by others: oscsend run to the end, oscdump on a
// port of its own with its printed lines read through a pipe. The tests skip with a message when
// the tools (liblo-tools) are not installed.

#include <chrono>
#include <cstdlib>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/export/loopback_socket.h"

extern char** environ;

namespace orvanta::sequence::testing {

inline bool onPath(const std::string& program)
{
    const char* path = std::getenv("PATH");
    std::stringstream folders(path ? path : "");
    for (std::string folder; std::getline(folders, folder, ':');)
        if (!folder.empty() && ::access((folder + "/" + program).c_str(), X_OK) == 0)
            return true;
    return false;
}

// Starts a program with its arguments; its standard output goes to outFd when that is given.
inline pid_t start(const std::vector<std::string>& command, int outFd = -1)
{
    std::vector<char*> argv;
    for (const std::string& a : command)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (outFd >= 0)
        posix_spawn_file_actions_adddup2(&actions, outFd, STDOUT_FILENO);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

inline int run(const std::vector<std::string>& command)
{
    const pid_t pid = start(command);
    int status = -1;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// liblo's oscdump on a port of its own, its printed lines read through a pipe.
class Oscdump {
public:
    Oscdump()
    {
        // A port that was free a moment ago.
        {
            LoopbackSocket probe;
            m_port = probe.port();
        }
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        m_read = fds[0];
        m_pid = start({"oscdump", "-L", std::to_string(m_port)}, fds[1]);
        ::close(fds[1]);
    }
    ~Oscdump()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_read >= 0)
            ::close(m_read);
    }
    Oscdump(const Oscdump&) = delete;
    Oscdump& operator=(const Oscdump&) = delete;

    bool isRunning() const { return m_pid > 0; }
    sockaddr_in address() const
    {
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = htons(m_port);
        return a;
    }

    // The next printed line without its leading time tag, or nothing within the timeout.
    std::optional<std::string> line(std::chrono::milliseconds timeout)
    {
        const auto end = std::chrono::steady_clock::now() + timeout;
        for (;;) {
            if (const auto newline = m_buffer.find('\n'); newline != std::string::npos) {
                std::string text = m_buffer.substr(0, newline);
                m_buffer.erase(0, newline + 1);
                const auto space = text.find(' ');
                return space == std::string::npos ? text : text.substr(space + 1);
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            pollfd p{m_read, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&p, 1, int(left.count())) <= 0)
                return std::nullopt;
            char chunk[4096];
            const ssize_t got = ::read(m_read, chunk, sizeof chunk);
            if (got <= 0)
                return std::nullopt;
            m_buffer.append(chunk, std::size_t(got));
        }
    }

private:
    std::uint16_t m_port = 0;
    int m_read = -1;
    pid_t m_pid = -1;
    std::string m_buffer;
};

} // namespace orvanta::sequence::testing
