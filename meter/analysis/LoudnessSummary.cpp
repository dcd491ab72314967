/*
 * Builds the line from fixed words and two values in tenths. The dialogue flag switches label and
 * loudness value together, while the unit flag changes only the label and never the number.
 */
#include "meter/analysis/LoudnessSummary.h"

#include "common/Formatting.h"

std::string MakeLoudnessSummary(const FileReadouts& readouts, bool lkfsUnit, bool dialogue,
                                const std::string& layoutName, bool multiMono)
{
  std::string summary = dialogue ? "Integrated DIAL " : "Integrated ";
  summary += FormatTenths(dialogue ? readouts.dialogueIntegrated : readouts.integrated);
  summary += lkfsUnit ? " LKFS" : " LUFS";
  summary += ", True Peak ";
  summary += FormatTenths(readouts.maxTruePeak);
  summary += " dB, ";
  summary += multiMono ? std::string("Multi-Mono") : "Channel " + layoutName;
  return summary;
}
