#include "meter/editor/builder/MainPageSections.h"

void BuildLoudnessReadouts(EditorBuildContext&)
{
}
