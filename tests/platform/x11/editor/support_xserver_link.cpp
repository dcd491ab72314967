// The private Xvfb of the display tests, shared with this folder.
#include "../display/support_xserver.cpp"
