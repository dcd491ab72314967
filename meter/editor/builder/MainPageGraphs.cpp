#include "meter/editor/builder/MainPageSections.h"

void BuildDistributionPanel(EditorBuildContext&)
{
}

void BuildGraphPanel(EditorBuildContext&)
{
}
