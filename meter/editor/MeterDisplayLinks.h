#pragma once
// The displays' links to one meter: its engine, parameters and lock, transport, stores,
// fallback fonts, posted resets, state values, published history capacity and A/B memories.

#include "meter/displays/DisplayBuffers.h"

class Quorvan_Meter;

DisplayLinks MakeDisplayLinks(Quorvan_Meter& meter);
