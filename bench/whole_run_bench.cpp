// Whole runs on the generated 5000-item kelb.in: kelb, the scalar port, kelb
// without its item pass, the program that only reads the input and the floor
// process, each started as a process of its own.
#include <benchmark/benchmark.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "bench_input.h"

extern char** environ;

namespace kelb::bench {
namespace {

// One directory for the whole benchmark binary, holding the input.
const std::filesystem::path& runDir() {
  static const std::filesystem::path dir = [] {
    std::string pattern = (std::filesystem::temp_directory_path() / "kelb-bench-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    writeBenchInput(pattern, BENCH_ITEM_COUNT);
    std::atexit([] { std::filesystem::remove_all(runDir()); });
    return std::filesystem::path(pattern);
  }();
  return dir;
}

// Exit status of one run in dir, or -1.
int runIn(const std::filesystem::path& dir, const char* program) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  char* argv[] = {const_cast<char*>(program), nullptr};
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, program, &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

void wholeRun(benchmark::State& state, const char* program) {
  const std::filesystem::path& dir = runDir();
  for (auto _ : state) {
    if (runIn(dir, program) != 0) {
      state.SkipWithError((std::string(program) + " did not end with status 0").c_str());
      break;
    }
  }
  state.SetItemsProcessed(state.iterations() * BENCH_ITEM_COUNT);
}

BENCHMARK_CAPTURE(wholeRun, kelb, KELB_BINARY)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, scalar_port, SCALAR_PORT_BINARY)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, read_and_write_only, READ_AND_WRITE_ONLY_BINARY)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, read_input_only, READ_INPUT_ONLY_BINARY)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_CAPTURE(wholeRun, floor_process, FLOOR_PROCESS_BINARY)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace kelb::bench
