#pragma once

#include "ParameterIndex.h"
#include "QuorvanWrapper.h"

// The meter's plug-in object, the same in every deliverable: only its wrapper base
// differs (see QuorvanWrapper.h). It owns everything one meter instance needs.
// Parameters are addressed by their Param::Index names.
class Quorvan_Meter : public QuorvanWrapper
{
public:
  // The argument goes unchanged to the wrapper. An exception thrown while a member is
  // built (for example out of memory) destroys what was built and reaches the caller.
  explicit Quorvan_Meter(const QuorvanInstanceInfo& info = QuorvanInstanceInfo());
  ~Quorvan_Meter() override;
  Quorvan_Meter(const Quorvan_Meter&) = delete;
  Quorvan_Meter& operator=(const Quorvan_Meter&) = delete;

private:
  // Every parameter of the table except those initialised later in construction.
  void InitParameters();
  // Parameter 86 waits for the stored-version bookkeeping that follows the stores.
  void InitTooltipParameter();
  void InitPresetIndexParameter(int storedDefaultPresetIndex);

  // Members are built in declaration order, after the wrapper base.
};
