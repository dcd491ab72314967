// The measurement modes of the histogram-mode menu (Param::MeasurementMode): how the time
// line follows the host transport. The enumerator values are the parameter's values.
#pragma once

enum class MeasurementMode : int { Elapsed = 0, TimeCode = 1, SystemTime = 2, Continuous = 3 };
