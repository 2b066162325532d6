#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace orvanta::window {

// Turns SIGTERM and SIGINT (a session ending, a Ctrl+C in the terminal) into a call on the
// event loop, so the program can close its window the way a user does and keep its settings.
class TerminationRequests : public QObject {
public:
    explicit TerminationRequests(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TerminationRequests() override;

private:
    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace orvanta::window
