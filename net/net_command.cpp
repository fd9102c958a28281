// RunNet of net_command.h.
#include "net/net_command.h"

#include <string>

#include "net/export_run.h"
#include "net/import_run.h"
#include "net/net_config.h"

// Accepts two shapes of command line, loads the configuration named by the last argument and
// passes it on with the caller's clock value. Messages are only collected in the output; nothing
// is printed here. Any configuration fault ends the run before the command is looked at.
NetExit RunNet(const std::vector<std::string_view>& args, std::time_t now, NetOutput& output) {
  bool fromStart = args.size() == 3 && args[0] == "export" && args[1] == "--from-start";
  bool plain =
      args.size() == 2 && (args[0] == "check" || args[0] == "export" || args[0] == "import");
  if (!plain && !fromStart) {
    output.err.push_back("usage: pelnix-net check|import CONFIG, or export [--from-start] CONFIG");
    return NetExit::kBadCommandLine;
  }
  std::vector<std::string> faults;
  std::vector<std::string> warnings;
  NetConfig config = LoadNetConfig(std::string(args.back()), faults, warnings);
  if (!faults.empty()) {
    for (const std::string& f : faults) output.err.push_back(std::string(args.back()) + ": " + f);
    return NetExit::kBadConfig;
  }
  if (args[0] == "check") {
    // Only check shows the warnings; export and import drop them and run all the same.
    for (const std::string& w : warnings) {
      output.err.push_back(std::string(args.back()) + ": warning: " + w);
    }
    output.out.push_back(std::string(args.back()) + ": no faults");
    return NetExit::kDone;
  }
  if (args[0] == "export") return RunExport(config, fromStart, now, output);
  return RunImport(config, now, output);
}
