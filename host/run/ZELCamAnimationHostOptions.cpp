/*
 * Turns the command line into a filled ZELCamAnimationHostOptions, or into the status the program
 * should exit with. CLI11 writes paths, names and the window flag straight into the options, while
 * numbers and the remaining flags land in a GivenTexts first. After the parse, ReadNumbers passes
 * each number given to its strict reader, FindConflict looks for options that exclude each other,
 * and Parse then folds the flags into the session and verbosity settings. The order matters: each
 * step relies on the ones before it having succeeded, and the first problem found ends the run.
 */
#include "ZELCamAnimationHostOptions.h"

#include "ZELCamAnimationHostAnimationFile.h"
#include "ZELCamAnimationHostGltfFile.h"
#include "ZELCamAnimationHostMaterials.h"
#include "ZELCamAnimationHostNumbers.h"
#include "ZELCamAnimationHostObjScene.h"

#include "Vis/ZELVisPrintSupport.h"

#include <CLI/CLI.hpp>

#include <cstddef>
#include <exception>
#include <string>
#include <string_view>

namespace {

constexpr const char* Description =
    "Draws the keyframe strip of a camera animation as the camera-animation dialog shows it, "
    "and writes it as one PNG picture.\n\n"
    "The dialog makes one thumbnail per keyframe: it moves the viewer to the keyframe's camera "
    "and asks the thumbnail generator, which reads the thumbnail cache or renders the viewer. "
    "The last keyframe is the one being edited: its widget draws its own preview. Unless "
    "--no-session is given, a pointer then plays a short session on the strip (a keyframe "
    "selected, one updated to a new view, one left waiting for its view, two swapped, one "
    "deleted, one copied, the pointer resting on one) and the dialog acts on every press.\n\n"
    "Without options the built-in scene and a built-in animation of eight keyframes are shown.";

// Ends in a blank line because FooterText appends the limits directly after it. The limits are
// left out here since they are joined from constants at run time.
constexpr const char* Footer =
    "Animation files (--animation) hold one keyframe per line or block: Frame=N starts a "
    "keyframe, then come its properties as NAME=VALUE, named as the thumbnail key labels "
    "them. The camera is Matrix= (12 numbers: a view matrix, rigid within 1e-3) or LookFrom= "
    "and LookAt= (3 numbers each: where it stands, what it looks at) with Up= (3 numbers, "
    "default 0 0 1: the world is z-up). Then Focal=, ShutterTime=, FNumber=, FilmISO=, "
    "StereoX=, StereoY=, Vignetting=, CrushBlacks=, BurnHighlights=, Gamma=, Saturation=, "
    "WhitePoint= (4 numbers), LensFocus=, LensRadius=, ViewAngle=, Version=. '#' starts a "
    "comment. See examples/orbit.keyframes.\n\n";

// The statuses are spelled out as digits, so this text must be changed together with
// StatusWritten, StatusOutputFailed and StatusBadInput.
constexpr const char* ExitStatus =
    "Exit status: 0 when the picture was written; 1 when it could not be written; 2 for a "
    "bad option, a bad animation or scene file (told as FILE:LINE: reason) or a run beyond "
    "--memory-limit, in which case no picture is written. SIGINT, SIGTERM and SIGHUP end the "
    "program by that signal (status 128 plus the signal), leaving no temporary file.";

constexpr std::size_t Mebibyte = std::size_t{1} << 20U;

// The help's closing text, with the limits the readers hold to.
std::string FooterText() {
  // Each figure comes from the constant itself, so a changed limit shows in the help without an
  // edit here. The divisions are whole: a file limit that is no multiple of a MiB would be shown
  // rounded down.
  return std::string(Footer) + "Limits: an animation file holds 1 to " +
         std::to_string(ZELCamAnimationHostAnimationFile::MaxKeyframes) + " keyframes in at most " +
         std::to_string(ZELCamAnimationHostAnimationFile::MaxFileBytes / Mebibyte) +
         " MiB; an OBJ file takes at most " +
         std::to_string(ZELCamAnimationHostObjScene::MaxFileBytes / Mebibyte) +
         " MiB, each material library at most " +
         std::to_string(ZELCamAnimationHostMaterials::MaxFileBytes / Mebibyte) +
         " MiB; a glTF file, and each buffer or picture it names, at most " +
         std::to_string(ZELCamAnimationHostGltfFile::MaxFileBytes / Mebibyte) +
         " MiB; the viewer at most " + std::to_string(ZELVisPrintSupport::MaxPictureArea) +
         " pixels in all.\n\n" + ExitStatus;
}

// The strict readers below turn a text option into its value.
std::string ReadSize(const std::string& text, ZELCamAnimationHostOptions& options) {
  // All the readers keep one contract, which ReadNumbers relies on: an empty string means the
  // value was stored, and any other string is the reason it was refused. On a refusal the options
  // keep what they held, so width and height change together or not at all.
  const auto size = ZELCamAnimationHostNumbers::ParseSize(text, ZELVisPrintSupport::MaxPictureSide,
                                                          ZELVisPrintSupport::MaxPictureArea);
  if (!size.IsOk()) {
    return size.GetProblem().Reason;
  }
  options.Width = size.GetValue().Width;
  options.Height = size.GetValue().Height;
  return {};
}

// Stores a 0 as a value of its own, distinct from the unset optional: 0 asks for no bound, unset
// leaves the store's default.
std::string ReadCacheLimit(const std::string& text, ZELCamAnimationHostOptions& options) {
  const auto bytes =
      ZELCamAnimationHostNumbers::ParseByteCount(text, ZELCamAnimationHostOptions::MaxCacheLimit);
  if (!bytes.IsOk()) {
    return bytes.GetProblem().Reason;
  }
  options.CacheLimit = bytes.GetValue();
  return {};
}

std::string ReadColumns(const std::string& text, ZELCamAnimationHostOptions& options) {
  const auto columns =
      ZELCamAnimationHostNumbers::ParseInteger(text, 1, ZELCamAnimationHostOptions::MaxColumns);
  if (!columns.IsOk()) {
    return columns.GetProblem().Reason;
  }
  // The parser was given the range 1 to MaxColumns, so the narrowing to int loses nothing.
  options.Columns = static_cast<int>(columns.GetValue());
  return {};
}

// Works as ReadColumns does, with 1 as the least rate, so a later division by the frames per
// second cannot meet a zero from the command line.
std::string ReadFramesPerSecond(const std::string& text, ZELCamAnimationHostOptions& options) {
  const auto fps = ZELCamAnimationHostNumbers::ParseInteger(
      text, 1, ZELCamAnimationHostOptions::MaxFramesPerSecond);
  if (!fps.IsOk()) {
    return fps.GetProblem().Reason;
  }
  options.FramesPerSecond = static_cast<int>(fps.GetValue());
  return {};
}

// The first option of `app` that the command line gives twice, as --NAME or
// --NAME=VALUE; empty when there is none. Everything after "--" is no option.
std::string FindRepeated(const CLI::App& app, int argc, const char* const* argv) {
  // Walks the registered options rather than the words, so with two options repeated the one
  // registered earlier is named, whichever comes first on the command line.
  for (const CLI::Option* option : app.get_options()) {
    const std::string name = option->get_name();
    // Options without a long name are passed over, since the count below matches long spellings
    // only.
    if (name.rfind("--", 0) != 0) {
      continue;
    }
    int seen = 0;
    // Starts at 1 to leave out the program's name.
    for (int i = 1; i < argc && std::string_view(argv[i]) != "--"; ++i) {
      const std::string_view word = argv[i];
      // The equals sign is part of the match, so that an option whose name merely begins with
      // another's is not counted for it. With --size=640x480 and --size 800x600 both forms match,
      // seen reaches 2 and --size is returned.
      seen += word == name || word.rfind(name + "=", 0) == 0 ? 1 : 0;
    }
    if (seen > 1) {
      return name;
    }
  }
  return {};
}

// Takes the whole 64-bit range, unlike the cache limit. As there, a 0 is stored as given, and an
// unset optional means that the option was absent.
std::string ReadMemoryLimit(const std::string& text, ZELCamAnimationHostOptions& options) {
  const auto bytes = ZELCamAnimationHostNumbers::ParseByteCount(text, UINT64_MAX);
  if (!bytes.IsOk()) {
    return bytes.GetProblem().Reason;
  }
  options.MemoryLimit = bytes.GetValue();
  return {};
}

// The options' texts as given, read into numbers once the parse succeeded,
// and the flags that combine into the verbosity and the session.
struct GivenTexts {
  // Numbers are held as text so that CLI11 converts none of them and the strict readers alone
  // decide what is accepted. Each string is filled through a reference that CLI11 keeps, so the
  // struct must stay in place until the parse is over.
  std::string Size;
  std::string CacheLimit;
  std::string Columns;
  std::string MemoryLimit;
  std::string FramesPerSecond;
  // Quiet and Verbose stay apart until FindConflict has seen them, because the single Verbosity
  // value could not show that both were given.
  bool Quiet = false;
  bool Verbose = false;
  bool NoSession = false;
};

// The inputs and the output, in the order --help lists them first.
void AddFileOptions(CLI::App& app, ZELCamAnimationHostOptions& options, GivenTexts& given) {
  // Bound to the options directly: a path needs no reader, and the member keeps its default when
  // the option is absent.
  app.add_option("--animation", options.AnimationPath,
                 "Shows the camera animation of FILE (format below, or a glTF file's camera; see "
                 "--camera) instead of the built-in one")
      ->type_name("FILE");
  app.add_option("--scene", options.ScenePath,
                 "Draws the scene of FILE instead of the built-in scene: Wavefront OBJ (with the "
                 "material libraries it names, beside it) or glTF 2.0 (.gltf or .glb, its "
                 "buffers and images beside it); a glTF scene's animated camera is the "
                 "animation unless --animation is given. The root product's alias holds the "
                 "file's name and a digest of every file read for it, so another scene, or this "
                 "one edited, never shows its thumbnails")
      ->type_name("FILE");
  // The name must be spelled exactly as in the table of ReadNumbers, which asks the app for it;
  // CLI11 throws for a name that was never registered. The same holds for the other options stored
  // in GivenTexts as text.
  app.add_option("--size", given.Size,
                 "The viewer's size in pixels, at which thumbnails are rendered (default 1280x720; "
                 "each side 1 to 8192); the size is part of the root product's alias, so a "
                 "thumbnail of one size is never shown at another")
      ->type_name("WxH");
  app.add_option("--cache-folder", options.CacheFolder,
                 "Keeps thumbnails in DIR, so that the next run finds them there; \"\" keeps them "
                 "in memory only. Default: $ZEL_THUMBNAIL_CACHE_DIR when set, else "
                 "$XDG_CACHE_HOME/ZELCamAnimationThumbnail, else "
                 "~/.cache/ZELCamAnimationThumbnail")
      ->type_name("DIR");
  app.add_option("--cache-limit", given.CacheLimit,
                 "Keeps the cache folder within SIZE bytes, with an optional K, M or G (powers of "
                 "1024); when a new thumbnail takes it over, the least recently used ones go. 0 "
                 "means no bound; default 1G")
      ->type_name("SIZE");
  app.add_option("--output", options.OutputPath,
                 "Writes the picture to FILE (default keyframe-strip.png in the current folder): "
                 "a file is replaced at once, by renaming a finished temporary file beside it; a "
                 "symbolic link's target is replaced so, the link kept; - is standard output; a "
                 "device, FIFO or socket is written into")
      ->type_name("FILE");
}

// The strip, the window and the report, after the files in --help.
void AddShowOptions(CLI::App& app, ZELCamAnimationHostOptions& options, GivenTexts& given) {
  // Range and default are written out in the text, so a change to MaxColumns or DefaultColumns has
  // to be made here as well.
  app.add_option("--columns", given.Columns, "Keyframes per row of the strip (1 to 64, default 4)")
      ->type_name("N");
  app.add_option("--memory-limit", given.MemoryLimit,
                 "Refuses, before rendering, a run whose keyframes would need more memory than "
                 "SIZE bytes at the viewer's size (a whole number with an optional K, M or G, "
                 "powers of 1024; 0 for no bound). Default: half the machine's physical memory")
      ->type_name("SIZE");
  // Held in the negative, as the user gives it; Parse turns it round into PlaySession.
  app.add_flag("--no-session", given.NoSession,
               "Shows the strip as the dialog opens it, without the pointer session");
  app.add_flag("--window", options.OpenWindow,
               "Opens the strip in a window, with the live view above it, to edit the "
               "animation with the mouse (see the README); --size is the view's first size");
  // CLI11 accepts this without --window; FindConflict refuses the pair afterwards, when both
  // values are known.
  app.add_option("--screenshot", options.ScreenshotPath,
                 "With --window: writes the window's picture to FILE (PNG) on F12 and on quit")
      ->type_name("FILE");
  app.add_option("--camera", options.CameraName,
                 "Shows the camera animation of the glTF camera node NAME (of --animation, or of "
                 "the glTF --scene without it). Default: the first camera node an animation "
                 "moves; a camera nothing moves gives one keyframe at frame 0")
      ->type_name("NAME");
  // As with --columns, the limits in the text must follow MaxFramesPerSecond and
  // DefaultFramesPerSecond by hand.
  app.add_option("--fps", given.FramesPerSecond,
                 "Frames per second (1 to 1000, default 24): a glTF camera animation's key at "
                 "time t is the keyframe of frame round(t x N), and with --window Space plays "
                 "the animation at N frames a second")
      ->type_name("N");
  app.add_flag("--quiet", given.Quiet, "Prints nothing but problems (not with --verbose)");
  app.add_flag("--verbose", given.Verbose,
               "Also prints each thumbnail, the widgets' places in the picture, the library's "
               "names of every notification and what was mended in the inputs");
}

// Parses the command line; the exit status when it ends the run (help, or
// a bad command line), nothing when the run goes on.
std::optional<int> ParseCommandLine(CLI::App& app, int argc, const char* const* argv,
                                    std::FILE* out, std::FILE* err) {
  constexpr const char* ProgramName = ZELCamAnimationHostOptions::ProgramName;
  // Runs before the parse, so a repeated option is told in this program's words, and is refused
  // even when --help stands on the same line.
  if (const std::string repeated = FindRepeated(app, argc, argv); !repeated.empty()) {
    std::fprintf(err, "%s: %s is given more than once; give it once\nRun %s --help for the options.\n",
                 ProgramName, repeated.c_str(), ProgramName);
    return ZELCamAnimationHostOptions::StatusBadInput;
  }
  try {
    // CLI11 reports a request for help by throwing too. CallForHelp derives from ParseError, so
    // its handler must stay first, or asking for help would end as bad input.
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    const std::string help = app.help();
    std::fputs(help.c_str(), out);
    // Adds a line end only where the help text lacks one, so the shell's prompt starts on a fresh
    // line without a blank one before it.
    if (!help.empty() && help.back() != '\n') {
      std::fputc('\n', out);
    }
    return 0;
  } catch (const CLI::ParseError& error) {
    std::fprintf(err, "%s: %s\nRun %s --help for the options.\n", ProgramName, error.what(),
                 ProgramName);
    return ZELCamAnimationHostOptions::StatusBadInput;
  } catch (const std::exception& error) {
    // Problems that are not CLI11's parse errors get the same status, but no pointer to --help, as
    // the options may not be at fault.
    std::fprintf(err, "%s: %s\n", ProgramName, error.what());
    return ZELCamAnimationHostOptions::StatusBadInput;
  }
  return std::nullopt;
}

// Reads the numbers given, in the order of the table; the first problem is
// told, and ends the run.
bool ReadNumbers(const CLI::App& app, const GivenTexts& given, ZELCamAnimationHostOptions& options,
                 std::FILE* err) {
  // Each row ties an option's name to its text and its reader. Text is a reference into the
  // caller's GivenTexts, so nothing is copied. A new number needs a row here besides its
  // add_option call, or its text would be taken and never read.
  const struct {
    const char* Name;
    const std::string& Text;
    std::string (*Read)(const std::string&, ZELCamAnimationHostOptions&);
  } numbers[] = {{"--size", given.Size, &ReadSize},
                 {"--cache-limit", given.CacheLimit, &ReadCacheLimit},
                 {"--columns", given.Columns, &ReadColumns},
                 {"--memory-limit", given.MemoryLimit, &ReadMemoryLimit},
                 {"--fps", given.FramesPerSecond, &ReadFramesPerSecond}};
  for (const auto& number : numbers) {
    // An absent option is skipped, so its default or its unset optional stays. Asking for the
    // count keeps absence apart from a text that happens to be empty.
    if (app.count(number.Name) == 0) {
      continue;
    }
    const std::string problem = number.Read(number.Text, options);
    // Rows are read in table order and the first refusal stops the loop: with both --size and
    // --fps wrong, only --size is told. Values from earlier rows are already stored by then.
    if (!problem.empty()) {
      std::fprintf(err, "%s: %s: %s\n", ZELCamAnimationHostOptions::ProgramName, number.Name,
                   problem.c_str());
      return false;
    }
  }
  return true;
}

// The problem of options that do not go together, or an empty string.
const char* FindConflict(const GivenTexts& given, const ZELCamAnimationHostOptions& options) {
  // An empty name has to stop here, because ZELCamAnimationHostOutput::Prepare looks at the last
  // character of its path, which needs at least one.
  if (options.OutputPath.empty()) {
    return "--output: the file name is empty";
  }
  if (given.Quiet && given.Verbose) {
    return "--quiet excludes --verbose: give one of them";
  }
  if (!options.ScreenshotPath.empty() && !options.OpenWindow) {
    return "--screenshot: only the window (--window) takes screenshots";
  }
  // An empty literal, not null, since the caller tests the first character. The literals returned
  // here live for the whole program, so the pointer stays valid.
  return "";
}

} // namespace

// On a status being returned, the options may be partly filled and should not be used; PlaySession
// and Level are set only at the very end.
std::optional<int> ZELCamAnimationHostOptions::Parse(int argc, const char* const* argv,
                                                     ZELCamAnimationHostOptions& options,
                                                     std::FILE* out, std::FILE* err) {
  CLI::App app(Description, ProgramName);
  app.footer(FooterText());
  // Sets the width of the help's left column, where the option names stand.
  app.get_formatter()->column_width(26);
  GivenTexts given;
  // The order of these two calls is the order in which --help lists the options.
  AddFileOptions(app, options, given);
  AddShowOptions(app, options, given);
  // Tests whether a status is present, not its value: the 0 that follows --help also ends the run.
  if (const std::optional<int> status = ParseCommandLine(app, argc, argv, out, err)) {
    return status;
  }
  if (!ReadNumbers(app, given, options, err)) {
    return StatusBadInput;
  }
  // Comes last of the checks, so a badly written number is told before a clash between options.
  if (const char* conflict = FindConflict(given, options); *conflict != '\0') {
    std::fprintf(err, "%s: %s\n", ProgramName, conflict);
    return StatusBadInput;
  }
  options.PlaySession = !given.NoSession;
  // Both flags set cannot reach this line, as FindConflict has refused them, so testing Quiet
  // first favours neither.
  options.Level =
      given.Quiet ? Verbosity::Quiet : (given.Verbose ? Verbosity::Verbose : Verbosity::Normal);
  return std::nullopt;
}
