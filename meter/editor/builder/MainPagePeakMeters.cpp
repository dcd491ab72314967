#include "meter/editor/builder/MainPageSections.h"

void BuildPeakMeterPanel(EditorBuildContext&)
{
}

void BuildLoudnessMeterBars(EditorBuildContext&)
{
}
