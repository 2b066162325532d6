#include "window/start_up.h"

#include <fontconfig/fontconfig.h>

namespace orvanta::window {

FontConfigurationAhead::FontConfigurationAhead()
    // FcInit makes the configuration current once; the toolkit's own call then finds it made.
    : m_reading([] { FcInit(); })
{
}

FontConfigurationAhead::~FontConfigurationAhead()
{
    m_reading.join();
}

} // namespace orvanta::window
