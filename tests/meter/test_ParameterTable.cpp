/*
 * Checks the meter's parameter definitions against independent copies of the same facts: a text
 * table, an ordered exclusion list and a list of legacy setting keys. The text is parsed into rows
 * shaped like the real definitions, and a loop over the parameter indices compares the two.
 * Position carries meaning throughout, since row i must describe parameter i and both lists are
 * compared in order. Adding or retuning a parameter therefore means changing the text here too,
 * and adding one also changes the count 221.
 */
#include "meter/core/ParameterTable.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// The parameter table as written down independently of the code, one row per line:
//   <index> b <default>                      bool
//   <index> i <min> <max> <default>          int (step 1)
//   <index> e <count> <default>              enum (step 1)
//   <index> d <min> <max> <step> <default>   double
//   <index> n                                not initialised
constexpr const char* kExpectedTable = R"(
0 i -60 30 0
1 i 10 70 60
2 d 10 70 0.1 24
3 i -1 72 1
4 b 1
5 b 0
6 b 1
7 b 1
8 b 1
9 i -1 1000 0
10 i -70 30 -23
11 i -70 30 -70
12 i 0 10 0
13 d -30 10 0.1 -1
14 i -10 -8 -10
15 b 0
16 b 0
17 i -60 30 -23
18 b 1
19 b 0
20 i -1 1000 1000
21 i -1 1000 29
22 b 0
23 b 0
24 b 0
25 b 0
26 b 1
27 b 1
28 i -1 1000 0
29 e 3 0
30 i 0 1000 0
31 i 0 2 0
32 d -70 30 0.1 30
33 d -70 30 0.1 30
34 d -70 30 0.1 30
35 d -70 30 0.1 -70
36 d -70 30 0.1 30
37 d -70 30 0.1 -70
38 d 0 100 0.1 100
39 d 0 100 0.1 0
40 d 0 100 0.1 100
41 d 0 100 0.1 0
42 d 0 100 0.1 100
43 d 0 100 0.1 0
44 b 1
45 b 0
46 b 0
47 b 0
48 n
49 i -1 1000 2
50 d 0 100 0.1 6
51 d 0 100 0.1 8
52 d 0 100 0.1 10
53 d 0 100 0.1 12
54 d 0 100 0.1 14
55 d 0 100 0.1 16
56 b 1
57 i -1 1000 2
58 n
59 b 0
60 b 0
61 i -1 1000 2
62 b 1
63 b 1
64 b 1
65 b 1
66 b 1
67 b 1
68 b 0
69 b 1
70 i -1 1000 0
71 i -1 1000 1
72 i -1 1000 7
73 i -1 1000 6
74 i -1 1000 0
75 b 0
76 i -1 1000 2
77 i 0 70 8
78 b 1
79 b 1
80 i 0 1 0
81 b 0
82 d -60 60 0.1 0
83 b 0
84 n
85 b 1
86 b 1
87 b 0
88 n
89 i -1 1000 0
90 b 0
91 b 0
92 d -70 30 0.1 30
93 d -70 30 0.1 -70
94 d 0 100 0.1 100
95 d 0 100 0.1 0
96 i -1 1000 2
97 i 0 100 15
98 i -1 1000 0
99 b 0
100 b 0
101 i 10 1500 400
102 b 0
103 b 1
104 n
105 i -1 1000 6
106 i -1 1000 0
107 i -1 1000 0
108 b 1
109 n
110 b 0
111 d -70 30 0.1 -70
112 d -70 30 0.1 -70
113 d -99 30 0.1 -99
114 b 0
115 b 1
116 d 0 30 0.1 0
117 i -1 1000 0
118 i 0 1000 0
119 i 0 1000 0
120 b 0
121 i -60 0 -24
122 i 0 60 1
123 i 0 60 1
124 b 0
125 i -60 0 -21
126 i -60 0 -27
127 b 0
128 i -60 0 -24
129 i 0 60 1
130 i 0 60 1
131 b 0
132 i -60 0 -24
133 d 0 60 0.5 0.5
134 d 0 60 0.5 0.5
135 b 0
136 i 0 60 8
137 b 0
138 i -60 0 -3
139 b 0
140 b 0
141 b 1
142 i -1 1000 2
143 d 0 100000000 1e-9 0
144 d 0 100000000 1e-9 0
145 i 11025 384000 44100
146 d 0 100000000 1e-9 0
147 d 0 100000000 1e-9 0
148 b 1
149 i -1 999999999 -1
150 i -1 999999999 -1
151 b 1
152 b 0
153 b 0
154 i 0 1 0
155 b 1
156 b 0
157 i -1 1000 1
158 i -1 1000 -1
159 b 1
160 i -70 30 6
161 i 10 80 70
162 i -70 30 -50
163 i -70 30 -20
164 i -70 30 -17
165 i -70 30 -14
166 b 1
167 b 0
168 b 1
169 b 0
170 b 0
171 b 0
172 i 0 1000 0
173 i -1 1000 1
174 b 0
175 b 1
176 i -1 1000 1
177 b 0
178 b 1
179 i -1 1000 0
180 b 1
181 n
182 i -1 1000 0
183 n
184 b 1
185 i 1 24 18
186 b 1
187 i -1 1000 1
188 b 0
189 b 0
190 i -1 1000 1
191 b 0
192 i 0 1000 0
193 i 0 100 60
194 i -30 30 0
195 i 0 200 100
196 b 0
197 b 0
198 b 0
199 i -1 1000 0
200 b 0
201 b 0
202 b 0
203 b 1
204 i -180 180 0
205 i -90 90 0
206 i -1 1000 1
207 i -1 1000 1
208 b 0
209 i 0 86400 0
210 b 0
211 b 0
212 i -1 1000 2
213 b 0
214 b 0
215 b 0
216 i 10 6000 3000
217 b 1
218 b 0
219 b 0
220 b 1
)";

// The parameters that the global settings never hold, in the order the global settings keep them.
const std::vector<int> kExpectedExcluded = {
    61, 11, 162, 10, 163, 164, 165, 166, 167, 168, 169, 170, 171, 50,  51, 52, 53,
    54, 55, 62,  63, 64,  65,  66,  67,  0,   1,   2,   3,   4,   5,   6,  8,  9,
    12, 13, 14,  15, 16,  17,  18,  19,  20,  21,  22,  56,  77,  78,  79, 80, 90,
    91, 96, 97,  98, 104, 109, 149, 150, 157, 158, 159, 160, 161, 213, 108};

// One parsed line. The initial values are what an uninitialised parameter is expected to report,
// and a bool shares their range of 0 to 1 in steps of 1, so the parser fills in just the fields
// that a line spells out.
struct ExpectedRow
{
  int index = -1;
  ParamKind kind = ParamKind::None;
  double minValue = 0, maxValue = 1, step = 1, defaultValue = 0;
};

// Returns the rows in text order without sorting or filling gaps; the caller checks the indices. A
// bad line is reported as a test failure but still yields a row, so the rows after it keep their
// positions.
std::vector<ExpectedRow> ParseExpectedTable()
{
  std::vector<ExpectedRow> rows;
  std::istringstream text(kExpectedTable);
  std::string line;
  while (std::getline(text, line))
  {
    // The raw string begins with a line break, so the first line read is empty and must not become
    // a row.
    if (line.empty())
      continue;
    std::istringstream fields(line);
    ExpectedRow row;
    char kind = 0;
    fields >> row.index >> kind;
    switch (kind)
    {
    case 'b':
      row.kind = ParamKind::Bool;
      fields >> row.defaultValue;
      break;
    case 'i':
      row.kind = ParamKind::Int;
      fields >> row.minValue >> row.maxValue >> row.defaultValue;
      break;
    case 'e':
    {
      int count = 0;
      row.kind = ParamKind::Enum;
      fields >> count >> row.defaultValue;
      // Enum values count from 0, so "29 e 3 0" gets the range 0 to 2.
      row.maxValue = count - 1;
      break;
    }
    case 'd':
      row.kind = ParamKind::Double;
      fields >> row.minValue >> row.maxValue >> row.step >> row.defaultValue;
      break;
    case 'n':
      break;
    default:
      ADD_FAILURE() << "bad expected row: " << line;
    }
    // Reaching the end of the line after the last number sets the end-of-file flag but not the
    // fail flag, so a complete row passes; a missing or malformed number does not.
    if (fields.fail())
      ADD_FAILURE() << "bad expected row: " << line;
    rows.push_back(row);
  }
  return rows;
}
} // namespace

// Limits and steps are compared with exact equality: text such as 0.1 or 1e-9 has to parse to the
// very double held in the table, so a step computed by arithmetic could fail in its last bit.
TEST(ParameterTable, EveryIndexHasItsKindRangeStepAndDefault)
{
  const std::vector<ExpectedRow> expected = ParseExpectedTable();
  // Has to end the test on a mismatch, since the loop below indexes the parsed rows without a
  // bounds check.
  ASSERT_EQ(expected.size(), 221u);
  const auto table = ParameterTable();
  for (int i = 0; i < Param::kCount; ++i)
  {
    SCOPED_TRACE("parameter " + std::to_string(i));
    const ExpectedRow& want = expected[i];
    const ParameterDefinition& row = table[i];
    ASSERT_EQ(want.index, i) << "expected table out of order";
    EXPECT_EQ(row.index, i);
    EXPECT_EQ(row.kind, want.kind);
    EXPECT_EQ(row.minValue, want.minValue);
    EXPECT_EQ(row.maxValue, want.maxValue);
    EXPECT_EQ(row.step, want.step);
    EXPECT_EQ(row.defaultValue, want.defaultValue);
  }
}

// Exclusion shows in three places, the lookup function, the flag in each row and the ordered list,
// and all three must agree with one expected list.
TEST(ParameterTable, ExactlySixtySixParametersAreExcludedFromGlobalSettings)
{
  // The set drops repeats, so its size proves 66 different indices.
  const std::set<int> excluded(kExpectedExcluded.begin(), kExpectedExcluded.end());
  ASSERT_EQ(excluded.size(), 66u);
  for (int i = 0; i < Param::kCount; ++i)
  {
    SCOPED_TRACE("parameter " + std::to_string(i));
    const bool want = excluded.count(i) != 0;
    EXPECT_EQ(IsExcludedFromGlobalSettings(i), want);
    EXPECT_EQ(ParameterTable()[i].excludedFromGlobalSettings, want);
  }
  const auto list = GlobalSettingsExcludedParams();
  // Compared as a vector because order counts: 61 comes first and 108 last.
  EXPECT_EQ(std::vector<int>(list.begin(), list.end()), kExpectedExcluded);
}

// The lookup must answer false outside 0 to 220: just below the first index, at 221 just past the
// last, and at 1073741824, far beyond the table.
TEST(ParameterTable, IndicesThatNameNoParameterAreNotExcluded)
{
  EXPECT_FALSE(IsExcludedFromGlobalSettings(-1));
  EXPECT_FALSE(IsExcludedFromGlobalSettings(Param::kCount));
  EXPECT_FALSE(IsExcludedFromGlobalSettings(1 << 30));
}

// Ties a sample of the named constants to their numbers. The row test works with bare indices, so
// it would not notice two names trading places.
TEST(ParameterTable, NamesMatchTheirIndices)
{
  struct NamedIndex
  {
    int value;
    int expected;
  };
  const NamedIndex cases[] = {
      {Param::LoudnessScaleOffset, 0},
      {Param::MeasurementMode, 9},
      {Param::ChannelConfiguration, 20},
      {Param::PresetIndex, 21},
      {Param::PresetModified, 22},
      {Param::HistogramView, 29},
      {Param::CompressGraphs, 46},
      {Param::PlayPause, 56},
      {Param::GuiScale, 61},
      {Param::StateAB, 80},
      {Param::EnableTooltips, 86},
      {Param::GpuRendering, 108},
      {Param::ClearMeasurements, 109},
      {Param::BwfTimeReference, 146},
      {Param::SelectionStart, 149},
      {Param::RamUsageSettings, 185},
      {Param::CustomWindowLength, 209},
      {Param::ResetAllSettingsButton, 213},
      {Param::ShortTermWindowMs, 216},
      {Param::ResetWhenAudioLoops, 220},
  };
  for (const NamedIndex& c : cases)
    EXPECT_EQ(c.value, c.expected);
  EXPECT_EQ(Param::kCount, 221);
}

// Row 29 has a maximum of 2, from which the item count has to come out as 3. The row test fixes 29
// as an enum; this loop shows that no other row is one.
TEST(ParameterTable, HistogramViewIsTheOnlyEnumWithThreeItems)
{
  for (const ParameterDefinition& row : ParameterTable())
  {
    if (row.kind == ParamKind::Enum)
    {
      EXPECT_EQ(row.index, Param::HistogramView);
      EXPECT_EQ(row.EnumCount(), 3);
    }
  }
}

// Keys are compared by position as well as content. Several names can lead to one parameter: two
// news keys map to 60 and two export path keys to 117.
TEST(ParameterTable, LegacyKeysMapOntoParametersInConversionOrder)
{
  struct ExpectedKey
  {
    const char* key;
    // The form of the old value, which need not match the parameter's own kind: "Graph Fill
    // Opacity" is Real although parameter 193 is an int.
    LegacyKeyKind kind;
    int param;
  };
  using K = LegacyKeyKind;
  const ExpectedKey expected[] = {
      {"Compress Graphs", K::Bool, 46},
      {"Eco True Peak Mode", K::Bool, 47},
      {"Save Graphs V2", K::Int, 49},
      {"Save App Session", K::Bool, 81},
      {"Ask To Enable News 2", K::Bool, 60},
      {"Enable News", K::Bool, 60},
      {"Enable BETA News", K::Bool, 83},
      {"Enable Tooltips", K::Bool, 86},
      {"Plugin Dark Theme", K::Bool, 68},
      {"Text Scaling", K::Int, 70},
      {"GUI Refresh Rate", K::Int, 73},
      {"Graph Sampling Type", K::Int, 187},
      {"Use Advanced Metering Bars", K::Int, 89},
      {"Persistent Integrated Readout", K::Bool, 110},
      {"Drag and Drop Finish Animation", K::Bool, 148},
      {"Reverse Mouse Wheel", K::Bool, 211},
      {"Auto Resize Peak Meters", K::Bool, 199},
      {"GPU Rendering V1", K::Bool, 108},
      {"Normalization Require Hitting Target", K::Bool, 115},
      {"Always Export Multi Mono", K::Bool, 202},
      {"Drag And Drop Normalize", K::Bool, 184},
      {"Write BEXT Metadata", K::Bool, 200},
      {"Analyze Auto Export", K::Bool, 152},
      {"Loudness Colored Background", K::Bool, 174},
      {"Loudness Colored Lines", K::Bool, 197},
      {"Loudness Color Thresh On Scale", K::Bool, 191},
      {"True Peak Colored Background", K::Bool, 177},
      {"Loudness Fill Graph", K::Bool, 175},
      {"Loudness Graph Momentary Priority", K::Bool, 196},
      {"Loudness Target Accent", K::Bool, 188},
      {"Loudness Graph Colors", K::Int, 173},
      {"True Peak Graph Colors", K::Int, 176},
      {"Loudness Scale Type", K::Int, 190},
      {"True Peak Fill Graph", K::Bool, 178},
      {"True Peak Target Accent", K::Bool, 189},
      {"Analyze Auto Restore Channel Preset", K::Bool, 159},
      {"Auto Graph Window Size", K::Bool, 210},
      {"Normalization Target Hit Range", K::Real, 116},
      {"Normalization Export Path", K::Int, 117},
      {"Normalization Export Path Index", K::Int, 117},
      {"Normalization File Format Index", K::Int, 182},
      {"Ram Usage Settings", K::Int, 185},
      {"Input Gain Correction", K::Real, 82},
      {"Graph Fill Opacity", K::Real, 193},
      {"Graph Fill Contrast", K::Real, 194},
      {"Graph Fill Saturation", K::Real, 195},
  };
  const auto keys = LegacySettingKeys();
  // Equal lengths come first, because the loop runs over the real keys and indexes the expected
  // array with the same i.
  ASSERT_EQ(keys.size(), std::size(expected));
  for (size_t i = 0; i < keys.size(); ++i)
  {
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(keys[i].key, expected[i].key);
    EXPECT_EQ(keys[i].kind, expected[i].kind);
    EXPECT_EQ(keys[i].param, expected[i].param);
  }
}
