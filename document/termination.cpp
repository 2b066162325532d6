/*
 * Turns a signal into an ordinary call through a socket pair: the handler writes a byte to one
 * end, and a notifier on the other end runs the callback from the event loop. The descriptors and
 * the flag are global because a signal handler gets no object, so only one instance can use them
 * at a time.
 */
#include "document/termination.h"

#include <atomic>
#include <csignal>

#include <QSocketNotifier>
#include <sys/socket.h>
#include <unistd.h>

namespace orvanta::document {

namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGUSR1, SIGALRM};

int g_wakeFds[2] = {-1, -1};
std::atomic<bool> g_requested = false;
// A signal handler may touch an atomic only if it takes no lock.
static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void onTerminationSignal(int signal)
{
    // Only async-signal-safe work here.
    if (g_requested.exchange(true)) {
        // The second: the default action, which ends the process once this handler returns.
        struct sigaction action {};
        action.sa_handler = SIG_DFL;
        sigemptyset(&action.sa_mask);
        ::sigaction(signal, &action, nullptr);
        ::raise(signal);
        return;
    }
    // The first: wake the event loop.
    const char byte = 1;
    [[maybe_unused]] const auto n = ::write(g_wakeFds[0], &byte, 1);
}

} // namespace

TerminationRequests::TerminationRequests(std::function<void()> onRequest, QObject* parent)
    : QObject(parent)
    , m_onRequest(std::move(onRequest))
{
    // Without the sockets no handler is installed, and the signals keep the action they had.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_wakeFds) != 0)
        return;
    g_requested = false;
    m_notifier = new QSocketNotifier(g_wakeFds[1], QSocketNotifier::Read, this);
    QObject::connect(m_notifier, &QSocketNotifier::activated, this, [this] {
        char byte;
        [[maybe_unused]] const auto n = ::read(g_wakeFds[1], &byte, 1);
        if (m_onRequest)
            m_onRequest();
    });
    // Installed last, since a signal may come at once and the handler needs the open sockets and
    // the cleared flag.
    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : kSignals)
        ::sigaction(signal, &action, nullptr);
}

TerminationRequests::~TerminationRequests()
{
    // The handlers go first, so none writes to a closed descriptor; the notifier goes before the
    // descriptor it watches.
    for (const int signal : kSignals)
        std::signal(signal, SIG_DFL);
    delete m_notifier;
    m_notifier = nullptr;
    for (int& fd : g_wakeFds) {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }
    g_requested = false;
}

} // namespace orvanta::document
