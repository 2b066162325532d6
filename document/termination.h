#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace orvanta::document {

// Turns SIGTERM, SIGINT and SIGHUP (a session ending, a Ctrl+C, the terminal closed), and SIGUSR1
// and SIGALRM (a script's or a time limit's end, which would otherwise kill it), into a call
// on the event loop, so the program can end the way it chooses and keep its settings. A second
// signal, once one has come, ends the process at once as that signal does by default: whoever
// sends it will not wait.
class TerminationRequests : public QObject {
public:
    explicit TerminationRequests(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TerminationRequests() override;

private:
    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orvanta::document
