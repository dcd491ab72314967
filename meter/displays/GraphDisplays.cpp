#include "meter/displays/GraphDisplays.h"

void GraphDisplayBase::SetSampleRate(int rateHz)
{
  mSampleRate = rateHz;
  mSamplesPer20Ms = rateHz / 50;
}

void GraphDisplayBase::RequestRecomputeAndRedraw()
{
  mGraphs.RequestRecompute();
  RequestRedraw();
}
