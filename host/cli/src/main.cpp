// kalvorn-host: loads the plug-in by name, calls it only through its entry table, reads one
// file and shows the model it was given (see README.md).
#include <CLI/CLI.hpp>

#include <csignal>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "HostRun.h"
#include "ModelOutput.h"
#include "kernel/QxContext.h"
#include "kernel/QxReading.h"
#include "platform/Platform.h"

namespace {

// These values are the process's exit status and are promised in the help footer, so change both
// together.
enum ExitCode : int { kRead = 0, kRefused = 1, kUsage = 2 };

constexpr const char* kPluginName = KALVORN_PLUGIN_NAME;

struct Options {
  std::string file;
  bool check = false;
  bool structureOnly = false;
  bool oneBodyPerFace = false;
  bool keepParsedData = false;
  std::vector<std::string> searchPaths;
  bool json = false;
  std::string plugin;
};

// Runs as a signal handler, so it does no more than store the flag. The plug-in sees it through
// the address in the callback block.
extern "C" void OnInterrupt(int) {
  host::CurrentRun().stopRequest = 1;
}

// The plug-in built with the host lies beside it.
std::string DefaultPlugin(const char* argv0) {
  const std::string self = argv0 ? argv0 : "";
  const auto slash = self.find_last_of("/\\");
  // For "bin/kalvorn-host" this gives "bin/" followed by the plug-in's name. With no folder in
  // argv[0] the bare name is left for the loader to find.
  return slash == std::string::npos ? std::string(kPluginName) : self.substr(0, slash + 1) + kPluginName;
}

// Why a design file was refused, from the fast check's status and the file's first bytes.
std::string RefusalText(const std::string& path, int status) {
  // This one status covers two kinds of file, which only the first four bytes tell apart.
  if (status == -1009) {
    // Zeroed, so that the comparison reads defined values even when fewer than four bytes could be
    // read.
    unsigned char head[4] = {};
    std::ifstream in(path, std::ios::binary);
    in.read(reinterpret_cast<char*>(head), sizeof head);
    if (head[0] == 0x08 && head[1] == 0x05 && head[2] == 0x17 && head[3] == 0x00) {
      return "a V7 cell library; only design files are read";
    }
    return "a 2-D V7 design file; only 3-D V7 files are read";
  }
  if (status == -1006) return "not a DGN V7 or V8 design file";
  if (status == -1011) return "a design file that lacks an object it needs";
  return "the file cannot be opened or read";
}

std::string ResultText(int result, int status, const std::string& path, bool stopped) {
  switch (result) {
    case -1003:
      return "refused: " + RefusalText(path, status);
    case -1011:
      // A stop and a failed read share this result, so the stop flag decides the wording. Results
      // and fast-check statuses are separate scales: in RefusalText the same number means a
      // missing object.
      return stopped ? "stopped at the user's request" : "the read failed";
    case -1014:
    case -1015:
      return "refused by the host's own status " + std::to_string(result);
    default:
      return "the plug-in answered " + std::to_string(result);
  }
}

int Fail(const std::string& text) {
  std::fprintf(stderr, "kalvorn-host: %s\n", text.c_str());
  return kRefused;
}

// Loads the plug-in and has it fill its entry table; why it failed, or empty.
std::string LoadPlugin(const std::string& name, std::unique_ptr<platform::Library>& plugin,
                       ReaderFunctionTable& table) {
  // The caller owns the library and must keep it for as long as it uses the table, whose function
  // pointers lead into it.
  plugin = platform::Library::Open(name);
  if (!plugin) return "cannot load the plug-in " + name + ": " + platform::LastSystemErrorText();
  auto load = reinterpret_cast<ReaderLoadFunctions>(plugin->Symbol("KalvornLoadFunctions"));
  if (!load) return "the plug-in " + name + " has no entry KalvornLoadFunctions";
  // Checks each entry that Run calls, so that Run can use them without tests of its own.
  if (load(&table) != 0 || !table.fastCheck || !table.setIoAndProgress || !table.readAllProducts) {
    return "the plug-in did not fill its entry table";
  }
  return {};
}

void SetReadParameters(const Options& options, QxReadParameters& parameters) {
  if (options.structureOnly) parameters.mode = QxReadParameters::kStructureOnly;
  // Set after the structure-only mode, so this option wins when both are given.
  if (options.oneBodyPerFace) parameters.mode = QxReadParameters::kOneBodyPerFace;
  parameters.keepParsedData = options.keepParsedData ? 1 : 0;
  for (const std::string& folder : options.searchPaths) {
    parameters.searchItems.Add(
        QxAssemblySearchItem{QxWideString(TString(folder.c_str())), QxWideString(), 0});
  }
}

int Run(const Options& options) {
  host::RunState& run = host::CurrentRun();
  run.echo = true;
  run.progress.enabled = platform::IsTerminal(stderr);
  // Locals are destroyed in reverse order, so the model goes first, then the plug-in and last the
  // context. Keep the context and the plug-in declared ahead of everything that may depend on
  // them.
  QxScopedContext context;
  std::unique_ptr<platform::Library> plugin;
  ReaderFunctionTable table;
  if (const std::string why = LoadPlugin(options.plugin, plugin, table); !why.empty()) return Fail(why);
  const S_io_and_progress block = host::MakeCallbackBlock();
  if (table.setIoAndProgress(block) != 0) return Fail("the plug-in refused the host's callbacks");
  // Installed only after the plug-in has taken the block; until then Ctrl-C ends the process in
  // the usual way.
  std::signal(SIGINT, &OnInterrupt);

  const QxWideString path(TString(options.file.c_str()));
  QxInfoFastCheck check(path);
  // Runs for each read, not just for --check, because its version and status are used in the
  // output and in the refusal text. Without --check a refusal here does not end the run; the full
  // read decides.
  const int checked = table.fastCheck(check);
  const std::string version(check.GetVersion().CStr());
  if (options.check) {
    if (checked != 0) return Fail("refused: " + RefusalText(options.file, check.GetStatus()));
    std::printf("%s\n", version.c_str());
    return kRead;
  }

  QxLoadReport report;
  QxInfoLoadFile information(path, &report);
  SetReadParameters(options, information.GetReadParameters());
  QxModelFile model;
  (void)model.Prepare();
  const auto slash = options.file.find_last_of("/\\");
  // "parts/a.dgn" names the model "a.dgn"; a path without a separator is used whole.
  model.SetName(
      QxWideString(TString(options.file.substr(slash == std::string::npos ? 0 : slash + 1).c_str())));
  const int result = table.readAllProducts(information, model);
  // The bar has to go before the result or an error is printed, or the text would land on its
  // line.
  host::EndProgress();

  host::ReadOutcome outcome{result, check.GetStatus(), result == 0 ? version : std::string(), &model,
                            &report};
  // The JSON document is printed for a failed read too, with its result, status and messages; the
  // text form appears only on success. In both cases the exit status still tells of the failure.
  if (options.json) {
    std::printf("%s\n", host::ModelJson(outcome).dump().c_str());
  } else if (result == 0) {
    host::PrintModel(outcome, stdout);
  }
  if (result != 0) {
    return Fail(ResultText(result, check.GetStatus(), options.file, run.stopRequest != 0));
  }
  return kRead;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  CLI::App app{
      "Reads a MicroStation DGN V7 (3-D) or V8 design file through the Kalvorn plug-in and shows the "
      "model it builds: version, unit, the occurrence tree, layers and element statistics.",
      "kalvorn-host"};
  app.add_option("FILE", options.file, "the design file to read")->required();
  app.add_flag("--check", options.check, "only ask the plug-in whether it reads FILE (the fast check)");
  app.add_flag("--structure-only", options.structureOnly,
               "build the occurrence tree without converting geometry");
  app.add_flag("--one-body-per-face", options.oneBodyPerFace, "make one body of every face of a solid");
  app.add_flag("--keep-parsed-data", options.keepParsedData, "keep each converted solid's transmit text");
  app.add_option("--search-path", options.searchPaths, "a folder where referenced files are also looked for")
      ->type_name("DIR");
  app.add_flag("--json", options.json, "print the whole result as one JSON document on standard output");
  app.add_option("--plugin", options.plugin, "the plug-in library to load (default: the one beside the host)")
      ->type_name("PATH");
  app.footer(
      "Exit status: 0 read, 1 refused, failed or stopped, 2 wrong usage. Messages go to standard error; "
      "Ctrl-C stops the read.");
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    // CLI11 also throws for --help, with exit code 0, and app.exit prints the matching text. Real
    // parse errors have various codes of their own, which are all turned into 2.
    return error.get_exit_code() == 0 ? code : kUsage;
  }
  // Filled in after parsing, so a path given with --plugin takes precedence.
  if (options.plugin.empty()) options.plugin = DefaultPlugin(argc > 0 ? argv[0] : nullptr);
  return Run(options);
}
