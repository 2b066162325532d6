#pragma once

#include <thread>

namespace orvanta::window {

// Reads the desktop's font configuration (fontconfig's files and caches, which the toolkit reads
// when it first lays out a text) on a thread of its own while the toolkit starts and the window
// is made, instead of on the window's thread in the middle of it. The fonts found are the same.
// The destructor waits for the thread.
class FontConfigurationAhead {
public:
    FontConfigurationAhead();
    ~FontConfigurationAhead();
    FontConfigurationAhead(const FontConfigurationAhead&) = delete;
    FontConfigurationAhead& operator=(const FontConfigurationAhead&) = delete;

private:
    std::thread m_reading;
};

} // namespace orvanta::window
