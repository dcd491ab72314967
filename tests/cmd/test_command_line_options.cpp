// The analyser's argument table, options record, path rules, help text and menu walks.
#include "cmd/CommandLineArguments.h"
#include "cmd/CommandLineHelp.h"
#include "cmd/CommandLineOptions.h"
#include "meter/Quorvan_Meter.h"
#include "meter/controls/ChannelDropDownMenu.h"
#include "meter/editor/MeterEditorLinks.h"
#include "meter/presets/menu/StandardDropDownMenu.h"
#include "tests/support/TempConfigDir.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
// The outcome of one parse: the verdict, the options record it filled and the text it wrote to the
// stream it was given.
struct Read
{
  bool ok = false;
  CommandLineOptions options;
  std::string out;
};

// Plays the part of a main function's argc and argv, with the messages caught in a string stream
// so that tests can compare them. Callers pass the arguments without a program name.
Read ReadArguments(std::vector<std::string> arguments)
{
  // The name takes index 0, where a real argument vector has it. It goes in before the pointers
  // are gathered, because a later insert would move the strings and leave those pointers dangling.
  arguments.insert(arguments.begin(), "qvm2");
  std::vector<const char*> argv;
  for (const std::string& a : arguments)
    argv.push_back(a.c_str());
  Read r;
  std::ostringstream out;
  r.ok = ConvertArguments(r.options, static_cast<int>(argv.size()), argv.data(), out);
  r.out = out.str();
  return r;
}

// A row pairs an argument vector with a check on the resulting record. The loop at the end demands
// that the parse succeeds and prints nothing, then runs the check.
TEST(CommandLineOptions, ArgumentVectorsFillTheRecord)
{
  const std::string in = "/in/a.wav";
  struct Case
  {
    std::vector<std::string> arguments;
    std::function<void(const CommandLineOptions&)> check;
  } cases[] = {
      {{"--input-file-path", in},
       [&](const CommandLineOptions& o)
       {
         // With nothing but an input given, the other settings show their defaults: the DEFAULT
         // preset, no action asked for, and renaming switched on.
         EXPECT_EQ(o.inputFilePaths, std::vector<std::string>{in});
         EXPECT_EQ(o.presetName, "DEFAULT");
         EXPECT_FALSE(o.exportRequested || o.normalize || o.printResult || o.help);
         EXPECT_TRUE(o.renameNormalizedFile);
       }},
      {{"--input-file-path", in, "/in/b.wav"},
       [&](const CommandLineOptions& o) {
         // Values belong to the key before them until the next key comes, so one key can carry
         // several paths.
         EXPECT_EQ(o.inputFilePaths, (std::vector<std::string>{in, "/in/b.wav"}));
       }},
      {{"--preset-name=A", "B", "--input-file-path", in},
       [](const CommandLineOptions& o) { EXPECT_EQ(o.presetName, "B"); }},
      {{"--preset-name", "--input-file-path", in},
       [](const CommandLineOptions& o) { EXPECT_EQ(o.presetName, "DEFAULT"); }},
      {{"--input-file-path", in, "--export-type", "PDF", "--export-type", "PNG"},
       [](const CommandLineOptions& o)
       {
         // A repeated key starts its list over, so PNG replaces PDF here, whereas the next row
         // keeps both because they follow a single key. Naming a type also asks for the export,
         // without --export.
         EXPECT_EQ(o.exportTypes, std::vector<std::string>{"PNG"});
         EXPECT_TRUE(o.exportRequested);
       }},
      {{"--input-file-path", in, "--export-type", "PDF", "PNG"},
       [](const CommandLineOptions& o) {
         EXPECT_EQ(o.exportTypes, (std::vector<std::string>{"PDF", "PNG"}));
       }},
      {{"--input-file-path", in, "--export"},
       [](const CommandLineOptions& o)
       {
         // A bare --export asks for the export but leaves the type list empty; the help text gives
         // the current preset as the default for the types.
         EXPECT_TRUE(o.exportRequested);
         EXPECT_TRUE(o.exportTypes.empty());
       }},
      {{"--input-file-path", in, "--normalize", "yes"},
       [&](const CommandLineOptions& o)
       {
         // The word after --normalize becomes that key's value and must not slip into the list of
         // input paths.
         EXPECT_TRUE(o.normalize);
         EXPECT_EQ(o.inputFilePaths, std::vector<std::string>{in});
       }},
      {{"--input-file-path", in, "--rename-normalized-file=disabled"},
       [](const CommandLineOptions& o) { EXPECT_FALSE(o.renameNormalizedFile); }},
      {{"--input-file-path", in, "--rename-normalized-file=Disabled"},
       [](const CommandLineOptions& o) { EXPECT_TRUE(o.renameNormalizedFile); }},
      {{"--input-file-path", in, "--rename-normalized-file="},
       [](const CommandLineOptions& o) { EXPECT_TRUE(o.renameNormalizedFile); }},
      {{"--input-file-path", in, "--rename-normalized-file", "enabled"},
       [](const CommandLineOptions& o) { EXPECT_TRUE(o.renameNormalizedFile); }},
      {{"--input-file-path", in, "--export-folder-path", "/out/", "--normalize-folder-path=/norm//",
        "--preset-import-path", "/p/x.qvmpreset"},
       [](const CommandLineOptions& o)
       {
         // One trailing separator is dropped, so "/out/" becomes "/out" while "/norm//" keeps a
         // slash as "/norm/".
         EXPECT_EQ(o.exportFolderPath, "/out");
         EXPECT_EQ(o.normalizeFolderPath, "/norm/");
         EXPECT_EQ(o.presetImportPath, "/p/x.qvmpreset");
       }},
      {{"--input-file-path", in, "--export-file-name", "a/b:c*d?e\"f<g>h|i\\j. k"},
       [](const CommandLineOptions& o) { EXPECT_EQ(o.exportFileName, "abcdefghij. k"); }},
      {{"--input-file-path", in, "--unknown", "x", "-y", "--", "ab"},
       [](const CommandLineOptions& o) { EXPECT_EQ(o.inputFilePaths.size(), 1u); }},
      {{"--input-file-path", in, "--print-result", "--channel-config", "5.1"},
       [](const CommandLineOptions& o)
       {
         EXPECT_TRUE(o.printResult);
         EXPECT_EQ(o.channelConfiguration, "5.1");
       }},
      {{"--h"}, [](const CommandLineOptions& o) { EXPECT_TRUE(o.help); }},
      {{"--help"}, [](const CommandLineOptions& o) { EXPECT_TRUE(o.help); }},
  };
  for (const Case& c : cases)
  {
    // The joined arguments label a failure, since the rows have no names.
    std::string joined;
    for (const std::string& a : c.arguments)
      joined += a + " ";
    SCOPED_TRACE(joined);
    const Read r = ReadArguments(c.arguments);
    // After a failed parse the check would report on a record that was not filled as expected, so
    // the test stops here and shows the parser's message.
    ASSERT_TRUE(r.ok) << r.out;
    EXPECT_EQ(r.out, "");
    c.check(r.options);
  }
}

// A refused vector must return false and write exactly the row's text, with nothing before or
// after it.
TEST(CommandLineOptions, RefusalsSayWhy)
{
  // A refused relative path is reported together with an absolute one, made of the working folder,
  // a slash and the argument as typed. For "./b.wav" the result ends in "/./b.wav", with the dot
  // left in.
  const std::string cwd = std::filesystem::current_path().string();
  struct Case
  {
    std::vector<std::string> arguments;
    std::string out;
  } cases[] = {
      {{"x", "--input-file-path", "/a.wav"}, "Error parsing argument: x\n"},
      {{}, "Input file argument is mandatory!\n"},
      {{"--input-file-path"}, "Input file argument is mandatory!\n"},
      {{"--input-file-path", "b.wav"},
       "Relative paths are not allowed: b.wav\nPath will be normalized to: " + cwd + "/b.wav\n"},
      {{"--input-file-path", "./b.wav"},
       "Relative paths are not allowed: ./b.wav\nPath will be normalized to: " + cwd + "/./b.wav\n"},
      {{"--input-file-path="}, "Path is empty\n"},
      {{"--input-file-path", "/a.wav", "--export-folder-path", "out"},
       "Relative paths are not allowed: out\nPath will be normalized to: " + cwd + "/out\n"},
      {{"--input-file-path", "/a.wav", "--normalize-folder-path", "n/"},
       "Relative paths are not allowed: n/\nPath will be normalized to: " + cwd + "/n/\n"},
      {{"--input-file-path", "/a.wav", "--preset-import-path", "p.qvmpreset"},
       "Relative paths are not allowed: p.qvmpreset\nPath will be normalized to: " + cwd + "/p.qvmpreset\n"},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.out);
    const Read r = ReadArguments(c.arguments);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.out, c.out);
  }
  // A refused path entry stays in the list as an empty one.
  EXPECT_EQ(ReadArguments({"--input-file-path", "/a.wav", "b.wav"}).options.inputFilePaths,
            (std::vector<std::string>{"/a.wav", ""}));
}

TEST(CommandLineOptions, ArgumentsUpTo4096BytesPass)
{
  // The slash and 4095 letters make 4096 bytes, the longest argument that passes. One more letter
  // makes 4097 and the parse fails.
  const std::string exact = "/" + std::string(4095, 'a');
  const Read passes = ReadArguments({"--input-file-path", exact});
  EXPECT_TRUE(passes.ok) << passes.out;
  EXPECT_EQ(passes.options.inputFilePaths, std::vector<std::string>{exact});
  const Read refused = ReadArguments({"--input-file-path", exact + "a"});
  EXPECT_FALSE(refused.ok);
  // An argument that is too long is refused without a message, unlike the refusals in the table
  // above.
  EXPECT_EQ(refused.out, "");
}

// Tests the tokeniser alone, below the options record, so the keys need not be ones the analyser
// knows.
TEST(CommandLineOptions, TokenisingKeepsTheTextAfterTheFirstEquals)
{
  CommandLineArguments arguments;
  std::ostringstream out;
  // Splitting happens at the first equals sign, so "--k=a=b" gives the key "--k" and the value
  // "a=b", to which the next word "c" is added. "--e=" holds one empty value, which differs from
  // holding none. The second "--k2" follows the first without a value between them, and both "-x"
  // and "--" count as its values rather than as keys.
  ASSERT_TRUE(arguments.Parse({"prog", "--k=a=b", "c", "--e=", "--k2", "--k2", "d", "-x", "--"}, out));
  EXPECT_EQ(arguments.ProgramName(), "prog");
  EXPECT_EQ(arguments.Values("--k"), (std::vector<std::string>{"a=b", "c"}));
  EXPECT_EQ(arguments.Values("--e"), std::vector<std::string>{""});
  EXPECT_TRUE(arguments.HasKey("--e"));
  EXPECT_EQ(arguments.Values("--k2"), (std::vector<std::string>{"d", "-x", "--"}));
  EXPECT_EQ(arguments.LastValue("--k2"), "--");
  EXPECT_FALSE(arguments.HasKey("--missing"));
  // An absent key also gives an empty text, so HasKey is what tells it from a key with an empty
  // value.
  EXPECT_EQ(arguments.LastValue("--missing"), "");
}

// Pairs of a path and what is left of it. Of two slashes or two backslashes at the end one goes,
// but a slash followed by a backslash loses both. A lone "/" becomes empty.
TEST(CommandLineOptions, TrailingSeparatorRule)
{
  const std::pair<std::string, std::string> cases[] = {
      {"", ""}, {"/", ""}, {"/a/", "/a"}, {"/a//", "/a/"}, {"/a\\\\", "/a\\"}, {"/a/\\", "/a"}, {"/a", "/a"}};
  for (const auto& [text, stripped] : cases)
  {
    // The function changes its argument in place, so it gets a copy of the constant table entry.
    std::string s = text;
    StripTrailingSeparator(s);
    EXPECT_EQ(s, stripped) << text;
  }
}

// The whole text is compared character by character, so a change to the help needs the same change
// here.
TEST(CommandLineHelp, FixedTextWithoutTheMeter)
{
  // Option names are padded to 45 characters, the column where the descriptions start. Several of
  // the separating lines hold 45 spaces instead of being empty.
  const std::string pad45(45, ' ');
  const std::string expected =
      "\n"
      "This command line tool can be used to analyze and normalize audio files, and export reports.\n"
      "All settings are taken from the selected preset. \n"
      "You can use the Quorvan Meter 2 application to create a new preset with desired settings.\n"
      "Some settings can be overridden using the command line arguments.\n"
      "\n"
      "Note: Relative paths are not allowed. Use absolute paths only.\n"
      "\n"
      "Usage: --input-file-path \"path\"              [options]\n" +
      pad45 + "\n" +
      "--input-file-path \"path\"                     Set the input file path. [can take multiple paths for "
      "multi-mono]\n" +
      pad45 + "\n" + "Options:                                     \n" + pad45 + "\n" +
      "--preset-name \"name\"                         Set the preset name.\n"
      "--channel-config \"config\"                    Set the channel configuration. [default: auto]\n" +
      pad45 + "\n" +
      "--export                                     Trigger export.\n"
      "--export-folder-path \"path\"                  Set the export path. [default: input path folder]\n"
      "--export-type \"type\"                         Set the type of the export. [can take multiple "
      "arguments], "
      "[default: from current preset]\n"
      "--export-file-name \"filename\"                Set the name of the export file. [default: input file "
      "name]\n" +
      pad45 + "\n" +
      "--normalize                                  Export normalized file.\n"
      "--normalize-folder-path \"path\"               Set the output path for the normalized file. [default: "
      "input "
      "path folder]\n"
      "--rename-normalized-file=\"enabled,disabled\"  If enabled, normalized file measurements will be "
      "appended to "
      "file name [default: enabled]\n"
      "\n"
      "--preset-import-path \"path\"                  Import preset from file path.\n" +
      pad45 + "\n" +
      "--print-result                               Print the measurements results to the console. [default: "
      "on - if "
      "no other command provided]\n" +
      pad45 + "\n" +
      "--help (--h)                                 Show help information.\n"
      "\n"
      "Note: Replace \"path\", \"name\", \"config\", \"type\", and \"filename\" with your values.\n"
      "\n"
      "Examples:\n"
      "\n"
      "1. Analyze file and print results: --input-file-path \"/file/path/file.wav\"\n"
      "2. Analyze file and export png: --input-file-path \"/file/path/file.wav\" --export --export-type "
      "\"PNG\"\n"
      "3. Analyze file and export png and print summary: --input-file-path \"/file/path/file.wav\" "
      "--export-type "
      "\"PNG\" --export --print-result\n"
      "4. Analyze file and export pdf: --input-file-path \"/file/path/file.wav\" --export --export-type "
      "\"PDF\"\n"
      "5. Normalize file and export pdf: --input-file-path \"/file/path/file.wav\" --normalize --export "
      "--export-type "
      "\"PDF\"\n";
  // Without a meter there are no menus to list, so the text has neither the version heading nor
  // the additional info.
  EXPECT_EQ(HelpText(nullptr), expected);
  std::ostringstream out;
  PrintHelp(nullptr, out);
  // PrintHelp ends with one newline more than the text itself has.
  EXPECT_EQ(out.str(), expected + "\n");
}

// Gives each test a live meter, so that real menus can be listed and searched.
class MeterMenus : public ::testing::Test
{
protected:
  // Declared first, so that it is constructed before the meter and destroyed after it.
  TempConfigDir mConfig;
  Quorvan_Meter mMeter;
  // Taken from mMeter, so it has to stay below it: members are initialised in the order of their
  // declaration.
  const MeterEditorLinks& mLinks = mMeter.GetEditorLinks();
};

TEST_F(MeterMenus, HelpListsTheLiveMenus)
{
  const std::string help = HelpText(&mMeter);
  // Searching backwards from position 0 can match at the very start only, which makes this a test
  // of the opening words.
  EXPECT_EQ(help.rfind("Quorvan Meter 2 - V2.5.14\n\nThis command line tool", 0), 0u);
  EXPECT_NE(help.find(HelpText(nullptr)), std::string::npos);
  // Covers the start of the preset list; entries after the third may change without breaking this
  // test.
  const std::string presets =
      "--preset-name \"name\" available options:\n\nDEFAULT\nITU-R BS.1770-4\nEBU R128\n";
  EXPECT_NE(help.find("\nAdditional info:\n\n" + presets), std::string::npos);
  const std::string channels =
      "--channel-config \"config\" available options:\n\nAUTO\nMONO\nSTEREO\n5.1 DTS\n";
  EXPECT_NE(help.find("\n\n" + channels), std::string::npos);
  const std::string types = "\n--export-type \"type\" available options:\n\n"
                            "PDF\nPNG\nSVG\nCSV\nDOLBY_CSV\nGRAPH_MEMORY\nTEXT_SUMMARY\n";
  // The export types close the help, so its tail must equal this list with nothing after it.
  EXPECT_EQ(help.substr(help.size() - types.size()), types);
  // Group headers are not offered.
  for (const char* header : {"\nONLINE STREAMING\n", "\nMONO-STEREO\n", "\n5.1 SURROUND\n"})
    EXPECT_EQ(help.find(header), std::string::npos) << header;
}

// The search respects case: "SPOTIFY" is found, "spotify" is not. "STREAMING" has to land on the
// entry with id 6 and not on the header "ONLINE STREAMING", and "SURROUND", a word of the header
// "5.1 SURROUND", finds nothing.
TEST_F(MeterMenus, SearchSkipsGroupHeaders)
{
  ASSERT_NE(mLinks.presetMenu, nullptr);
  ASSERT_NE(mLinks.channelMenu, nullptr);
  struct Case
  {
    const QuorvanDropDownMenu* menu;
    std::string text;
    int id; // -2: no match
  } cases[] = {
      {mLinks.presetMenu, "DEFAULT", 29}, {mLinks.presetMenu, "STREAMING", 6},
      {mLinks.presetMenu, "SPOTIFY", 7},  {mLinks.presetMenu, "spotify", -2},
      {mLinks.presetMenu, "NOTHING", -2}, {mLinks.channelMenu, "STEREO", 1},
      {mLinks.channelMenu, "AUTO", 1000}, {mLinks.channelMenu, "SURROUND", -2},
      {mLinks.channelMenu, "5.1 ITU", 3},
  };
  for (const Case& c : cases)
  {
    SCOPED_TRACE(c.text);
    const int index = FindMenuItemByText(*c.menu, c.text);
    if (c.id == -2)
      EXPECT_EQ(index, -1);
    else
    {
      // The search returns a position in the menu while the table holds ids, so the entry has to
      // be looked up. The ASSERT keeps a -1 from being used as a position.
      ASSERT_GE(index, 0);
      EXPECT_EQ(c.menu->ItemAt(index).id, c.id);
      EXPECT_FALSE(c.menu->ItemAt(index).IsHeader());
    }
  }
  // An empty text takes the first entry that can be chosen.
  const int first = FindMenuItemByText(*mLinks.presetMenu, "");
  ASSERT_GE(first, 0);
  EXPECT_FALSE(mLinks.presetMenu->ItemAt(first).IsHeader());
  // The list shown in the help and the search must agree on which entry is the first that can be
  // chosen.
  const std::vector<std::string> listed = ListSelectableMenuItems(*mLinks.presetMenu);
  ASSERT_FALSE(listed.empty());
  EXPECT_EQ(listed.front(), mLinks.presetMenu->ItemAt(first).listText);
}
} // namespace
