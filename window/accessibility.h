#pragma once

namespace orvanta::window {

// Tells screen readers what the window's own kinds of widget are: the preview and the envelope
// panels are canvases, a ButtonLabel is a button that can be pressed, a read-out is read as its
// caption with its value, and a ChoiceList by its name with its choice as the value. Installed
// once per program; later calls do nothing.
void installAccessibleInterfaces();

} // namespace orvanta::window
