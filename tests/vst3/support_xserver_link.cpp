// The private Xvfb of the display tests, shared with this folder.
#include "tests/platform/x11/display/support_xserver.cpp"
